#pragma once

#include <QColor>
#include <QDir>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

#include "settings/FilterProxyModel.h"
#include "settings/SettingsFileChanges.h"

class Autostart;
class CheckedSettingsFile;
class QSettings;
class RoomModel;

// The user's choices kept between runs, one key of the INI file VELMIRA/VELMIRA.ini (in the first
// generic data location) per property. There is no copy of any value: a getter reads its key on
// every call, and a setter writes it and signals without comparing with the old value.
// The store also holds the rooms list, the venue logos and the start-at-log-on option.
// A process-wide singleton, used on the GUI thread only.
// The file is checked before QSettings reads it, when the handle is made and whenever it changed on
// disk before a save (inifile/CheckedSettingsFile.h): damaged values that would end the process
// inside QSettings are dropped and the original kept as "VELMIRA.ini.<date>.bad". A damaged file that
// cannot be rewritten is not used: the run keeps its settings in memory. Valid values changed in
// the file while the program runs (by hand) are taken at once and announced by their change
// signals, except the rooms and the chosen room (settings/SettingsFileChanges.h).
class ApplicationSettings : public QObject
{
    Q_OBJECT

    Q_PROPERTY(int recordIntegrationTime READ recordIntegrationTime WRITE setRecordIntegrationTime NOTIFY
                   recordIntegrationTimeChanged)
    Q_PROPERTY(int slowIntegrationTime READ slowIntegrationTime WRITE setSlowIntegrationTime NOTIFY
                   slowIntegrationTimeChanged)
    Q_PROPERTY(int fastIntegrationTime READ fastIntegrationTime WRITE setFastIntegrationTime NOTIFY
                   fastIntegrationTimeChanged)
    Q_PROPERTY(double adultMaxdBC READ adultMaxdBC WRITE setAdultMaxdBC NOTIFY adultMaxdBCChanged)
    Q_PROPERTY(double adultMaxdBA READ adultMaxdBA WRITE setAdultMaxdBA NOTIFY adultMaxdBAChanged)
    Q_PROPERTY(double childMaxdBC READ childMaxdBC WRITE setChildMaxdBC NOTIFY childMaxdBCChanged)
    Q_PROPERTY(double childMaxdBA READ childMaxdBA WRITE setChildMaxdBA NOTIFY childMaxdBAChanged)
    Q_PROPERTY(
        bool adultModeEnabled READ adultModeEnabled WRITE setAdultModeEnabled NOTIFY adultModeEnabledChanged)
    Q_PROPERTY(QString inputDeviceId READ inputDeviceId WRITE setInputDeviceId NOTIFY inputDeviceIdChanged)
    Q_PROPERTY(int inputDeviceSampleRate READ inputDeviceSampleRate WRITE setInputDeviceSampleRate NOTIFY
                   inputDeviceSampleRateChanged)
    Q_PROPERTY(int inputDeviceSampleSize READ inputDeviceSampleSize WRITE setInputDeviceSampleSize NOTIFY
                   inputDeviceSampleSizeChanged)
    Q_PROPERTY(bool runAtStartup READ runAtStartup WRITE setRunAtStartup NOTIFY runAtStartupChanged)
    Q_PROPERTY(bool displayMeasurementWidget READ displayMeasurementWidget WRITE setDisplayMeasurementWidget
                   NOTIFY displayMeasurementWidgetChanged)
    Q_PROPERTY(bool runMaximized READ runMaximized WRITE setRunMaximized NOTIFY runMaximizedChanged)
    Q_PROPERTY(bool displayOrigLALCeq READ displayOrigLALCeq WRITE setDisplayOrigLALCeq NOTIFY
                   displayOrigLALCeqChanged)
    Q_PROPERTY(bool compatModeEnabled READ compatModeEnabled WRITE setCompatModeEnabled NOTIFY
                   compatModeEnabledChanged)
    Q_PROPERTY(bool remoteModeEnabled READ remoteModeEnabled WRITE setRemoteModeEnabled NOTIFY
                   remoteModeEnabledChanged)
    Q_PROPERTY(int remoteModePort READ remoteModePort WRITE setRemoteModePort NOTIFY remoteModePortChanged)
    Q_PROPERTY(int roomIndex READ roomIndex WRITE setRoomIndex NOTIFY roomIndexChanged)
    Q_PROPERTY(QString establishment READ establishment WRITE setEstablishment NOTIFY establishmentChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString addAddress READ addAddress WRITE setAddAddress NOTIFY addAddressChanged)
    Q_PROPERTY(QString postalCode READ postalCode WRITE setPostalCode NOTIFY postalCodeChanged)
    Q_PROPERTY(QString city READ city WRITE setCity NOTIFY cityChanged)
    Q_PROPERTY(QString country READ country WRITE setCountry NOTIFY countryChanged)
    Q_PROPERTY(int logoIndex READ logoIndex WRITE setLogoIndex NOTIFY logoIndexChanged)
    Q_PROPERTY(bool silenceUpdate READ silenceUpdate WRITE setSilenceUpdate NOTIFY silenceUpdateChanged)
    Q_PROPERTY(bool invertDBValues READ invertDBValues WRITE setInvertDBValues NOTIFY invertDBValuesChanged)
    Q_PROPERTY(int continuousModeTriggerValue READ continuousModeTriggerValue WRITE
                   setContinuousModeTriggerValue NOTIFY continuousModeTriggerValueChanged)
    Q_PROPERTY(int continuousModeTriggerTime READ continuousModeTriggerTime WRITE setContinuousModeTriggerTime
                   NOTIFY continuousModeTriggerTimeChanged)
    Q_PROPERTY(bool recordModeEnabled READ recordModeEnabled WRITE setRecordModeEnabled NOTIFY
                   recordModeEnabledChanged)
    Q_PROPERTY(bool recordTimerEnabled READ recordTimerEnabled WRITE setRecordTimerEnabled NOTIFY
                   recordTimerEnableChanged)
    Q_PROPERTY(QString recordTimerStartTime READ recordTimerStartTime WRITE setRecordTimerStartTime NOTIFY
                   recordTimerStartTimeChanged)
    Q_PROPERTY(QString recordTimerEndTime READ recordTimerEndTime WRITE setRecordTimerEndTime NOTIFY
                   recordTimerEndTimeChanged)

    Q_PROPERTY(QColor idleColor READ idleColor CONSTANT)
    Q_PROPERTY(QColor lowLevelColor READ lowLevelColor CONSTANT)
    Q_PROPERTY(QColor middleLevelColor READ middleLevelColor CONSTANT)
    Q_PROPERTY(QColor highLevelColor READ highLevelColor CONSTANT)
    Q_PROPERTY(QColor settingChangeWarningColor READ settingChangeWarningColor CONSTANT)
    Q_PROPERTY(QColor buttonColor READ buttonColor CONSTANT)

    Q_PROPERTY(FilterProxyModel* roomsModel READ roomsModel WRITE setRoomsModel NOTIFY roomsModelChanged)
    Q_PROPERTY(QString currentRoom READ currentRoom NOTIFY roomIndexChanged)
    Q_PROPERTY(QStringList logos READ logos NOTIFY logosChanged)
    Q_PROPERTY(QUrl currentLogo READ currentLogo WRITE setCurrentLogo NOTIFY currentLogoChanged)
    // Why the chosen logo is not shown (an image larger than maxLogoPixels), for the user; empty
    // when it is shown or none is chosen.
    Q_PROPERTY(QString logoRefusal READ logoRefusal NOTIFY currentLogoChanged)

public:
    // The most pixels a logo may have. Decoding is done at the size shown, but the decoder still
    // reads every pixel of the file: a camera's 24 or 48 megapixels take a moment, a picture of
    // 20000 x 20000 took 25 s and 3 GB. Images beyond this are refused with a message.
    static constexpr qint64 maxLogoPixels = 50 * 1000 * 1000;

    // The store, built on the first call. It lives until the process ends.
    static ApplicationSettings* instance();
    // Destroys the store, which saves the file; the next instance() builds a new one over the
    // settings file as it is then. The program never needs it; tests use it for a fresh store.
    static void destroyInstance();

    ~ApplicationSettings() override;

    // The name of the folders the program keeps its files in, and of its start-at-log-on entry.
    static QString applicationName();

    // The settings file handle (owned by the store). Writes made through it emit no signal. It
    // is replaced when the file is found damaged beyond repair: ask for it at each use.
    QSettings* settings() const;
    // Saves the settings file now, after the check of a file changed on disk (settings()->sync()
    // would let QSettings read it unchecked).
    void sync();

    // The active limits: the adult pair when adultModeEnabled, else the child pair.
    double currentMaxdBA() const;
    double currentMaxdBC() const;

    // The first desktop location; the program's visible folders hang below it.
    static QDir desktopDir();
    // Replaces the letters of a fixed table of Latin-1 and Latin Extended letters by unaccented
    // ASCII ("é" -> "e", "Œ" -> "OE", "ß" -> "s"); every other character passes unchanged.
    static QString removeAccents(const QString& p_text);

    QColor idleColor() const;
    QColor lowLevelColor() const;
    QColor middleLevelColor() const;
    QColor highLevelColor() const;
    QColor settingChangeWarningColor() const;
    QColor buttonColor() const;

    // Rooms: row numbers of roomIndex and removeRoom are rows of the sorted and filtered proxy.
    Q_INVOKABLE void filterRooms(const QString& p_pattern);
    Q_INVOKABLE void addRoom(const QString& p_name);
    Q_INVOKABLE void removeRoom(int p_row);
    // Logos: scans the logos folder again.
    Q_INVOKABLE void refreshLogos();

public slots:
    int recordIntegrationTime() const;
    void setRecordIntegrationTime(int p_value);
    int slowIntegrationTime() const;
    void setSlowIntegrationTime(int p_value);
    int fastIntegrationTime() const;
    void setFastIntegrationTime(double p_value);
    double adultMaxdBC() const;
    void setAdultMaxdBC(double p_value);
    double adultMaxdBA() const;
    void setAdultMaxdBA(double p_value);
    double childMaxdBC() const;
    void setChildMaxdBC(double p_value);
    double childMaxdBA() const;
    void setChildMaxdBA(double p_value);
    bool adultModeEnabled() const;
    void setAdultModeEnabled(bool p_value);
    QString inputDeviceId() const;
    void setInputDeviceId(const QString& p_value);
    int inputDeviceSampleRate() const;
    void setInputDeviceSampleRate(int p_value);
    int inputDeviceSampleSize() const;
    void setInputDeviceSampleSize(int p_value);
    // Whether the start-at-log-on entry exists; the answer is also written to the key.
    bool runAtStartup();
    void setRunAtStartup(bool p_value);
    bool displayMeasurementWidget() const;
    void setDisplayMeasurementWidget(bool p_value);
    bool runMaximized() const;
    void setRunMaximized(bool p_value);
    bool displayOrigLALCeq() const;
    void setDisplayOrigLALCeq(bool p_value);
    bool compatModeEnabled() const;
    void setCompatModeEnabled(bool p_value);
    bool remoteModeEnabled() const;
    void setRemoteModeEnabled(bool p_value);
    int remoteModePort() const;
    void setRemoteModePort(int p_value);
    int roomIndex() const;
    void setRoomIndex(int p_row);
    QString establishment() const;
    void setEstablishment(const QString& p_value);
    QString address() const;
    void setAddress(const QString& p_value);
    QString addAddress() const;
    void setAddAddress(const QString& p_value);
    QString postalCode() const;
    void setPostalCode(const QString& p_value);
    QString city() const;
    void setCity(const QString& p_value);
    QString country() const;
    void setCountry(const QString& p_value);
    int logoIndex();
    void setLogoIndex(int p_value);
    bool silenceUpdate() const;
    void setSilenceUpdate(bool p_value);
    bool invertDBValues() const;
    void setInvertDBValues(bool p_value);
    int continuousModeTriggerValue() const;
    void setContinuousModeTriggerValue(int p_value);
    int continuousModeTriggerTime() const;
    void setContinuousModeTriggerTime(int p_value);
    bool recordModeEnabled() const;
    void setRecordModeEnabled(bool p_value);
    bool recordTimerEnabled() const;
    void setRecordTimerEnabled(bool p_value);
    QString recordTimerStartTime() const;
    void setRecordTimerStartTime(const QString& p_value);
    QString recordTimerEndTime() const;
    void setRecordTimerEndTime(const QString& p_value);

    FilterProxyModel* roomsModel() const;
    // A null proxy is ignored. When the proxy set is destroyed, the store's own is used again and
    // roomsModelChanged is emitted.
    void setRoomsModel(FilterProxyModel* p_model);
    QString currentRoom() const;
    QStringList logos() const;
    // The chosen logo's file; empty when none is chosen, or when the image is larger than
    // maxLogoPixels (logoRefusal tells why).
    QUrl currentLogo();
    void setCurrentLogo(const QUrl& p_url);
    QString logoRefusal();

signals:
    void recordIntegrationTimeChanged(int p_value);
    void slowIntegrationTimeChanged(int p_value);
    void fastIntegrationTimeChanged(double p_value);
    // The limit signals carry the set value truncated toward zero.
    void adultMaxdBCChanged(int p_value);
    void adultMaxdBAChanged(int p_value);
    void childMaxdBCChanged(int p_value);
    void childMaxdBAChanged(int p_value);
    void adultModeEnabledChanged(bool p_value);
    void inputDeviceIdChanged(const QString& p_value);
    void inputDeviceSampleRateChanged(int p_value);
    void inputDeviceSampleSizeChanged(int p_value);
    void runAtStartupChanged(bool p_value);
    void displayMeasurementWidgetChanged(bool p_value);
    void runMaximizedChanged(bool p_value);
    void displayOrigLALCeqChanged(bool p_value);
    void compatModeEnabledChanged(bool p_value);
    void remoteModeEnabledChanged(bool p_value);
    // True for a non-zero port.
    void remoteModePortChanged(bool p_value);
    // Carries a proxy row, -1 when the selected room is not shown. Also notifies currentRoom.
    void roomIndexChanged(int p_row);
    void establishmentChanged(const QString& p_value);
    void addressChanged(const QString& p_value);
    void addAddressChanged(const QString& p_value);
    void postalCodeChanged(const QString& p_value);
    void cityChanged(const QString& p_value);
    void countryChanged(const QString& p_value);
    void logoIndexChanged(int p_value);
    void silenceUpdateChanged(bool p_value);
    void invertDBValuesChanged(bool p_value);
    void continuousModeTriggerValueChanged(int p_value);
    void continuousModeTriggerTimeChanged(int p_value);
    void recordModeEnabledChanged();
    void recordTimerEnableChanged();
    void recordTimerStartTimeChanged();
    void recordTimerEndTimeChanged();

    void roomsModelChanged();
    void logosChanged(const QStringList& p_logos);
    void currentLogoChanged();

    // A message for the user.
    void error(const QString& p_message);

private:
    ApplicationSettings();
    Q_DISABLE_COPY(ApplicationSettings)

    void writeDefaultSettings();
    // What a change of each key made in the file while the program runs announces.
    QVector<SettingsFileChanges::Setting> fileChangeAnnouncements();
    QVariant read(const char* p_key) const;
    void write(const char* p_key, const QVariant& p_value);
    bool contains(const char* p_key) const;
    // A stored limit, p_default when the key holds something else than a finite number, 0 when absent.
    double readLimit(const char* p_key, double p_default) const;
    QString logosFolder() const;
    // Sets the logo index to 0 when it is not 0 already, signalling only then.
    void resetLogoIndex();

    // The proxy that the room operations go through: the one set through the property while it
    // exists (QML may set one, and delete it later), else the store's own.
    FilterProxyModel* roomsProxy() const;

    std::unique_ptr<CheckedSettingsFile> m_file;
    // Takes and announces what a hand edit changed in the file.
    SettingsFileChanges* m_fileChanges = nullptr; // child of the store
    FilterProxyModel* m_ownRoomsProxy = nullptr;  // child of the store
    QPointer<FilterProxyModel> m_roomsProxy;
    QMetaObject::Connection m_roomsProxyGone;
    std::unique_ptr<RoomModel> m_rooms;
    QList<QUrl> m_logos;
    // The names the interface shows, one per entry of m_logos.
    QStringList m_logoNames;
    // Why that logo is not shown, for the user; empty when it is shown.
    QString refusalOf(const QUrl& p_logo);
    // The last logo refused, logged once.
    QString m_refusedLogo;
    std::unique_ptr<Autostart> m_autostart;
};
