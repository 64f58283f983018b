/*
 * Checks the resources compiled into the test program against the QML documents, the QML
 * compiler's loader, the start-up sequence and the controls configuration. documents() lists every
 * .qml and .js file below the QML resource folder through resourceFiles. Two checks start from
 * that sorted list: one compares it with the units the loader registers, the other reads the
 * string literals of each document and resolves them to resource paths. Each data-driven slot
 * pairs a _data function that adds rows with a body that fetches one row, so each path, font face
 * or configuration key is reported on its own. The image checks load the icons and the logo
 * through QImage and test their sizes and pixels.
 */
#include "TestEnvironment.h"
#include "startup/Startup.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTest>

// The resources compiled into the program: what the documents and the start-up sequence name is
// there, and every document has its compiled form.
class TestResources : public QObject
{
    Q_OBJECT

private:
    // Walks p_folder and all its subfolders, keeping only regular files whose names match one of
    // the wildcard filters. The result holds full resource paths such as
    // ":/qml/qml/images/svg/x.svg".
    static QStringList resourceFiles(const QString& p_folder, const QStringList& p_filters)
    {
        QStringList files;
        QDirIterator it(p_folder, p_filters, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // Sorted so that comparisons and failure messages come out in a fixed order, whatever
        // order the iterator yields.
        files.sort();
        return files;
    }

    // Every .qml and .js file below the QML resource folder, as ":/qml/qml/..." paths; both
    // document checks start from this list.
    static QStringList documents() { return resourceFiles(":/qml/qml", {"*.qml", "*.js"}); }

private slots:
    // Passes only when the set of paths registered in the loader equals the set of documents in
    // the resources. An extra compiled unit fails as much as a missing one.
    void everyDocumentIsCompiledIn()
    {
        // The QML compiler's loader holds the table of compiled units, keyed by resource path.
        QFile loader(QStringLiteral(QML_LOADER));
        // QML_LOADER is a string literal path given at build time, and it doubles as the failure
        // message when the file cannot be opened.
        QVERIFY2(loader.open(QIODevice::ReadOnly), QML_LOADER);
        const QString text = QString::fromUtf8(loader.readAll());
        QSet<QString> compiled;
        // Captures the quoted path of each insert call into the loader's table. An insert of
        // "/qml/qml/main_windows.qml" adds that path to compiled.
        const QRegularExpression entry(
            "resourcePathToCachedUnit\\.insert\\(QStringLiteral\\(\"([^\"]+)\"\\)");
        for (auto it = entry.globalMatch(text); it.hasNext();)
            compiled << it.next().captured(1);

        QSet<QString> inResources;
        for (const QString& file : documents())
            inResources << file.mid(1); // ":/qml/qml/x.qml" -> "/qml/qml/x.qml"
        // Guards against both sets being empty, which would let the set comparison below pass with
        // nothing compiled at all.
        QVERIFY(inResources.contains("/qml/qml/main_windows.qml"));
        QCOMPARE(compiled, inResources);

        // And every document of the source folder is in the resources.
        for (const QString& source : QDir(QML_SOURCE_DIR).entryList({"*.qml", "*.js"}, QDir::Files))
            QVERIFY2(inResources.contains("/qml/qml/" + source), qPrintable(source));
    }

    // Every file name a document holds, however it is written: a resource URL ("qrc:/..."), a
    // path from the documents' folder ("images/...", an imported script), or a file name that the
    // document appends to a folder ("check_black_24dp.svg" after the icon folder, the navigation
    // entries' "person_black_24dp" with ".svg" after it). A misspelt one is a missing picture.
    void filesNamedByTheDocumentsExist()
    {
        // Matches a double- or single-quoted literal on one line, with a backslash escaping any
        // character. Group 1 holds the double-quoted text and group 2 the single-quoted text.
        static const QRegularExpression literal(
            QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\"|'((?:[^'\\\\\\n]|\\\\.)*)'"));
        // A bare file name with no slash and one of four suffixes; the captured suffix picks the
        // folder from folderOfSuffix.
        static const QRegularExpression fileName(QStringLiteral("^[A-Za-z0-9_.-]+\\.(svg|png|js|qml)$"));
        // An icon name written without suffix, such as person_black_24dp: lower-case letters,
        // digits and underscores, ending in an underscore, a number and dp.
        static const QRegularExpression iconName(QStringLiteral("^[a-z0-9_]+_[0-9]+dp$"));
        // MultilineOption makes ^ and $ match at each line, so only lines made entirely of a
        // comment are removed. A comment after code on the same line stays in the text.
        static const QRegularExpression wholeLineComment(QStringLiteral("^\\s*//[^\\n]*$"),
                                                         QRegularExpression::MultilineOption);
        // Bare script and document names resolve beside the documents, and bare pictures resolve
        // to their suffix's folder.
        const QHash<QString, QString> folderOfSuffix{{"svg", ":/qml/qml/images/svg/"},
                                                     {"png", ":/qml/qml/images/png/"},
                                                     {"js", ":/qml/qml/"},
                                                     {"qml", ":/qml/qml/"}};
        QStringList missing;
        QSet<QString> namedIcons;
        for (const QString& document : documents()) {
            QFile file(document);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Without the comment lines, whose apostrophes are no quotes.
            const QString text = QString::fromUtf8(file.readAll()).remove(wholeLineComment);
            for (auto it = literal.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                // captured(1) is a null string when the single-quoted branch matched, but an empty
                // one for "", so an empty double-quoted literal still selects group 1.
                const QString name = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
                QString path;
                // The forms are tried in this order, and a literal matching none is skipped.
                // mid(3) drops "qrc", so "qrc:/qml/qml/images/svg/a.svg" becomes
                // ":/qml/qml/images/svg/a.svg".
                if (name.startsWith(QLatin1String("qrc:/")))
                    path = name.mid(3);
                else if (name.startsWith(QLatin1String("images/")) ||
                         name.startsWith(QLatin1String("fonts/")))
                    path = ":/qml/qml/" + name;
                else if (const auto suffix = fileName.match(name); suffix.hasMatch())
                    path = folderOfSuffix.value(suffix.captured(1)) + name;
                else if (iconName.match(name).hasMatch())
                    path = ":/qml/qml/images/svg/" + name + ".svg";
                else
                    continue;
                // A folder that a name is appended to, or a file whose suffix the loader finds.
                if (path.endsWith('/')) {
                    // A path ending in a slash names a folder that a file name is appended to
                    // later, so only the folder itself can be checked.
                    if (!QDir(path).exists())
                        missing << document + " names the folder " + path;
                    continue;
                }
                // A name written without suffix, such as "images/svg/check", resolves to the .svg
                // file when only that one exists.
                if (!QFile::exists(path) && QFile::exists(path + ".svg"))
                    path += ".svg";
                // Only names that exist are recorded as icons; a missing one is reported instead,
                // so it cannot also count as named.
                if (!QFile::exists(path))
                    missing << document + " names " + path + " (\"" + name + "\")";
                else if (path.endsWith(QLatin1String(".svg")))
                    namedIcons << path;
            }
        }
        // Missing names are gathered first, so one failure lists every one of them, each with the
        // document that names it.
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
        // Each icon of the resources was found named: the names are read in every form the
        // documents write them.
        QStringList unnamed;
        // Compares full resource paths, so an icon counts as named only if its resolved path
        // matches the iterator's path exactly.
        for (const QString& icon : resourceFiles(":/qml/qml/images/svg", {"*.svg"})) {
            if (!namedIcons.contains(icon))
                unnamed << icon;
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable("icons no document names: " + unnamed.join(", ")));
    }

    // Each row is a resource that the start-up sequence opens by a fixed path. For the root
    // document, a URL whose path is /qml/qml/main_windows.qml gives ":/qml/qml/main_windows.qml"
    // once ':' is prepended.
    void filesNamedByTheStartUp_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("root document") << QUrl(Startup::rootDocument).path().prepend(':');
        QTest::newRow("controls configuration") << ":/qtquickcontrols2.conf";
        QTest::newRow("program catalogue") << ":/translations/velmira_fr.qm";
        QTest::newRow("Qt catalogue") << ":/translations/qt_fr.qm";
        QTest::newRow("logo") << ":/qml/qml/images/png/software_logo_white_bis.png";
        for (const char* picture :
             {"measure_adult_on", "measure_adult_off", "measure_child_on", "measure_child_off"})
            QTest::newRow(picture) << QString(":/qml/qml/images/svg/%1.svg").arg(picture);
    }

    void filesNamedByTheStartUp()
    {
        QFETCH(QString, path);
        QVERIFY(QFile::exists(path));
    }

    void robotoFaces_data()
    {
        QTest::addColumn<QString>("face");
        for (const char* face : {"Black", "Bold", "Light", "Medium", "Regular", "Thin"})
            QTest::newRow(face) << QString::fromLatin1(face);
    }

    void robotoFaces()
    {
        QFETCH(QString, face);
        // addApplicationFont returns -1 when the file cannot be read as a font, which the next
        // check turns into a failure.
        const int id = QFontDatabase::addApplicationFont(":/qml/fonts/qml/fonts/Roboto-" + face + ".ttf");
        QVERIFY(id >= 0);
        // The list must be exactly Roboto, so every face joins the single family that the controls
        // configuration names.
        QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{"Roboto"});
    }

    // Keys are INI "group/key" paths. The font family and point size are checked under both the
    // Default and the Material groups.
    void controlsConfiguration_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("style") << "Controls/Style"
                               << "Material";
        QTest::newRow("theme") << "Material/Theme"
                               << "Dark";
        QTest::newRow("variant") << "Material/Variant"
                                 << "Dense";
        QTest::newRow("accent") << "Material/Accent"
                                << "Green";
        QTest::newRow("default family") << "Default/Font/Family"
                                        << "Roboto";
        QTest::newRow("default size") << "Default/Font/PointSize"
                                      << "10";
        QTest::newRow("material family") << "Material/Font/Family"
                                         << "Roboto";
        QTest::newRow("material size") << "Material/Font/PointSize"
                                       << "10";
    }

    void controlsConfiguration()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QSettings settings(":/qtquickcontrols2.conf", QSettings::IniFormat);
        // QSettings hands INI values back as text, so the point size is compared as the string
        // "10".
        QCOMPARE(settings.value(key).toString(), value);
    }

    void controlsConfigurationEndsLinesWithCrLf()
    {
        QFile file(":/qtquickcontrols2.conf");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Equal counts mean every line feed follows a carriage return, with no bare line feed. The
        // next check requires the last line to be ended as well.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        QVERIFY(bytes.endsWith("\r\n"));
    }

    void everyIconRenders()
    {
        const QStringList icons = resourceFiles(":/qml/qml/images/svg", {"*.svg"});
        // A fixed count of 24: adding or removing an icon fails here until the number is changed.
        QCOMPARE(icons.size(), 24);
        for (const QString& icon : icons) {
            const QImage image(icon);
            QVERIFY2(!image.isNull(), qPrintable(icon));
            // Each icon's default rendered size must be 24 by 24 pixels.
            QCOMPARE(image.size(), QSize(24, 24));
        }
    }

    void logoIsWhiteOnTransparent()
    {
        const QImage logo(":/qml/qml/images/png/software_logo_white_bis.png");
        QVERIFY(!logo.isNull());
        QVERIFY(logo.hasAlphaChannel());
        // The top-left pixel must be fully transparent. The loop then looks along row 120 and
        // stops at the first opaque white pixel.
        QCOMPARE(logo.pixelColor(0, 0).alpha(), 0);
        bool white = false;
        for (int x = 0; x < logo.width() && !white; ++x) {
            const QColor colour = logo.pixelColor(x, 120);
            white = colour.alpha() == 255 && colour == QColor(Qt::white);
        }
        QVERIFY(white);
    }
};

VELMIRA_TEST_GUI_MAIN(TestResources)
#include "tst_resources.moc"
