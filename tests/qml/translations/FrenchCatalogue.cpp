/*
 * Gives the QML translation tests the English texts that would show if a message were left
 * untranslated, and lets a test make one message fall back to its source text. englishSources
 * takes the texts lupdate finds in the sources, reads the French catalogue, and keeps each text
 * that no finished French entry turns into something different. showSource installs a
 * SourceTranslator, and showFrench removes it; each then makes the engine retranslate. The
 * destructor removes any override still installed. An engine hook publishes one instance per
 * engine as "FrenchCatalogue", parented to that engine.
 */
#include "FrenchCatalogue.h"

#include "QmlTestSetup.h"
#include "TsCatalogue.h"

#include <QCoreApplication>
#include <QHash>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTranslator>

namespace {

// Answers one message with its source text and leaves every other one to the translators
// installed before it.
class SourceTranslator : public QTranslator
{
public:
    SourceTranslator(const QString& p_context, const QString& p_source)
        : m_context(p_context.toUtf8()), m_source(p_source.toUtf8())
    {
    }

    QString translate(const char* p_context, const char* p_source, const char*, int) const override
    {
        // Both the context and the source must match, so the same English text under another
        // context still gets its French translation.
        if (m_context == p_context && m_source == p_source)
            return QString::fromUtf8(p_source);
        // A null result makes the application ask the next translator, so every other message
        // keeps its French text.
        return QString();
    }

    // It loads no file, so it reports itself as not empty.
    bool isEmpty() const override { return false; }

private:
    QByteArray m_context;
    QByteArray m_source;
};

// Text as it appears on screen, for example "&Profil " gives "Profil".
QString shown(QString p_text)
{
    return p_text.remove(QLatin1Char('&')).trimmed();
}

const bool hooked = QmlTestSetup::addEngineHook([](QQmlEngine& p_engine) {
    p_engine.rootContext()->setContextProperty(QStringLiteral("FrenchCatalogue"),
                                               new FrenchCatalogue(p_engine));
});

} // namespace

// The engine is the parent, so the catalogue is deleted with the engine and cannot outlive the
// m_engine reference.
FrenchCatalogue::FrenchCatalogue(QQmlEngine& p_engine) : QObject(&p_engine), m_engine(p_engine) {}

FrenchCatalogue::~FrenchCatalogue()
{
    // Removes any override still installed, so the application stops asking a translator that is
    // being destroyed.
    if (m_override)
        QCoreApplication::removeTranslator(m_override.get());
}

QStringList FrenchCatalogue::englishSources() const
{
    // The marked texts of the sources, not the catalogue's: a text whose entry is missing must be
    // recognised too.
    const TsCatalogue::Extraction extraction = TsCatalogue::extractMarkedTexts();
    if (!extraction.error.isEmpty())
        qWarning("%s", qPrintable(extraction.error));
    QString error;
    QHash<QString, TsMessage> french;
    for (const TsMessage& entry : TsCatalogue::read(TsCatalogue::programCatalogue(), &error))
        french.insert(entry.key(), entry);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    QStringList sources;
    for (const TsMessage& marked : extraction.messages) {
        const QString source = shown(marked.source);
        const auto entry = french.constFind(marked.key());
        // The lookup is checked before it is used; a missing entry counts as untranslated.
        const bool translated = entry != french.constEnd() && entry->isFinished();
        // A text is kept only if it is untranslated or its French differs, for example a finished
        // entry "Concert" -> "Concert" is left out.
        if (!source.isEmpty() && (!translated || source != shown(entry->translation)))
            sources << source;
    }
    // Several contexts can mark the same English text.
    sources.removeDuplicates();
    return sources;
}

void FrenchCatalogue::showSource(const QString& p_context, const QString& p_source)
{
    // Any earlier override is removed first, so at most one is installed at a time.
    showFrench();
    m_override = std::make_unique<SourceTranslator>(p_context, p_source);
    QCoreApplication::installTranslator(m_override.get());
    // Retranslating makes bindings that call qsTr evaluate again with the new translator.
    m_engine.retranslate();
}

void FrenchCatalogue::showFrench()
{
    // With nothing to undo, no retranslation is needed.
    if (!m_override)
        return;
    QCoreApplication::removeTranslator(m_override.get());
    m_override.reset();
    m_engine.retranslate();
}
