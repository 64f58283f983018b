#pragma once

#include "info/ClientType.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

// What the interface needs to know about the build, the machine and the screen, and three small
// services: the clipboard, a message box for the text a second start sends, and the ready flag
// raised once the main window exists. Published to QML as AppInfo; everything is a property or a
// slot. Setters store and signal without comparing with the old value. GUI thread only.
class WMIHelper;

class ApplicationInfo : public QObject
{
    Q_OBJECT

    Q_PROPERTY(bool ready READ ready WRITE setReady NOTIFY readyChanged)
    Q_PROPERTY(ClientType::ClientType clientType READ clientType CONSTANT)
    // Written from QML, it only looks at the network again: the written text is dropped.
    Q_PROPERTY(QString hostAddress READ hostAddress WRITE refreshAddress NOTIFY hostAddressChanged)
    Q_PROPERTY(QByteArray deviceUUID READ deviceUUID CONSTANT)
    Q_PROPERTY(QString applicationVersion READ applicationVersion CONSTANT)
    Q_PROPERTY(QString applicationBuildNumber READ applicationBuildNumber CONSTANT)
    Q_PROPERTY(QString applicationVersionHash READ applicationVersionHash CONSTANT)
    Q_PROPERTY(QString applicationDate READ applicationDate CONSTANT)
    Q_PROPERTY(QString applicationName READ applicationName CONSTANT)
    Q_PROPERTY(QString organizationName READ organizationName CONSTANT)
    Q_PROPERTY(QString organizationDomain READ organizationDomain CONSTANT)
    Q_PROPERTY(QString organizationWebsite READ organizationWebsite WRITE setOrganizationWebsite NOTIFY
                   organizationWebsiteChanged)
    Q_PROPERTY(QString organizationContact READ organizationContact WRITE setOrganizationContact NOTIFY
                   organizationContactChanged)
    Q_PROPERTY(QString screenInformation READ screenInformation CONSTANT)
    Q_PROPERTY(QString currentLocale READ currentLocale CONSTANT)
    Q_PROPERTY(bool isTouchPlatform READ isTouchPlatform CONSTANT)
    // The window is shown on remote mode's own display, served to web browsers (its platform
    // plug-in is xcb there, as on a desktop).
    Q_PROPERTY(bool remoteDisplay READ remoteDisplay WRITE setRemoteDisplay NOTIFY remoteDisplayChanged)

public:
    // The addresses of the machine's network interfaces, interfaces and their entries in order.
    using AddressSource = std::function<QList<QHostAddress>()>;
    // The machine identifier.
    using IdentifierSource = std::function<QByteArray()>;

    // Created on the first call, after the application object exists (the screen is read then);
    // destroyed when the process exits.
    static ApplicationInfo* instance();

    // The program uses instance(); tests build their own with the addresses and the identifier
    // they need.
    explicit ApplicationInfo(AddressSource p_addresses = &ApplicationInfo::systemAddresses,
                             IdentifierSource p_identifier = &ApplicationInfo::processMachineIdentifier,
                             QObject* p_parent = nullptr);

    static QList<QHostAddress> systemAddresses();
    // The text of the first IPv4 address that is not a loopback address; empty when none.
    static QString firstHostAddress(const QList<QHostAddress>& p_addresses);
    // A screen of fewer than 150 physical dots per inch counts as a touch screen.
    static bool isTouchScreen(double p_physicalDotsPerInch);
    static QString describeScreen(double p_devicePixelRatio, double p_physicalDotsPerInch,
                                  double p_logicalDotsPerInch);
    // The machine identifier made of a UUID value: its text without the '-', in Latin-1.
    static QByteArray machineIdentifier(const QVariant& p_uuid);
    // Asks the helper for "UUID" of "Win32_ComputerSystemProduct" in "root/cimv2" and makes the
    // machine identifier of the answer; empty when the query fails.
    static QByteArray queryMachineIdentifier(WMIHelper& p_helper);
    // The identifier of this machine, asked once per process.
    static QByteArray processMachineIdentifier();

signals:
    void readyChanged();
    void remoteDisplayChanged();
    void hostAddressChanged();
    void organizationWebsiteChanged(QString value);
    void organizationContactChanged(QString value);

public slots:
    void copytoClipBoard(const QString& text);
    bool ready() const;
    void setReady(bool p_ready);
    bool remoteDisplay() const { return m_remoteDisplay; }
    void setRemoteDisplay(bool p_remoteDisplay);
    ClientType::ClientType clientType() const;
    // Looks at the network: a new address is logged ("Device <id> logged on ip : <address>"),
    // kept and signalled. Empty, with nothing changed, when there is no address.
    QString hostAddress();
    void refreshAddress(const QString& p_hostAddress);
    void refreshAddress();
    // A modal information box; returns when the user has closed it.
    void handleMessage(const QString& p_message, const QString& p_title);
    void handleMessage(const QString& p_message);
    // Remote mode changes take effect at the next start: nothing to do now.
    void reboot();
    // The machine identifier, made once per process.
    QByteArray deviceUUID() const;
    QString applicationVersion() const;
    QString applicationBuildNumber() const;
    QString applicationVersionHash() const;
    QString applicationDate() const;
    QString applicationName() const;
    QString organizationName() const;
    QString organizationDomain() const;
    QString organizationWebsite() const;
    void setOrganizationWebsite(const QString& p_website);
    QString organizationContact() const;
    void setOrganizationContact(const QString& p_contact);
    QString screenInformation() const;
    QString currentLocale() const;
    QLocale locale() const;
    void setLocale(const QLocale& p_locale);
    bool isTouchPlatform() const;
    // For each object the QML engine creates from a file: the main window's file raises the flag.
    void onReady(QObject* p_object, const QUrl& p_url);

private:
    bool m_ready = false;
    bool m_remoteDisplay = false;
    QString m_hostAddress;
    QString m_organizationWebsite;
    QString m_organizationContact;
    QString m_screenInformation;
    QLocale m_locale;
    bool m_touch = false;
    AddressSource m_addresses;
    IdentifierSource m_identifier;
};
