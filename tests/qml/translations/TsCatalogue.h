#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A Qt Linguist catalogue (.ts) as the translation tests read it: every message with its context,
// source text, translation and the translation's state ("unfinished", "obsolete", "vanished" or
// empty for a finished one).
struct TsMessage
{
    QString context;
    QString source;
    QString translation;
    QString type;

    bool isFinished() const { return type.isEmpty() && !translation.isEmpty(); }
    QString key() const { return context + QLatin1String(" / ") + source; }
};

namespace TsCatalogue {

// The messages of the file, in file order; an empty list and the reason in p_error when the file
// cannot be read or is no catalogue.
QList<TsMessage> read(const QString& p_path, QString* p_error = nullptr);

// The program's French catalogue in the source tree (qml/translations/velmira_fr.ts).
QString programCatalogue();

// The folders of the source tree whose texts reach the program.
QStringList scannedFolders();

struct Extraction
{
    QList<TsMessage> messages; // every marked text, without translation
    QString warnings;          // lupdate's lines about texts it could not take ("file:line: ...")
    QString error;             // lupdate did not run, or failed
};

// Every text that the QML documents and C++ sources mark for translation (qsTr, qsTranslate, tr,
// QT_TR_NOOP, QT_TRANSLATE_NOOP, QCoreApplication::translate...), as lupdate extracts them for a
// translator.
Extraction extractMarkedTexts();

} // namespace TsCatalogue
