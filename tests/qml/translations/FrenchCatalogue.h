#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

class QQmlEngine;
class QTranslator;

// "FrenchCatalogue" in the QML tests of this folder: the English source texts of the program's
// catalogue, to recognise a text left untranslated on screen, and a way to show one message
// untranslated again, to prove that the pages' check finds such a text.
class FrenchCatalogue : public QObject
{
    Q_OBJECT

public:
    explicit FrenchCatalogue(QQmlEngine& p_engine);
    ~FrenchCatalogue() override;

    // The texts the sources mark for translation, as they would show untranslated (mnemonic '&'
    // removed, trimmed), except those whose French entry is the same text ("Concert", "LAeq").
    Q_INVOKABLE QStringList englishSources() const;
    // From now on the message shows its source text, as if its French entry were missing; the
    // engine's bindings are evaluated again.
    Q_INVOKABLE void showSource(const QString& p_context, const QString& p_source);
    // Back to the catalogue's French texts.
    Q_INVOKABLE void showFrench();

private:
    QQmlEngine& m_engine;
    std::unique_ptr<QTranslator> m_override;
};
