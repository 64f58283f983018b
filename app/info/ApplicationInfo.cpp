/*
 * Serves QML the build texts, the machine identifier, the host address and the screen facts, plus
 * a clipboard, a message box and a ready flag. The constructor reads the screen once. The address
 * and identifier come through the two injected sources. Each read of hostAddress asks the address
 * source again. Each read of deviceUUID calls the identifier source, and by default that runs one
 * WMI query per process.
 */
#include "info/ApplicationInfo.h"

#include "info/BuildInfo.h"
#include "logging/MainAppCategory.h"
#include "wmi/WMIHelper.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QScreen>

ApplicationInfo* ApplicationInfo::instance()
{
    // A function-local static is built on the first call and destroyed at exit. The first call
    // must come after the GUI application exists, or no screen is read.
    static ApplicationInfo s_instance;
    return &s_instance;
}

ApplicationInfo::ApplicationInfo(AddressSource p_addresses, IdentifierSource p_identifier, QObject* p_parent)
    : QObject(p_parent), m_addresses(std::move(p_addresses)), m_identifier(std::move(p_identifier))
{
    // Without a GUI application there is no primary screen. The touch flag then stays false and
    // the screen text stays empty.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const double physical = screen->physicalDotsPerInch();
        m_touch = isTouchScreen(physical);
        m_screenInformation =
            describeScreen(screen->devicePixelRatio(), physical, screen->logicalDotsPerInch());
    }
}

QList<QHostAddress> ApplicationInfo::systemAddresses()
{
    QList<QHostAddress> addresses;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces) {
        const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries)
            addresses << entry.ip();
    }
    return addresses;
}

QString ApplicationInfo::firstHostAddress(const QList<QHostAddress>& p_addresses)
{
    for (const QHostAddress& address : p_addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QString();
}

bool ApplicationInfo::isTouchScreen(double p_physicalDotsPerInch)
{
    return p_physicalDotsPerInch < 150.0;
}

QString ApplicationInfo::describeScreen(double p_devicePixelRatio, double p_physicalDotsPerInch,
                                        double p_logicalDotsPerInch)
{
    return QStringLiteral("Device Pixel Ratio : %1\nPhysical Dots Per Inch : %2\nLogical Dots Per Inch : %3")
        .arg(p_devicePixelRatio)
        .arg(p_physicalDotsPerInch)
        .arg(p_logicalDotsPerInch);
}

QByteArray ApplicationInfo::machineIdentifier(const QVariant& p_uuid)
{
    // A text such as "AB-12-CD" gives "AB12CD". An invalid variant gives an empty array.
    return p_uuid.toString().toLatin1().replace("-", "");
}

QByteArray ApplicationInfo::queryMachineIdentifier(WMIHelper& p_helper)
{
    // All three settings are made before query(), whose answer goes straight to machineIdentifier.
    p_helper.setNameSpace(QStringLiteral("root/cimv2"));
    p_helper.setClassName(QStringLiteral("Win32_ComputerSystemProduct"));
    p_helper.setProperties({QStringLiteral("UUID")});
    return machineIdentifier(p_helper.query());
}

QByteArray ApplicationInfo::processMachineIdentifier()
{
    // Asked once per process: the identifier does not change while the program runs.
    static const QByteArray identifier = [] {
        // A static local is initialised once, even when several threads call at the same time.
        // Later calls return the stored bytes without a new query.
        WMIHelper helper;
        return queryMachineIdentifier(helper);
    }();
    return identifier;
}

void ApplicationInfo::copytoClipBoard(const QString& text)
{
    // Only a GUI application has a clipboard. Under a plain core application the call does
    // nothing.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

bool ApplicationInfo::ready() const
{
    return m_ready;
}

void ApplicationInfo::setReady(bool p_ready)
{
    m_ready = p_ready;
    emit readyChanged();
}

ClientType::ClientType ApplicationInfo::clientType() const
{
    return ClientType::ClientDesktop;
}

QString ApplicationInfo::hostAddress()
{
    const QString address = firstHostAddress(m_addresses());
    if (address.isEmpty())
        return QString();
    if (address != m_hostAddress) {
        // deviceUUID calls the identifier source here, so with the default source the first logged
        // change may trigger its WMI query.
        qCInfo(mainapp, "Device %s logged on ip : %s", deviceUUID().constData(),
               address.toLocal8Bit().constData());
        m_hostAddress = address;
        emit hostAddressChanged();
    }
    return m_hostAddress;
}

void ApplicationInfo::refreshAddress(const QString& p_hostAddress)
{
    Q_UNUSED(p_hostAddress)
    hostAddress();
}

void ApplicationInfo::refreshAddress()
{
    hostAddress();
}

void ApplicationInfo::handleMessage(const QString& p_message, const QString& p_title)
{
    // A message box needs the widgets application the program runs; without one (a tool, a
    // test) the message is logged rather than lost.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qCInfo(mainapp, "%s : %s", qUtf8Printable(p_title), qUtf8Printable(p_message));
        return;
    }
    // Runs a nested event loop until closed, so timers and queued signals keep being handled
    // meanwhile.
    QMessageBox::information(nullptr, p_title, p_message);
}

void ApplicationInfo::handleMessage(const QString& p_message)
{
    handleMessage(p_message, QStringLiteral("Message"));
}

void ApplicationInfo::reboot() {}

QByteArray ApplicationInfo::deviceUUID() const
{
    // Calls the source at each read; with the default source the query runs only once per process.
    return m_identifier();
}

QString ApplicationInfo::applicationVersion() const
{
    return BuildInfo::version();
}

QString ApplicationInfo::applicationBuildNumber() const
{
    return BuildInfo::buildNumber();
}

QString ApplicationInfo::applicationVersionHash() const
{
    return BuildInfo::commitHash();
}

QString ApplicationInfo::applicationDate() const
{
    return BuildInfo::commitDate();
}

QString ApplicationInfo::applicationName() const
{
    return QCoreApplication::applicationName();
}

QString ApplicationInfo::organizationName() const
{
    return QCoreApplication::organizationName();
}

QString ApplicationInfo::organizationDomain() const
{
    return QCoreApplication::organizationDomain();
}

QString ApplicationInfo::organizationWebsite() const
{
    return m_organizationWebsite;
}

void ApplicationInfo::setOrganizationWebsite(const QString& p_website)
{
    m_organizationWebsite = p_website;
    emit organizationWebsiteChanged(m_organizationWebsite);
}

QString ApplicationInfo::organizationContact() const
{
    return m_organizationContact;
}

void ApplicationInfo::setOrganizationContact(const QString& p_contact)
{
    m_organizationContact = p_contact;
    emit organizationContactChanged(m_organizationContact);
}

QString ApplicationInfo::screenInformation() const
{
    return m_screenInformation;
}

QString ApplicationInfo::currentLocale() const
{
    return m_locale.name();
}

QLocale ApplicationInfo::locale() const
{
    return m_locale;
}

void ApplicationInfo::setLocale(const QLocale& p_locale)
{
    // No signal is emitted, and currentLocale is a constant property, so QML keeps the name it
    // read first.
    m_locale = p_locale;
}

void ApplicationInfo::setRemoteDisplay(bool p_remoteDisplay)
{
    m_remoteDisplay = p_remoteDisplay;
    emit remoteDisplayChanged();
}

bool ApplicationInfo::isTouchPlatform() const
{
    return m_touch;
}

// Any URL whose text contains "main", such as qrc:/main.qml, raises the flag; nothing here lowers
// it.
void ApplicationInfo::onReady(QObject* p_object, const QUrl& p_url)
{
    // The object is not looked at: a main window file that failed to load raises the flag too.
    Q_UNUSED(p_object)
    if (p_url.toString().contains(QLatin1String("main")))
        setReady(true);
}
