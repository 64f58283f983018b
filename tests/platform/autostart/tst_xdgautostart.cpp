/*
 * Tests XdgAutostart, which writes, reads and removes a desktop entry in the user's autostart
 * folder. Each test works in a temporary root: init points HOME and XDG_CONFIG_HOME inside it, and
 * cleanup deletes it, so the real user settings are never touched. The tests fix where the folder
 * is, how a program path is quoted for the Exec key, which entry contents count as enabled, and
 * that a failed write leaves no partial entry. The last test hands the decoded Exec value to
 * /bin/sh to show that a path full of special characters still starts.
 */
#include "FileSystemFaults.h"
#include "TestEnvironment.h"
#include "autostart/XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Undoes the escapes of the desktop-entry string type, as a reader does first.
QString unescapeStringValue(const QString& p_value)
{
    QString text;
    for (int i = 0; i < p_value.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is copied as is.
        if (p_value.at(i) != QLatin1Char('\\') || i + 1 == p_value.size()) {
            text += p_value.at(i);
            continue;
        }
        const QChar next = p_value.at(++i);
        if (next == QLatin1Char('s'))
            text += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            text += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            text += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            text += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            text += QLatin1Char('\\');
        else
            text += QLatin1Char('\\') + next;
    }
    return text;
}

// Returns the value of the first line starting with Exec=, whatever group it is in, or a null
// string. Lines are split on LF only, so a CR would stay on the value.
QString execValue(const QByteArray& p_entry)
{
    for (const QString& line : QString::fromUtf8(p_entry).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return QString();
}
} // namespace

class TestXdgAutostart : public QObject
{
    Q_OBJECT

private:
    // Created once for the whole test object; each test works under its path.
    QTemporaryDir m_root{TestEnvironment::root() + QStringLiteral("/autostart-XXXXXX")};

private slots:
    void init()
    {
        // cleanup removes the folder itself as well, so each test creates it again first.
        QVERIFY(QDir().mkpath(m_root.path()));
        qputenv("HOME", QFile::encodeName(m_root.path() + QStringLiteral("/home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root.path() + QStringLiteral("/config")));
    }

    void cleanup() { QDir(m_root.path()).removeRecursively(); }

    void autostartFolder_data()
    {
        QTest::addColumn<QByteArray>("configHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("XDG_CONFIG_HOME") << QByteArray("/srv/cfg") << QStringLiteral("/srv/cfg/autostart");
        QTest::newRow("trailing slash") << QByteArray("/srv/cfg/") << QStringLiteral("/srv/cfg/autostart");
        // A null array means the variable is unset. HOME is a placeholder, replaced below with the
        // test home.
        QTest::newRow("unset") << QByteArray() << QStringLiteral("HOME/.config/autostart");
        // A relative XDG_CONFIG_HOME is treated as unset and falls back to HOME/.config, and a
        // trailing slash is dropped so no double slash appears.
        QTest::newRow("relative, so ignored")
            << QByteArray("cfg") << QStringLiteral("HOME/.config/autostart");
    }

    void autostartFolder()
    {
        QFETCH(QByteArray, configHome);
        QFETCH(QString, expected);
        if (configHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHome);
        expected.replace(QLatin1String("HOME"), m_root.path() + QStringLiteral("/home"));
        QCOMPARE(XdgAutostart::autostartFolder(), expected);
        // The entry path is the folder, the constructor's name and .desktop.
        QCOMPARE(XdgAutostart(QStringLiteral("VELMIRA")).entryPath(),
                 expected + QStringLiteral("/VELMIRA.desktop"));
    }

    void execProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/velmira")
                               << QStringLiteral("\"/usr/bin/velmira\"");
        QTest::newRow("spaces") << QStringLiteral("/opt/My App/velmira")
                                << QStringLiteral("\"/opt/My App/velmira\"");
        // a"b is stored as a, two backslashes, quote, b. A reader turns the pair into one
        // backslash, and the shell then reads \" as a plain quote.
        QTest::newRow("double quote") << QStringLiteral("/opt/a\"b") << QStringLiteral("\"/opt/a\\\\\"b\"");
        QTest::newRow("dollar") << QStringLiteral("/opt/$HOME") << QStringLiteral("\"/opt/\\\\$HOME\"");
        QTest::newRow("backquote") << QStringLiteral("/opt/a`b") << QStringLiteral("\"/opt/a\\\\`b\"");
        // One backslash needs four in the file: two remain after string unescaping, and one
        // remains after the shell.
        QTest::newRow("backslash") << QStringLiteral("/opt/a\\b") << QStringLiteral("\"/opt/a\\\\\\\\b\"");
        // % starts a field code in Exec, so it is doubled.
        QTest::newRow("percent") << QStringLiteral("/opt/100%/v") << QStringLiteral("\"/opt/100%%/v\"");
        // A newline is stored as the string escape \n, which a reader turns back into a newline
        // inside the quotes.
        QTest::newRow("newline") << QStringLiteral("/opt/a\nb") << QStringLiteral("\"/opt/a\\nb\"");
        // Characters that are special to the shell only outside double quotes need no escape.
        QTest::newRow("other reserved, kept inside quotes")
            << QStringLiteral("/opt/it's (new) #1 & ~more")
            << QStringLiteral("\"/opt/it's (new) #1 & ~more\"");
    }

    void execProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(XdgAutostart::execProgram(program), exec);
    }

    void entryText()
    {
        // Keys come in this order, every line ends in LF, and Name is the name given by the
        // caller.
        QCOMPARE(XdgAutostart::entryText(QStringLiteral("VELMIRA"), QStringLiteral("/opt/My App/velmira")),
                 QByteArray("[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=VELMIRA\n"
                            "Exec=\"/opt/My App/velmira\"\n"
                            "Terminal=false\n"));
    }

    void enableDisable()
    {
        XdgAutostart autostart(QStringLiteral("VELMIRA"));
        // At the start there is no entry: disable has nothing to remove and returns false, and an
        // empty program is refused without creating one.
        QVERIFY(!autostart.isEnabled());
        QVERIFY(!autostart.disable());
        QVERIFY(!autostart.enable(QString()));
        QVERIFY(!autostart.isEnabled());

        // The folder and its parents are created.
        QVERIFY(autostart.enable(QStringLiteral("/opt/velmira")));
        QVERIFY(autostart.isEnabled());
        // XDG_CONFIG_HOME from init puts the entry under config/autostart.
        QFile file(m_root.path() + QStringLiteral("/config/autostart/VELMIRA.desktop"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 XdgAutostart::entryText(QStringLiteral("VELMIRA"), QStringLiteral("/opt/velmira")));

        // disable deletes the file rather than marking it hidden.
        QVERIFY(autostart.disable());
        QVERIFY(!autostart.isEnabled());
        QVERIFY(!file.exists());
    }

    void entryStates_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("enabled");
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=VELMIRA\nExec=/opt/velmira\n";
        QTest::newRow("the program's own")
            << XdgAutostart::entryText(QStringLiteral("VELMIRA"), "/opt/v") << true;
        // Hidden set to true or 1 switches the entry off; false does not.
        QTest::newRow("hidden") << head + "Hidden=true\n" << false;
        QTest::newRow("hidden, 1") << head + "Hidden=1\n" << false;
        QTest::newRow("not hidden") << head + "Hidden=false\n" << true;
        QTest::newRow("switched off by GNOME") << head + "X-GNOME-Autostart-enabled=false\n" << false;
        QTest::newRow("switched on by GNOME") << head + "X-GNOME-Autostart-enabled=true\n" << true;
        // Blanks around the = and after the value are ignored, and CR LF line ends read like LF.
        QTest::newRow("blanks around '='") << head + "Hidden = true \n" << false;
        QTest::newRow("CR LF") << QByteArray(head + "Hidden=true\n").replace("\n", "\r\n") << false;
        // When a key repeats, its last value counts.
        QTest::newRow("last value counts") << head + "Hidden=true\nHidden=false\n" << true;
        // Keys count only inside [Desktop Entry]. A key in another group, a localised form or a
        // commented line is ignored.
        QTest::newRow("in another group") << head + "[Desktop Action quit]\nHidden=true\n" << true;
        QTest::newRow("localised key") << head + "Hidden[fr]=true\n" << true;
        QTest::newRow("comment") << head + "# Hidden=true\n" << true;
        // An entry is enabled only with a non-empty Exec in the [Desktop Entry] group, so empty,
        // cut or misplaced content is off.
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("cut before Exec") << QByteArray("[Desktop Entry]\nType=Applic") << false;
        QTest::newRow("empty Exec") << QByteArray("[Desktop Entry]\nExec=\n") << false;
        QTest::newRow("Exec outside the group") << QByteArray("[Other]\nExec=/opt/velmira\n") << false;
    }

    // The desktop's start-up settings switch an entry off without removing it.
    void entryStates()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, enabled);
        XdgAutostart autostart(QStringLiteral("VELMIRA"));
        // The folder is made here because the entry is written directly, not through enable.
        QVERIFY(QDir().mkpath(XdgAutostart::autostartFolder()));
        QFile file(autostart.entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(entry);
        file.close();
        QCOMPARE(autostart.isEnabled(), enabled);
    }

    // Switching on writes an enabled entry in place of a disabled one.
    void enableReplacesADisabledEntry()
    {
        XdgAutostart autostart(QStringLiteral("VELMIRA"));
        QVERIFY(QDir().mkpath(XdgAutostart::autostartFolder()));
        QFile file(autostart.entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nExec=/opt/velmira\nHidden=true\n");
        file.close();
        QVERIFY(!autostart.isEnabled());
        // enable rewrites the whole file, so the Hidden line is gone afterwards.
        QVERIFY(autostart.enable(QStringLiteral("/opt/velmira")));
        QVERIFY(autostart.isEnabled());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 XdgAutostart::entryText(QStringLiteral("VELMIRA"), QStringLiteral("/opt/velmira")));
    }

    // A full disk: no entry at all, or the old one as it was, never an empty one.
    void enableOnAFullDisk()
    {
        XdgAutostart autostart(QStringLiteral("VELMIRA"));
        QVERIFY(QDir().mkpath(XdgAutostart::autostartFolder()));
        {
            FileSizeLimit fullDisk(8);
            // isActive confirms the limit really applies; without it, the failure checks would
            // prove nothing. The block ends the limit before the files are checked.
            QVERIFY(fullDisk.isActive());
            QVERIFY(!autostart.enable(QStringLiteral("/opt/velmira")));
        }
        // A failed first write leaves no file behind.
        QVERIFY(!QFileInfo::exists(autostart.entryPath()));
        QVERIFY(!autostart.isEnabled());

        const QByteArray disabled = "[Desktop Entry]\nExec=/opt/velmira\nHidden=true\n";
        QFile file(autostart.entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(disabled);
        file.close();
        {
            FileSizeLimit fullDisk(8);
            // With an old entry present, the failed write must keep it byte for byte.
            QVERIFY(!autostart.enable(QStringLiteral("/opt/velmira")));
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), disabled);
        // No other file is left beside the entry after the failed write.
        QCOMPARE(QDir(XdgAutostart::autostartFolder()).entryList(QDir::Files),
                 QStringList{"VELMIRA.desktop"});
    }

    void enableFailsWithoutAFolder()
    {
        // A plain file at the XDG_CONFIG_HOME path blocks creating the autostart folder beneath
        // it.
        const QString blocked = m_root.path() + QStringLiteral("/blocked");
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocked));
        XdgAutostart autostart(QStringLiteral("VELMIRA"));
        QVERIFY(!autostart.enable(QStringLiteral("/opt/velmira")));
        QVERIFY(!autostart.isEnabled());
    }

    void theEntryStartsAProgramWhosePathNeedsQuoting()
    {
        // A program in a folder whose name holds a space and every character that quoting protects.
        const QString folder = m_root.path() + QStringLiteral("/My App $HOME `id` \"q\" 50% back\\slash's");
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/start me");
        // The script takes its output path from MARKER in its environment, so only the program's
        // own path needs quoting.
        const QString marker = m_root.path() + QStringLiteral("/started");
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho started > \"$MARKER\"\n");
        script.close();
        // Owner execute permission lets the shell run the script by its path.
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // A reader unescapes the string value and the field codes; what remains follows the
        // quoting rules of the shell's double quotes, so the shell can start it.
        const QByteArray entry = XdgAutostart::entryText(QStringLiteral("VELMIRA"), program);
        QString command = unescapeStringValue(execValue(entry));
        command.replace(QLatin1String("%%"), QLatin1String("%"));

        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MARKER"), marker);
        shell.setProcessEnvironment(environment);
        // sh -c runs the command as a shell would. Exit code 0 plus the marker file show that the
        // quoted path named the script.
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        QVERIFY(shell.waitForFinished(10000));
        QCOMPARE(shell.exitCode(), 0);
        // On failure, the decoded command is printed for diagnosis.
        QVERIFY2(QFile::exists(marker), qPrintable(command));
    }
};

VELMIRA_TEST_MAIN(TestXdgAutostart)
#include "tst_xdgautostart.moc"
