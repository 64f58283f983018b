/*
 * Reads Qt Linguist .ts XML into lists of TsMessage, and runs lupdate over the source tree to get
 * the texts marked for translation. extractMarkedTexts has lupdate write a .ts file in a temporary
 * folder, collects lupdate's file:line warnings, and parses that file with read. The same reader
 * handles the program's French catalogue, so both sides yield keys that can be compared. read
 * streams the XML, keeps the name of the current context, and passes each message element to
 * readMessage.
 */
#include "TsCatalogue.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace TsCatalogue {

namespace {
// Reads one <message> element, the reader on its start.
TsMessage readMessage(QXmlStreamReader& p_xml, const QString& p_context)
{
    TsMessage message;
    message.context = p_context;
    // Walks the children of the message until its end tag, so the reader ends up past the message.
    while (p_xml.readNextStartElement()) {
        if (p_xml.name() == QLatin1String("source")) {
            message.source = p_xml.readElementText();
        } else if (p_xml.name() == QLatin1String("translation")) {
            message.type = p_xml.attributes().value(QLatin1String("type")).toString();
            // IncludeChildElements takes the text of nested elements as well, so a translation
            // that contains child elements is not an error.
            message.translation = p_xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else {
            // Other children, such as comments or locations, are skipped whole.
            p_xml.skipCurrentElement();
        }
    }
    return message;
}
} // namespace

QList<TsMessage> read(const QString& p_path, QString* p_error)
{
    QFile file(p_path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (p_error)
            *p_error = p_path + QLatin1String(": ") + file.errorString();
        // When the file cannot be opened, the result is an empty list; the reason is written only
        // when p_error is given.
        return {};
    }
    QList<TsMessage> messages;
    QXmlStreamReader xml(&file);
    QString context;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("TS"))
            sawRoot = true;
        else if (xml.name() == QLatin1String("context"))
            context.clear();
        else if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("message"))
            messages.append(readMessage(xml, context));
    }
    // A parse error or a missing TS root discards any messages already read; for example,
    // well-formed XML with another root gives "not a catalogue".
    if (xml.hasError() || !sawRoot) {
        if (p_error)
            *p_error = p_path + QLatin1String(": ") +
                       (xml.hasError() ? xml.errorString() : QStringLiteral("not a catalogue"));
        return {};
    }
    return messages;
}

QString programCatalogue()
{
    // SOURCE_ROOT is a string literal joined at compile time, so the path points into the source
    // tree, not the build tree.
    return QStringLiteral(SOURCE_ROOT "/qml/translations/velmira_fr.ts");
}

QStringList scannedFolders()
{
    return {"qml", "app", "bridge", "engine", "platform", "tools"};
}

Extraction extractMarkedTexts()
{
    Extraction extraction;
    // The folder and marked.ts are deleted when the function returns, so the file is parsed before
    // that.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        extraction.error = folder.errorString();
        return extraction;
    }
    const QString scan = folder.filePath(QStringLiteral("marked.ts"));
    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(SOURCE_ROOT));
    // "-no-obsolete" and "-locations none" keep the output to the texts marked now, without file
    // positions.
    lupdate.start(QStringLiteral(LUPDATE),
                  QStringList{"-extensions", "qml,js,cpp,h", "-locations", "none", "-no-obsolete", "-silent"}
                      << scannedFolders() << QStringList{"-ts", scan});
    // The process gets 120000 ms, two minutes; a timeout or a crash is reported as an error.
    if (!lupdate.waitForFinished(120000) || lupdate.exitStatus() != QProcess::NormalExit) {
        extraction.error = QStringLiteral("lupdate: ") + lupdate.errorString();
        return extraction;
    }
    // Both streams are joined, so warnings are found on whichever one lupdate uses.
    const QString output =
        QString::fromUtf8(lupdate.readAllStandardError() + lupdate.readAllStandardOutput());
    // A nonzero exit gives lupdate's whole output as the error.
    if (lupdate.exitCode() != 0) {
        extraction.error = output;
        return extraction;
    }
    // Everything lupdate says with a file and line is a text it could not take.
    static const QRegularExpression located(QStringLiteral("^.+:[0-9]+: .*$"),
                                            QRegularExpression::MultilineOption);
    // Only lines such as "path:12: text" match; lines without a line number are ignored.
    auto warnings = located.globalMatch(output);
    while (warnings.hasNext())
        extraction.warnings += warnings.next().captured() + QLatin1Char('\n');
    // Any read error is stored in extraction.error, and the message list is then empty.
    extraction.messages = read(scan, &extraction.error);
    return extraction;
}

} // namespace TsCatalogue
