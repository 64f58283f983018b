/*
 * Tests ApplicationInfo by building a fresh object for each test from two lambdas: one returns the
 * test's address list and one returns a fixed identifier, so each check controls what the object
 * reads. The tests cover version and name texts, the touch threshold and screen text, ready
 * handling, setters that signal on every call, and how hostAddress picks, logs and signals an
 * address. Some tests instead run the machine's own address source and identifier, and skip when
 * the machine has none. A timer closes the message box that handleMessage shows, so the test does
 * not block.
 */
#include "FakeWmiBackend.h"
#include "TestEnvironment.h"
#include "info/ApplicationInfo.h"
#include "info/BuildInfo.h"
#include "wmi/WMIHelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMetaEnum>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {
// Messages of the logging category "mainapp", caught while a test runs.
QStringList s_mainappMessages;
void catchMainapp(QtMsgType p_type, const QMessageLogContext& p_context, const QString& p_message)
{
    // Only info messages of the "mainapp" category are kept; every other message is dropped here
    // rather than passed to the previous handler.
    if (p_type == QtInfoMsg && qstrcmp(p_context.category, "mainapp") == 0)
        s_mainappMessages << p_message;
}

class MessageCatcher
{
public:
    // The handler is installed before the list is cleared, so only messages logged while this
    // object lives are counted; the destructor puts back whichever handler was active before.
    MessageCatcher() : m_previous(qInstallMessageHandler(catchMainapp)) { s_mainappMessages.clear(); }
    ~MessageCatcher() { qInstallMessageHandler(m_previous); }
    // Returns a copy, so a caller's list does not change when later messages arrive.
    QStringList messages() const { return s_mainappMessages; }

private:
    QtMessageHandler m_previous;
};

QHostAddress address(const char* p_text)
{
    return QHostAddress(QString::fromLatin1(p_text));
}

// A made-up identifier for the objects the tests build.
const QByteArray testIdentifier = "1B4E28BA2FA141D2883F0016D3CCA427";
} // namespace

class TestApplicationInfo : public QObject
{
    Q_OBJECT

private:
    // Read through the lambda each time the object asks for addresses, so a test can change this
    // list between two calls and the object sees the new one.
    QList<QHostAddress> m_addresses;
    std::unique_ptr<ApplicationInfo> m_info;

private slots:
    void init()
    {
        m_addresses.clear();
        // A new object for each test keeps the remembered host address and spy counts from leaking
        // between tests.
        m_info =
            std::make_unique<ApplicationInfo>([this] { return m_addresses; }, [] { return testIdentifier; });
    }

    void cleanup() { m_info.reset(); }

    void buildAndApplicationTexts()
    {
        // The names are set just before they are read, so the object reads them from the
        // application at query time rather than at construction.
        QCoreApplication::setApplicationName(QStringLiteral("VELMIRA"));
        QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
        QCOMPARE(m_info->property("applicationVersion").toString(), QStringLiteral("1.4.99.1741"));
        QCOMPARE(m_info->property("applicationBuildNumber").toString(), QStringLiteral("1741"));
        QCOMPARE(m_info->applicationVersionHash(), BuildInfo::commitHash());
        QCOMPARE(m_info->applicationDate(), BuildInfo::commitDate());
        QCOMPARE(m_info->property("applicationName").toString(), QStringLiteral("VELMIRA"));
        QCOMPARE(m_info->property("organizationName").toString(), QStringLiteral("Orvane"));
        QCOMPARE(m_info->property("organizationDomain").toString(), QString());
        QCOMPARE(m_info->property("clientType").toInt(), int(ClientType::ClientDesktop));
    }

    void clientTypeValues()
    {
        const QMetaEnum type = QMetaEnum::fromType<ClientType::ClientType>();
        // Four keys, with ClientUndef at -1 so that ClientDesktop starts at 0.
        QCOMPARE(type.keyCount(), 4);
        QCOMPARE(type.keyToValue("ClientUndef"), -1);
        QCOMPARE(type.keyToValue("ClientDesktop"), 0);
        QCOMPARE(type.keyToValue("ClientMobile"), 1);
        QCOMPARE(type.keyToValue("ClientWeb"), 2);
    }

    void touchThreshold_data()
    {
        QTest::addColumn<double>("physicalDotsPerInch");
        QTest::addColumn<bool>("touch");
        // The threshold is strict: 150 dpi and more is not touch, so 149.9 is touch and 150.0 is
        // not.
        QTest::newRow("150 dpi") << 150.0 << false;
        QTest::newRow("149.9 dpi") << 149.9 << true;
        QTest::newRow("96 dpi") << 96.0 << true;
        QTest::newRow("220 dpi") << 220.0 << false;
    }

    void touchThreshold()
    {
        QFETCH(double, physicalDotsPerInch);
        QFETCH(bool, touch);
        QCOMPARE(ApplicationInfo::isTouchScreen(physicalDotsPerInch), touch);
    }

    void screenDescription()
    {
        // Each number gets a labelled line joined by "\n", printed with up to six significant
        // digits: 1.0 shows as 1 and 141.2121212 as 141.212.
        QCOMPARE(ApplicationInfo::describeScreen(1.0, 100.0, 96.0),
                 QStringLiteral(
                     "Device Pixel Ratio : 1\nPhysical Dots Per Inch : 100\nLogical Dots Per Inch : 96"));
        QCOMPARE(ApplicationInfo::describeScreen(1.25, 141.2121212, 120.5),
                 QStringLiteral("Device Pixel Ratio : 1.25\nPhysical Dots Per Inch : 141.212\nLogical Dots "
                                "Per Inch : 120.5"));
    }

    void primaryScreenIsDescribed()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(m_info->screenInformation(),
                 ApplicationInfo::describeScreen(screen->devicePixelRatio(), screen->physicalDotsPerInch(),
                                                 screen->logicalDotsPerInch()));
        // Touch is decided by the same below-150 rule as isTouchScreen, applied to the primary
        // screen's physical dpi.
        QCOMPARE(m_info->isTouchPlatform(), screen->physicalDotsPerInch() < 150.0);
    }

    void onReady_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("raised");
        // These rows raise the flag when the URL contains "main" in lower case anywhere, even as a
        // folder name; "Main.qml" does not count because the match is case-sensitive.
        QTest::newRow("main window") << QUrl(QStringLiteral("qrc:/qml/qml/main_windows.qml")) << true;
        QTest::newRow("another file") << QUrl(QStringLiteral("qrc:/qml/qml/Measurement.qml")) << false;
        QTest::newRow("Main, another case") << QUrl(QStringLiteral("file:///opt/qml/Main.qml")) << false;
        QTest::newRow("main in the folder") << QUrl(QStringLiteral("file:///home/main/Page.qml")) << true;
    }

    void onReady()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, raised);
        QSignalSpy spy(m_info.get(), &ApplicationInfo::readyChanged);
        // The object is not looked at: a file that gave no object counts as well.
        m_info->onReady(nullptr, url);
        QCOMPARE(m_info->ready(), raised);
        QCOMPARE(spy.count(), raised ? 1 : 0);
        // Again: signalled again, though the flag was already up.
        m_info->onReady(this, url);
        QCOMPARE(spy.count(), raised ? 2 : 0);
    }

    void settersSignalWithoutComparing()
    {
        QSignalSpy website(m_info.get(), &ApplicationInfo::organizationWebsiteChanged);
        QSignalSpy contact(m_info.get(), &ApplicationInfo::organizationContactChanged);
        QSignalSpy ready(m_info.get(), &ApplicationInfo::readyChanged);
        // Each setter is called twice with the same value; the counts of 2 show that no setter
        // compares against the stored value before signalling.
        for (int i = 0; i < 2; ++i) {
            m_info->setOrganizationWebsite(QStringLiteral("www.orvane.example"));
            m_info->setProperty("organizationContact", QStringLiteral("contact@orvane.example"));
            m_info->setReady(false);
        }
        QCOMPARE(website.count(), 2);
        QCOMPARE(website.last().first().toString(), QStringLiteral("www.orvane.example"));
        QCOMPARE(contact.count(), 2);
        QCOMPARE(m_info->organizationContact(), QStringLiteral("contact@orvane.example"));
        QCOMPARE(ready.count(), 2);
    }

    void locale()
    {
        // Before setLocale, the current locale is the default QLocale's name.
        QCOMPARE(m_info->currentLocale(), QLocale().name());
        m_info->setLocale(QLocale(QLocale::French, QLocale::France));
        QCOMPARE(m_info->currentLocale(), QStringLiteral("fr_FR"));
        QCOMPARE(m_info->locale(), QLocale(QLocale::French, QLocale::France));
    }

    void hostAddressIsLoggedAndSignalledOnce()
    {
        MessageCatcher log;
        QSignalSpy changed(m_info.get(), &ApplicationInfo::hostAddressChanged);
        m_addresses = {address("::1"), address("127.0.0.1"), address("fe80::1"), address("192.168.1.20"),
                       address("10.0.0.1")};
        const QString line = QStringLiteral("Device 1B4E28BA2FA141D2883F0016D3CCA427 logged on ip : %1");

        QCOMPARE(m_info->hostAddress(), QStringLiteral("192.168.1.20"));
        QCOMPARE(m_info->property("hostAddress").toString(), QStringLiteral("192.168.1.20"));
        // Two reads, one signal and one log line: the object signals and logs only when the
        // address it finds differs from the one it holds.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(log.messages(), QStringList{line.arg(QStringLiteral("192.168.1.20"))});

        // Another address: logged and signalled again.
        m_addresses = {address("127.0.0.1"), address("10.0.0.5")};
        QCOMPARE(m_info->hostAddress(), QStringLiteral("10.0.0.5"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(log.messages().size(), 2);
        QCOMPARE(log.messages().last(), line.arg(QStringLiteral("10.0.0.5")));

        // Only a loopback address: nothing to report, and nothing forgotten.
        m_addresses = {address("127.0.0.1"), address("::1")};
        QCOMPARE(m_info->hostAddress(), QString());
        m_addresses = {address("10.0.0.5")};
        QCOMPARE(m_info->hostAddress(), QStringLiteral("10.0.0.5"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(log.messages().size(), 2);
    }

    void hostAddressWrittenFromQmlIsIgnored()
    {
        QSignalSpy changed(m_info.get(), &ApplicationInfo::hostAddressChanged);
        m_addresses = {address("192.168.1.20")};
        // The property accepts the write, but the written value is discarded; the write makes the
        // object look at the network instead.
        QVERIFY(m_info->setProperty("hostAddress", QStringLiteral("10.9.9.9")));
        // The write made it look at the network, and kept what it found there.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_info->hostAddress(), QStringLiteral("192.168.1.20"));
        // The second write finds the same network address, so no new signal.
        QVERIFY(m_info->setProperty("hostAddress", QStringLiteral("10.9.9.9")));
        QCOMPARE(changed.count(), 1);
    }

    // The program's own source of addresses, on this machine: the first IPv4 address that is not
    // a loopback one, found here by walking the interfaces apart from the code.
    void machineAddresses()
    {
        // Expected is the first IPv4 non-loopback address in interface order, the same rule the
        // object applies to its own list.
        QString expected;
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& networkInterface : interfaces) {
            const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
            for (const QNetworkAddressEntry& entry : entries) {
                if (expected.isEmpty() && entry.ip().protocol() == QAbstractSocket::IPv4Protocol &&
                    !entry.ip().isLoopback())
                    expected = entry.ip().toString();
            }
        }
        if (expected.isEmpty())
            QSKIP("This machine has no IPv4 address besides loopback ones");

        // The static systemAddresses is passed as the address source in place of a test lambda.
        ApplicationInfo info(&ApplicationInfo::systemAddresses, [] { return testIdentifier; });
        QSignalSpy changed(&info, &ApplicationInfo::hostAddressChanged);
        QCOMPARE(info.hostAddress(), expected);
        QCOMPARE(info.hostAddress(), expected);
        // Two reads of an unchanged machine address give one signal.
        QCOMPARE(changed.count(), 1);
    }

    void machineIdentifier()
    {
        // Dashes are removed and the letter case is kept; a null variant gives an empty array.
        QCOMPARE(ApplicationInfo::machineIdentifier(QStringLiteral("1b4e28ba-2fa1-41d2-883f-0016d3cca427")),
                 QByteArray("1b4e28ba2fa141d2"
                            "883f0016d3cca427"));
        QCOMPARE(ApplicationInfo::machineIdentifier(QVariant()), QByteArray());
        QCOMPARE(m_info->deviceUUID(), testIdentifier);
        QCOMPARE(m_info->property("deviceUUID").toByteArray(), testIdentifier);
    }

    // The identifier is the UUID of the computer product that the management service reports.
    void identifierFromTheManagementService()
    {
        // The fake backend holds one Win32_ComputerSystemProduct object whose UUID is a string
        // property.
        auto backend = std::make_unique<FakeWmiBackend>();
        backend->classes.insert(
            QStringLiteral("Win32_ComputerSystemProduct"),
            {wmiObject({{QStringLiteral("UUID"),
                         CimValue{CimString, QStringLiteral("1B4E28BA-2FA1-41D2-883F-0016D3CCA427"), 0}}})});
        // The call record is shared, so it is taken before the backend moves into the helper and
        // can still be read after the query.
        const std::shared_ptr<FakeWmiBackend::Calls> calls = backend->calls;
        WMIHelper helper(std::move(backend));
        // The dashed upper-case UUID comes back with its dashes removed, which gives
        // testIdentifier.
        QCOMPARE(ApplicationInfo::queryMachineIdentifier(helper), testIdentifier);
        QCOMPARE(calls->queriedClasses, QStringList{QStringLiteral("Win32_ComputerSystemProduct")});

        // A backend with no classes gives the query nothing to read, and the result is an empty
        // array.
        WMIHelper failing(std::make_unique<FakeWmiBackend>());
        QCOMPARE(ApplicationInfo::queryMachineIdentifier(failing), QByteArray());
    }

    // The program's identifier on this machine: the same for every object, 32 hexadecimal digits,
    // and never the confidential machine id itself.
    void identifierOfThisMachine()
    {
        const QByteArray identifier = ApplicationInfo::processMachineIdentifier();
        // The singleton's deviceUUID is the same value as the process identifier, and repeated
        // calls return it unchanged.
        QCOMPARE(ApplicationInfo::instance()->property("deviceUUID").toByteArray(), identifier);
        QCOMPARE(ApplicationInfo::processMachineIdentifier(), identifier);
#if defined(Q_OS_LINUX)
        QFile machineIdFile(QStringLiteral("/etc/machine-id"));
        const QByteArray machineId = machineIdFile.open(QIODevice::ReadOnly)
                                         ? machineIdFile.readAll().trimmed().toUpper()
                                         : QByteArray();
        // Only when /etc/machine-id holds 32 hexadecimal digits does the test require an
        // identifier and check that the id does not appear inside it.
        if (QRegularExpression(QStringLiteral("^[0-9A-F]{32}$"))
                .match(QString::fromLatin1(machineId))
                .hasMatch()) {
            QVERIFY2(!identifier.isEmpty(), "The machine has an id, the program no identifier");
            QVERIFY(!identifier.contains(machineId));
        }
#endif
        if (identifier.isEmpty())
            QSKIP("This machine has no identifier to read");
        // Upper-case hexadecimal only, with no dashes.
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$"))
                     .match(QString::fromLatin1(identifier))
                     .hasMatch(),
                 identifier.constData());
    }

    void copyToClipboard()
    {
        // The text goes to the Clipboard mode, not the selection.
        m_info->copytoClipBoard(QString::fromLatin1(testIdentifier));
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard),
                 QString::fromLatin1(testIdentifier));
    }

    void handleMessage_data()
    {
        QTest::addColumn<QString>("title"); // null: the one-argument form
        QTest::addColumn<QString>("expectedTitle");
        QTest::newRow("with a title") << QStringLiteral("VELMIRA") << QStringLiteral("VELMIRA");
        QTest::newRow("without") << QString() << QStringLiteral("Message");
    }

    void handleMessage()
    {
        QFETCH(QString, title);
        QFETCH(QString, expectedTitle);
        const QString text = QStringLiteral("An instance of VELMIRA is already running !");
        QString shownTitle;
        QString shownText;
        QList<QAbstractButton*> buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Reads the box once it shows, then closes it as the user would.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            shownTitle = box->windowTitle();
            shownText = box->text();
            icon = box->icon();
            buttons = box->buttons();
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(10);
        if (title.isNull())
            m_info->handleMessage(text);
        else
            m_info->handleMessage(text, title);
        // Without a title argument the box is titled "Message"; in both forms it has an
        // Information icon and a single button.
        QCOMPARE(shownTitle, expectedTitle);
        QCOMPARE(shownText, text);
        QCOMPARE(icon, QMessageBox::Information);
        QCOMPARE(buttons.size(), 1);
    }

    void singleton()
    {
        QCOMPARE(ApplicationInfo::instance(), ApplicationInfo::instance());
        // The singleton has no parent, so no other object owns or deletes it.
        QCOMPARE(ApplicationInfo::instance()->parent(), nullptr);
    }
};

VELMIRA_TEST_MAIN_IMPL(QApplication, TestApplicationInfo)

#include "tst_applicationinfo.moc"
