#include "TestEnvironment.h"
#include "TsCatalogue.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTranslator>
#include <algorithm>
#include <iterator>

// The French catalogue against the sources: every text that the QML documents and the C++ sources
// mark for translation (qsTr, qsTranslate, tr, QT_TR_NOOP, QT_TRANSLATE_NOOP, translate...) is
// extracted by lupdate, as a translator would, and must have a finished French entry in
// qml/translations/velmira_fr.ts, or in Qt's own catalogue for Qt's contexts. Entries that no
// source marks any more must go.
namespace {

// Texts marked for translation that never reach the user's eyes: they keep their source text,
// so the catalogue must not translate them.
struct NotShown
{
    const char* context;
    const char* source;
    const char* reason;
};
const NotShown notShown[] = {
    {"StartupPath", "Startup",
     "the name on disk of the Windows start-up folder, which is \"Startup\" in every language (the "
     "Explorer only shows it translated): a translated name would point at a folder that does not "
     "exist"},
};

bool isNotShown(const TsMessage& p_message)
{
    for (const NotShown& text : notShown) {
        if (p_message.context == QLatin1String(text.context) &&
            p_message.source == QLatin1String(text.source))
            return true;
    }
    return false;
}

QString keyOf(const QString& p_context, const QString& p_source)
{
    return p_context + QLatin1String(" / ") + p_source;
}

QHash<QString, TsMessage> byKey(const QList<TsMessage>& p_messages)
{
    QHash<QString, TsMessage> table;
    for (const TsMessage& message : p_messages)
        table.insert(message.key(), message);
    return table;
}

// The placeholders (%1, %2...) of a text, sorted: a translation must keep every one.
QStringList placeholders(const QString& p_text)
{
    static const QRegularExpression placeholder(QStringLiteral("%L?[0-9]+"));
    QStringList found;
    auto matches = placeholder.globalMatch(p_text);
    while (matches.hasNext())
        found << matches.next().captured().remove(QLatin1Char('L'));
    found.sort();
    return found;
}

// The words of a translation, without the mnemonic marks ("&Profil").
QStringList wordsOf(const QString& p_text)
{
    static const QRegularExpression word(QStringLiteral("\\p{L}+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QStringList words;
    auto matches = word.globalMatch(QString(p_text).remove(QLatin1Char('&')));
    while (matches.hasNext())
        words << matches.next().captured();
    return words;
}

// The word without its accents ("événement" -> "evenement").
QString withoutAccents(const QString& p_word)
{
    QString plain;
    for (const QChar c : p_word.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c;
    }
    return plain;
}

bool hasAccent(const QString& p_word)
{
    return withoutAccents(p_word) != p_word;
}

// Words that keep a capital inside a text, with the reason.
struct CapitalInside
{
    const char* word;
    const char* reason;
};
const CapitalInside capitalsInside[] = {
    {"Max", "the charts' legends name the limit after the level's symbol, \"LAeq Max\""},
    {"Hz", "the unit symbol of frequencies, as in \"l'octave de 125 Hz\""},
};

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private:
    QList<TsMessage> m_marked;    // what lupdate found in the sources
    QString m_lupdateWarnings;    // what it said about texts it could not take
    QList<TsMessage> m_catalogue; // the program's French catalogue
    QTranslator m_qt;             // Qt's French catalogue, as the program installs it

private slots:
    void initTestCase()
    {
        const TsCatalogue::Extraction extraction = TsCatalogue::extractMarkedTexts();
        QVERIFY2(extraction.error.isEmpty(), qPrintable(extraction.error));
        m_marked = extraction.messages;
        m_lupdateWarnings = extraction.warnings;
        QString error;
        // The scan must have seen the interface and the C++ messages, or it proves nothing.
        QVERIFY(m_marked.size() > 100);
        m_catalogue = TsCatalogue::read(TsCatalogue::programCatalogue(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!m_catalogue.isEmpty());
        QVERIFY(m_qt.load(QStringLiteral(":/translations/qt_fr.qm")));
    }

    // A text that lupdate cannot attribute to a context (tr() outside a class, a non-literal
    // text) would never be looked up as written.
    void everyMarkedTextIsReadable() { QVERIFY2(m_lupdateWarnings.isEmpty(), qPrintable(m_lupdateWarnings)); }

    void everyMarkedTextHasAFrenchEntry()
    {
        const QHash<QString, TsMessage> catalogue = byKey(m_catalogue);
        QStringList missing;
        for (const TsMessage& marked : m_marked) {
            if (isNotShown(marked))
                continue;
            const auto entry = catalogue.constFind(marked.key());
            if (entry != catalogue.constEnd()) {
                if (!entry->isFinished())
                    missing << marked.key() + QLatin1String(" (") +
                                   (entry->type.isEmpty() ? QStringLiteral("empty") : entry->type) +
                                   QLatin1String(")");
                continue;
            }
            // Qt's own contexts (the dialog buttons) are translated by Qt's catalogue.
            const QString qt = m_qt.translate(qPrintable(marked.context), marked.source.toUtf8().constData());
            if (qt.isEmpty())
                missing << marked.key() + QLatin1String(" (no entry)");
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QLatin1String("Texts without a finished French entry in "
                                                             "velmira_fr.ts:\n  ") +
                                               missing.join(QLatin1String("\n  "))));
    }

    void noEntryIsUnfinishedOrStale()
    {
        QSet<QString> marked;
        for (const TsMessage& message : m_marked)
            marked.insert(message.key());
        QStringList problems;
        QSet<QString> seen;
        for (const TsMessage& entry : m_catalogue) {
            if (!entry.isFinished())
                problems << entry.key() + QLatin1String(" (") +
                                (entry.type.isEmpty() ? QStringLiteral("empty") : entry.type) +
                                QLatin1String(")");
            else if (!marked.contains(entry.key()))
                problems << entry.key() + QLatin1String(" (no source marks it)");
            if (seen.contains(entry.key()))
                problems << entry.key() + QLatin1String(" (twice)");
            seen.insert(entry.key());
        }
        QVERIFY2(problems.isEmpty(), qPrintable(QLatin1String("Catalogue entries to mend or remove:\n  ") +
                                                problems.join(QLatin1String("\n  "))));
    }

    void translationsKeepThePlaceholders()
    {
        QStringList problems;
        for (const TsMessage& entry : m_catalogue) {
            if (placeholders(entry.source) != placeholders(entry.translation))
                problems << entry.key() + QLatin1String(" -> ") + entry.translation;
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // French keeps the accents on capitals: a word that begins with an E opening its syllable
    // (a vowel after a single consonant or a consonant pair that starts a syllable: "Établissement",
    // "Événement", "Échec") begins with É, È or Ê; "Et", "Entrer", "Effacer" or "Exposition" do
    // not. The preposition "à" keeps its accent too ("À propos"); the A of the unit dB(A) is no
    // word.
    void capitalsKeepTheirAccents()
    {
        static const QRegularExpression openE(
            QStringLiteral("^E(?:[bcdfgjklmnpqrstvz]|ch|[bcdfgptv][lr])[aeiouyéèêëàâîïôûü]"));
        static const QRegularExpression weightedUnit(QStringLiteral("dB\\([AC]\\)"));
        QStringList problems;
        for (const TsMessage& entry : m_catalogue) {
            for (const QString& word : wordsOf(QString(entry.translation).remove(weightedUnit))) {
                if (word == QLatin1String("A") || openE.match(word).hasMatch())
                    problems << word + QLatin1String(" in ") + entry.key() + QLatin1String(" -> ") +
                                    entry.translation;
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // A French label has a capital on its first word only ("Temps réel", "UUID copié"), and after
    // the end of a sentence or a colon; names written in capitals ("UUID", "LCeq") keep them.
    void capitalsOnlyWhereFrenchPutsThem()
    {
        static const QRegularExpression word(QStringLiteral("\\p{L}+"),
                                             QRegularExpression::UseUnicodePropertiesOption);
        static const QRegularExpression startsAgain(QStringLiteral("(?:^|[.:!?(\\n-])\\s*$"));
        QStringList problems;
        for (const TsMessage& entry : m_catalogue) {
            const QString text = QString(entry.translation).remove(QLatin1Char('&'));
            auto matches = word.globalMatch(text);
            while (matches.hasNext()) {
                const QRegularExpressionMatch match = matches.next();
                const QString found = match.captured();
                const bool titleCase =
                    found.size() > 1 && found.at(0).isUpper() && found.mid(1) == found.mid(1).toLower();
                if (!titleCase || startsAgain.match(text.left(match.capturedStart())).hasMatch())
                    continue;
                if (std::any_of(std::begin(capitalsInside), std::end(capitalsInside),
                                [&found](const CapitalInside& p_allowed) {
                                    return found == QLatin1String(p_allowed.word);
                                }))
                    continue;
                problems << found + QLatin1String(" in ") + entry.key() + QLatin1String(" -> ") +
                                entry.translation;
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // One spelling for one word across the interface: "événement" and "évènement" are both
    // French, but not in the same window. Words that differ by an accent only where one of them
    // has none are different words ("sur" and "sûr", "a" and "à").
    void oneSpellingPerWord()
    {
        QHash<QString, QSet<QString>> spellings;
        for (const TsMessage& entry : m_catalogue) {
            for (const QString& word : wordsOf(entry.translation)) {
                const QString lower = word.toLower();
                if (hasAccent(lower))
                    spellings[withoutAccents(lower)].insert(lower);
            }
        }
        QStringList problems;
        for (auto it = spellings.cbegin(); it != spellings.cend(); ++it) {
            if (it->size() > 1) {
                QStringList forms = it->values();
                forms.sort();
                problems << forms.join(QLatin1String(" / "));
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void textsNotShownKeepTheirSource_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        for (const NotShown& text : notShown)
            QTest::newRow(text.source)
                << QString::fromLatin1(text.context) << QString::fromLatin1(text.source);
    }

    void textsNotShownKeepTheirSource()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        const QString key = keyOf(context, source);
        // Still marked somewhere (else the exception is stale), and not translated.
        QVERIFY2(std::any_of(m_marked.cbegin(), m_marked.cend(),
                             [&key](const TsMessage& p_message) { return p_message.key() == key; }),
                 qPrintable(key + QLatin1String(" is no longer marked for translation")));
        QVERIFY2(!byKey(m_catalogue).contains(key),
                 qPrintable(key + QLatin1String(" must not be translated")));
    }
};

VELMIRA_TEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
