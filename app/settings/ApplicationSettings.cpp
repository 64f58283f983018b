#include "settings/ApplicationSettings.h"

#include "autostart/Autostart.h"
#include "inifile/CheckedSettingsFile.h"
#include "logging/MainAppCategory.h"
#include "settings/RoomModel.h"
#include "storage/RegularFile.h"

#include <QFileInfo>
#include <QImageReader>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
namespace Key {
constexpr char recordIntegrationTime[] = "General/RecordIntegrationTime";
constexpr char slowIntegrationTime[] = "General/SlowIntegrationTime";
constexpr char fastIntegrationTime[] = "General/FastIntegrationTime";
constexpr char adultMaxdBC[] = "General/Adult/MaxdBC";
constexpr char adultMaxdBA[] = "General/Adult/MaxdBA";
constexpr char childMaxdBC[] = "General/Child/MaxdBC";
constexpr char childMaxdBA[] = "General/Child/MaxdBA";
constexpr char adultModeEnabled[] = "General/AdultModeEnabled";
constexpr char inputDeviceId[] = "General/InputDeviceId";
constexpr char inputDeviceSampleRate[] = "General/InputDeviceSampleRate";
constexpr char inputDeviceSampleSize[] = "General/InputDeviceSampleSize";
constexpr char runAtStartup[] = "General/RunAtStartup";
constexpr char displayMeasurementWidget[] = "General/DisplayMeasurementWidget";
constexpr char runMaximized[] = "General/RunMaximized";
constexpr char displayOriginalLACeq[] = "General/DisplayOriginalLACeq";
constexpr char compatModeEnabled[] = "General/CompatModeEnabled";
constexpr char remoteModeEnabled[] = "General/RemoteModeEnabled";
constexpr char remoteModePort[] = "General/RemoteModePort";
constexpr char rooms[] = "General/Rooms";
constexpr char roomIndex[] = "General/RoomIndex";
constexpr char establishment[] = "General/Establishment";
constexpr char address[] = "General/Establishment/Address";
constexpr char additionalAddress[] = "General/Establishment/AdditionalAddress";
constexpr char postalCode[] = "General/Establishment/PostalCode";
constexpr char city[] = "General/Establishment/City";
constexpr char country[] = "General/Establishment/Country";
constexpr char logoIndex[] = "General/Establishment/LogoIndex";
constexpr char silenceUpdate[] = "General/SilenceUpdate";
constexpr char invertDBValues[] = "General/InvertDBValues";
constexpr char triggerValue[] = "ContinuousMode/TriggerValue";
constexpr char triggerTime[] = "ContinuousMode/TriggerTime";
constexpr char concertModeEnabled[] = "ConcertMode/Enabled";
constexpr char timerEnabled[] = "ConcertMode/TimerEnabled";
constexpr char timerStartTime[] = "ConcertMode/TimerStartTime";
constexpr char timerEndTime[] = "ConcertMode/TimerEndTime";
} // namespace Key

// The limits a new installation starts with; a stored limit that is no number reads as these.
namespace Default {
constexpr double adultMaxdBC = 118.0;
constexpr double adultMaxdBA = 102.0;
constexpr double childMaxdBC = 104.0;
constexpr double childMaxdBA = 94.0;
} // namespace Default

ApplicationSettings* s_instance = nullptr;

// A double truncated toward zero, as the limit signals carry it. Values that no int holds
// (not a number, out of range) saturate instead of being undefined.
int truncatedToInt(double p_value)
{
    if (std::isnan(p_value))
        return 0;
    if (p_value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (p_value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(p_value);
}

// The replacement of one character of the accent table, or a null string when it has none.
QString accentReplacement(char16_t p_char)
{
    switch (p_char) {
    case u'Š':
        return QStringLiteral("S");
    case u'Œ':
        return QStringLiteral("OE");
    case u'Ž':
        return QStringLiteral("Z");
    case u'š':
        return QStringLiteral("s");
    case u'œ':
        return QStringLiteral("oe");
    case u'ž':
        return QStringLiteral("z");
    case u'Ÿ':
    case u'¥':
    case u'Ý':
        return QStringLiteral("Y");
    case u'µ':
        return QStringLiteral("u");
    case u'À':
    case u'Á':
    case u'Â':
    case u'Ã':
    case u'Ä':
    case u'Å':
        return QStringLiteral("A");
    case u'Æ':
        return QStringLiteral("AE");
    case u'Ç':
        return QStringLiteral("C");
    case u'È':
    case u'É':
    case u'Ê':
    case u'Ë':
        return QStringLiteral("E");
    case u'Ì':
    case u'Í':
    case u'Î':
    case u'Ï':
        return QStringLiteral("I");
    case u'Ð':
        return QStringLiteral("D");
    case u'Ñ':
        return QStringLiteral("N");
    case u'Ò':
    case u'Ó':
    case u'Ô':
    case u'Õ':
    case u'Ö':
    case u'Ø':
        return QStringLiteral("O");
    case u'Ù':
    case u'Ú':
    case u'Û':
    case u'Ü':
        return QStringLiteral("U");
    case u'ß':
        return QStringLiteral("s");
    case u'à':
    case u'á':
    case u'â':
    case u'ã':
    case u'ä':
    case u'å':
        return QStringLiteral("a");
    case u'æ':
        return QStringLiteral("ae");
    case u'ç':
        return QStringLiteral("c");
    case u'è':
    case u'é':
    case u'ê':
    case u'ë':
        return QStringLiteral("e");
    case u'ì':
    case u'í':
    case u'î':
    case u'ï':
        return QStringLiteral("i");
    case u'ð':
    case u'ò':
    case u'ó':
    case u'ô':
    case u'õ':
    case u'ö':
    case u'ø':
        return QStringLiteral("o");
    case u'ñ':
        return QStringLiteral("n");
    case u'ù':
    case u'ú':
    case u'û':
    case u'ü':
        return QStringLiteral("u");
    case u'ý':
    case u'ÿ':
        return QStringLiteral("y");
    default:
        return QString();
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle

ApplicationSettings* ApplicationSettings::instance()
{
    if (!s_instance) {
        s_instance = new ApplicationSettings;
        // Registered after construction, so that the store is destroyed (and its file saved)
        // before the Qt globals that the settings handle uses.
        static const bool registered = (std::atexit(&ApplicationSettings::destroyInstance), true);
        Q_UNUSED(registered)
    }
    return s_instance;
}

void ApplicationSettings::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

ApplicationSettings::ApplicationSettings() : QObject(nullptr)
{
    QString folder = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation).value(0);
    // Before any QML engine exists.
    qputenv("QML_DISABLE_DISTANCEFIELD", "1");
    folder += QLatin1String("/VELMIRA");
    QDir().mkpath(folder);
    const QString file = folder + QLatin1String("/VELMIRA.ini");
    // A damaged value would end the process inside QSettings: the check drops it first, now and
    // whenever the file changed on disk before a save.
    m_file = std::make_unique<CheckedSettingsFile>(file);
    connect(m_file.get(), &CheckedSettingsFile::saveFailed, this, [this, file]() {
        emit error(tr("The settings cannot be saved in the file \"%1\". They stay in force while the "
                      "program runs; saving is tried again every minute.")
                       .arg(QDir::toNativeSeparators(file)));
    });
    if (m_file->inMemory()) {
        // Still damaged: this run keeps its settings in memory and leaves the file alone.
        qCCritical(mainapp, "Settings file %s is damaged and cannot be repaired: settings are not kept",
                   qUtf8Printable(file));
    }
    m_autostart = Autostart::create(applicationName());

    m_rooms = std::make_unique<RoomModel>(read(Key::rooms).toStringList());
    m_ownRoomsProxy = new FilterProxyModel(this);
    m_ownRoomsProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_ownRoomsProxy->setSourceModel(m_rooms.get());
    m_ownRoomsProxy->setDynamicSortFilter(false);
    m_ownRoomsProxy->sort(0, Qt::AscendingOrder);

    writeDefaultSettings();
    if (!m_file->inMemory())
        m_fileChanges = new SettingsFileChanges(m_file.get(), fileChangeAnnouncements(), this);
}

QVector<SettingsFileChanges::Setting> ApplicationSettings::fileChangeAnnouncements()
{
    // Not here: RunAtStartup, which only mirrors the log-on entry, the one that counts.
    return {
        {Key::recordIntegrationTime, [this] { emit recordIntegrationTimeChanged(recordIntegrationTime()); }},
        {Key::slowIntegrationTime, [this] { emit slowIntegrationTimeChanged(slowIntegrationTime()); }},
        {Key::fastIntegrationTime,
         [this] { emit fastIntegrationTimeChanged(read(Key::fastIntegrationTime).toDouble()); }},
        {Key::adultMaxdBC, [this] { emit adultMaxdBCChanged(truncatedToInt(adultMaxdBC())); }},
        {Key::adultMaxdBA, [this] { emit adultMaxdBAChanged(truncatedToInt(adultMaxdBA())); }},
        {Key::childMaxdBC, [this] { emit childMaxdBCChanged(truncatedToInt(childMaxdBC())); }},
        {Key::childMaxdBA, [this] { emit childMaxdBAChanged(truncatedToInt(childMaxdBA())); }},
        {Key::adultModeEnabled, [this] { emit adultModeEnabledChanged(adultModeEnabled()); }},
        {Key::inputDeviceId, [this] { emit inputDeviceIdChanged(inputDeviceId()); }},
        {Key::inputDeviceSampleRate, [this] { emit inputDeviceSampleRateChanged(inputDeviceSampleRate()); }},
        {Key::inputDeviceSampleSize, [this] { emit inputDeviceSampleSizeChanged(inputDeviceSampleSize()); }},
        {Key::displayMeasurementWidget,
         [this] { emit displayMeasurementWidgetChanged(displayMeasurementWidget()); }},
        {Key::runMaximized, [this] { emit runMaximizedChanged(runMaximized()); }},
        {Key::displayOriginalLACeq, [this] { emit displayOrigLALCeqChanged(displayOrigLALCeq()); }},
        {Key::compatModeEnabled, [this] { emit compatModeEnabledChanged(compatModeEnabled()); }},
        {Key::remoteModeEnabled, [this] { emit remoteModeEnabledChanged(remoteModeEnabled()); }},
        {Key::remoteModePort, [this] { emit remoteModePortChanged(remoteModePort() != 0); }},
        // A running record and its calibration belong to the room in force: kept.
        {Key::rooms, nullptr},
        {Key::roomIndex, nullptr},
        {Key::establishment, [this] { emit establishmentChanged(establishment()); }},
        {Key::address, [this] { emit addressChanged(address()); }},
        {Key::additionalAddress, [this] { emit addAddressChanged(addAddress()); }},
        {Key::postalCode, [this] { emit postalCodeChanged(postalCode()); }},
        {Key::city, [this] { emit cityChanged(city()); }},
        {Key::country, [this] { emit countryChanged(country()); }},
        {Key::logoIndex,
         [this] {
             emit currentLogoChanged();
             emit logoIndexChanged(logoIndex());
         }},
        {Key::silenceUpdate, [this] { emit silenceUpdateChanged(silenceUpdate()); }},
        {Key::invertDBValues, [this] { emit invertDBValuesChanged(invertDBValues()); }},
        {Key::triggerValue, [this] { emit continuousModeTriggerValueChanged(continuousModeTriggerValue()); }},
        {Key::triggerTime, [this] { emit continuousModeTriggerTimeChanged(continuousModeTriggerTime()); }},
        {Key::concertModeEnabled, [this] { emit recordModeEnabledChanged(); }},
        {Key::timerEnabled, [this] { emit recordTimerEnableChanged(); }},
        {Key::timerStartTime, [this] { emit recordTimerStartTimeChanged(); }},
        {Key::timerEndTime, [this] { emit recordTimerEndTimeChanged(); }},
    };
}

ApplicationSettings::~ApplicationSettings()
{
    // The proxies (the own one is a child, deleted after this body) must not outlive their source.
    disconnect(m_roomsProxyGone);
    for (FilterProxyModel* proxy : {m_ownRoomsProxy, m_roomsProxy.data()}) {
        if (proxy && proxy->sourceModel() == m_rooms.get())
            proxy->setSourceModel(nullptr);
    }
}

void ApplicationSettings::writeDefaultSettings()
{
    if (!contains(Key::recordIntegrationTime))
        setRecordIntegrationTime(60);
    // Always back to one second at start: a longer fast window is for one session only.
    setFastIntegrationTime(1.0);
    if (!contains(Key::slowIntegrationTime))
        setSlowIntegrationTime(900);
    if (!contains(Key::adultMaxdBC))
        setAdultMaxdBC(Default::adultMaxdBC);
    if (!contains(Key::adultMaxdBA))
        setAdultMaxdBA(Default::adultMaxdBA);
    if (!contains(Key::childMaxdBC))
        setChildMaxdBC(Default::childMaxdBC);
    if (!contains(Key::childMaxdBA))
        setChildMaxdBA(Default::childMaxdBA);
    if (!contains(Key::adultModeEnabled))
        setAdultModeEnabled(true);
    if (!contains(Key::runAtStartup))
        setRunAtStartup(true);
    if (!contains(Key::displayMeasurementWidget))
        setDisplayMeasurementWidget(true);
    if (!contains(Key::runMaximized))
        setRunMaximized(false);
    if (!contains(Key::displayOriginalLACeq))
        setDisplayOrigLALCeq(false);
    if (!contains(Key::compatModeEnabled))
        setCompatModeEnabled(false);
    if (!contains(Key::remoteModeEnabled))
        setRemoteModeEnabled(false);
    if (!contains(Key::remoteModePort))
        setRemoteModePort(8080);
    if (!contains(Key::roomIndex))
        write(Key::roomIndex, -1);
    if (!contains(Key::logoIndex))
        setLogoIndex(-1);
    if (!contains(Key::triggerValue))
        setContinuousModeTriggerValue(75);
    if (!contains(Key::triggerTime))
        setContinuousModeTriggerTime(5);
    if (!contains(Key::concertModeEnabled))
        setRecordModeEnabled(true);
    if (!contains(Key::timerEnabled))
        setRecordTimerEnabled(false);
    if (!contains(Key::timerStartTime))
        setRecordTimerStartTime(QStringLiteral("00:00"));
    if (!contains(Key::timerEndTime))
        setRecordTimerEndTime(QStringLiteral("00:00"));
}

QString ApplicationSettings::applicationName()
{
    return QStringLiteral("VELMIRA");
}

QSettings* ApplicationSettings::settings() const
{
    return m_file->settings();
}

void ApplicationSettings::sync()
{
    m_file->sync();
}

QVariant ApplicationSettings::read(const char* p_key) const
{
    return settings()->value(QLatin1String(p_key));
}

void ApplicationSettings::write(const char* p_key, const QVariant& p_value)
{
    settings()->setValue(QLatin1String(p_key), p_value);
}

bool ApplicationSettings::contains(const char* p_key) const
{
    return settings()->contains(QLatin1String(p_key));
}

double ApplicationSettings::readLimit(const char* p_key, double p_default) const
{
    // A limit edited by hand into a text ("abc", "102,5") would read as 0 dB, and every second
    // would be an overrun; infinity would hide every overrun. Such a value reads as the limit's
    // default. The file is left as it is: the Settings page stores the value it shows. An absent
    // key reads as 0, as every absent number does (it is written again at the next start).
    const QVariant stored = read(p_key);
    if (!stored.isValid())
        return 0.0;
    bool isNumber = false;
    const double value = stored.toDouble(&isNumber);
    return isNumber && std::isfinite(value) ? value : p_default;
}

double ApplicationSettings::currentMaxdBA() const
{
    return adultModeEnabled() ? adultMaxdBA() : childMaxdBA();
}

double ApplicationSettings::currentMaxdBC() const
{
    return adultModeEnabled() ? adultMaxdBC() : childMaxdBC();
}

// ---------------------------------------------------------------------------------------------
// Constant colours

QColor ApplicationSettings::idleColor() const
{
    return QColor(QStringLiteral("#ffffff"));
}

QColor ApplicationSettings::lowLevelColor() const
{
    return QColor(QStringLiteral("#3DFF33"));
}

QColor ApplicationSettings::middleLevelColor() const
{
    return QColor(QStringLiteral("#FFC000"));
}

QColor ApplicationSettings::highLevelColor() const
{
    return QColor(QStringLiteral("#FF0000"));
}

QColor ApplicationSettings::settingChangeWarningColor() const
{
    return QColor(QStringLiteral("#ffeb0000"));
}

QColor ApplicationSettings::buttonColor() const
{
    return QColor(QStringLiteral("lightblue"));
}

// ---------------------------------------------------------------------------------------------
// Properties with a key of their own

int ApplicationSettings::recordIntegrationTime() const
{
    return read(Key::recordIntegrationTime).toInt();
}

void ApplicationSettings::setRecordIntegrationTime(int p_value)
{
    write(Key::recordIntegrationTime, p_value);
    emit recordIntegrationTimeChanged(p_value);
}

int ApplicationSettings::slowIntegrationTime() const
{
    return read(Key::slowIntegrationTime).toInt();
}

void ApplicationSettings::setSlowIntegrationTime(int p_value)
{
    write(Key::slowIntegrationTime, p_value);
    emit slowIntegrationTimeChanged(p_value);
}

int ApplicationSettings::fastIntegrationTime() const
{
    // Stored as a double; read back from the file it is a text such as "1" or "2.5".
    return truncatedToInt(read(Key::fastIntegrationTime).toDouble());
}

void ApplicationSettings::setFastIntegrationTime(double p_value)
{
    write(Key::fastIntegrationTime, p_value);
    emit fastIntegrationTimeChanged(p_value);
}

double ApplicationSettings::adultMaxdBC() const
{
    return readLimit(Key::adultMaxdBC, Default::adultMaxdBC);
}

void ApplicationSettings::setAdultMaxdBC(double p_value)
{
    write(Key::adultMaxdBC, p_value);
    emit adultMaxdBCChanged(truncatedToInt(p_value));
}

double ApplicationSettings::adultMaxdBA() const
{
    return readLimit(Key::adultMaxdBA, Default::adultMaxdBA);
}

void ApplicationSettings::setAdultMaxdBA(double p_value)
{
    write(Key::adultMaxdBA, p_value);
    emit adultMaxdBAChanged(truncatedToInt(p_value));
}

double ApplicationSettings::childMaxdBC() const
{
    return readLimit(Key::childMaxdBC, Default::childMaxdBC);
}

void ApplicationSettings::setChildMaxdBC(double p_value)
{
    write(Key::childMaxdBC, p_value);
    emit childMaxdBCChanged(truncatedToInt(p_value));
}

double ApplicationSettings::childMaxdBA() const
{
    return readLimit(Key::childMaxdBA, Default::childMaxdBA);
}

void ApplicationSettings::setChildMaxdBA(double p_value)
{
    write(Key::childMaxdBA, p_value);
    emit childMaxdBAChanged(truncatedToInt(p_value));
}

bool ApplicationSettings::adultModeEnabled() const
{
    return read(Key::adultModeEnabled).toBool();
}

void ApplicationSettings::setAdultModeEnabled(bool p_value)
{
    write(Key::adultModeEnabled, p_value);
    emit adultModeEnabledChanged(p_value);
}

QString ApplicationSettings::inputDeviceId() const
{
    return contains(Key::inputDeviceId) ? read(Key::inputDeviceId).toString() : QString();
}

void ApplicationSettings::setInputDeviceId(const QString& p_value)
{
    write(Key::inputDeviceId, p_value);
    emit inputDeviceIdChanged(p_value);
}

int ApplicationSettings::inputDeviceSampleRate() const
{
    return contains(Key::inputDeviceSampleRate) ? read(Key::inputDeviceSampleRate).toInt() : -1;
}

void ApplicationSettings::setInputDeviceSampleRate(int p_value)
{
    write(Key::inputDeviceSampleRate, p_value);
    emit inputDeviceSampleRateChanged(p_value);
}

int ApplicationSettings::inputDeviceSampleSize() const
{
    return contains(Key::inputDeviceSampleSize) ? read(Key::inputDeviceSampleSize).toInt() : -1;
}

void ApplicationSettings::setInputDeviceSampleSize(int p_value)
{
    write(Key::inputDeviceSampleSize, p_value);
    emit inputDeviceSampleSizeChanged(p_value);
}

bool ApplicationSettings::displayMeasurementWidget() const
{
    return read(Key::displayMeasurementWidget).toBool();
}

void ApplicationSettings::setDisplayMeasurementWidget(bool p_value)
{
    write(Key::displayMeasurementWidget, p_value);
    emit displayMeasurementWidgetChanged(p_value);
}

bool ApplicationSettings::runMaximized() const
{
    return read(Key::runMaximized).toBool();
}

void ApplicationSettings::setRunMaximized(bool p_value)
{
    write(Key::runMaximized, p_value);
    emit runMaximizedChanged(p_value);
}

bool ApplicationSettings::displayOrigLALCeq() const
{
    return read(Key::displayOriginalLACeq).toBool();
}

void ApplicationSettings::setDisplayOrigLALCeq(bool p_value)
{
    write(Key::displayOriginalLACeq, p_value);
    emit displayOrigLALCeqChanged(p_value);
}

bool ApplicationSettings::compatModeEnabled() const
{
    return read(Key::compatModeEnabled).toBool();
}

void ApplicationSettings::setCompatModeEnabled(bool p_value)
{
    write(Key::compatModeEnabled, p_value);
    emit compatModeEnabledChanged(p_value);
}

bool ApplicationSettings::remoteModeEnabled() const
{
    return read(Key::remoteModeEnabled).toBool();
}

void ApplicationSettings::setRemoteModeEnabled(bool p_value)
{
    write(Key::remoteModeEnabled, p_value);
    emit remoteModeEnabledChanged(p_value);
}

int ApplicationSettings::remoteModePort() const
{
    return read(Key::remoteModePort).toInt();
}

void ApplicationSettings::setRemoteModePort(int p_value)
{
    write(Key::remoteModePort, p_value);
    emit remoteModePortChanged(p_value != 0);
}

QString ApplicationSettings::establishment() const
{
    return read(Key::establishment).toString();
}

void ApplicationSettings::setEstablishment(const QString& p_value)
{
    // The venue's name goes into every calibration file and is matched against them: spaces at its
    // ends, which nobody sees, would make two names of one venue.
    const QString name = p_value.trimmed();
    write(Key::establishment, name);
    emit establishmentChanged(name);
}

QString ApplicationSettings::address() const
{
    return read(Key::address).toString();
}

void ApplicationSettings::setAddress(const QString& p_value)
{
    write(Key::address, p_value);
    emit addressChanged(p_value);
}

QString ApplicationSettings::addAddress() const
{
    return read(Key::additionalAddress).toString();
}

void ApplicationSettings::setAddAddress(const QString& p_value)
{
    write(Key::additionalAddress, p_value);
    emit addAddressChanged(p_value);
}

QString ApplicationSettings::postalCode() const
{
    return read(Key::postalCode).toString();
}

void ApplicationSettings::setPostalCode(const QString& p_value)
{
    write(Key::postalCode, p_value);
    emit postalCodeChanged(p_value);
}

QString ApplicationSettings::city() const
{
    return read(Key::city).toString();
}

void ApplicationSettings::setCity(const QString& p_value)
{
    write(Key::city, p_value);
    emit cityChanged(p_value);
}

QString ApplicationSettings::country() const
{
    return read(Key::country).toString();
}

void ApplicationSettings::setCountry(const QString& p_value)
{
    write(Key::country, p_value);
    emit countryChanged(p_value);
}

bool ApplicationSettings::silenceUpdate() const
{
    return read(Key::silenceUpdate).toBool();
}

void ApplicationSettings::setSilenceUpdate(bool p_value)
{
    write(Key::silenceUpdate, p_value);
    emit silenceUpdateChanged(p_value);
}

bool ApplicationSettings::invertDBValues() const
{
    return read(Key::invertDBValues).toBool();
}

void ApplicationSettings::setInvertDBValues(bool p_value)
{
    write(Key::invertDBValues, p_value);
    emit invertDBValuesChanged(p_value);
}

int ApplicationSettings::continuousModeTriggerValue() const
{
    return read(Key::triggerValue).toInt();
}

void ApplicationSettings::setContinuousModeTriggerValue(int p_value)
{
    write(Key::triggerValue, p_value);
    emit continuousModeTriggerValueChanged(p_value);
}

int ApplicationSettings::continuousModeTriggerTime() const
{
    return read(Key::triggerTime).toInt();
}

void ApplicationSettings::setContinuousModeTriggerTime(int p_value)
{
    write(Key::triggerTime, p_value);
    emit continuousModeTriggerTimeChanged(p_value);
}

bool ApplicationSettings::recordModeEnabled() const
{
    return read(Key::concertModeEnabled).toBool();
}

void ApplicationSettings::setRecordModeEnabled(bool p_value)
{
    write(Key::concertModeEnabled, p_value);
    emit recordModeEnabledChanged();
}

bool ApplicationSettings::recordTimerEnabled() const
{
    return read(Key::timerEnabled).toBool();
}

void ApplicationSettings::setRecordTimerEnabled(bool p_value)
{
    write(Key::timerEnabled, p_value);
    emit recordTimerEnableChanged();
}

QString ApplicationSettings::recordTimerStartTime() const
{
    return read(Key::timerStartTime).toString();
}

void ApplicationSettings::setRecordTimerStartTime(const QString& p_value)
{
    write(Key::timerStartTime, p_value);
    emit recordTimerStartTimeChanged();
}

QString ApplicationSettings::recordTimerEndTime() const
{
    return read(Key::timerEndTime).toString();
}

void ApplicationSettings::setRecordTimerEndTime(const QString& p_value)
{
    write(Key::timerEndTime, p_value);
    emit recordTimerEndTimeChanged();
}

// ---------------------------------------------------------------------------------------------
// Rooms

FilterProxyModel* ApplicationSettings::roomsProxy() const
{
    return m_roomsProxy ? m_roomsProxy.data() : m_ownRoomsProxy;
}

FilterProxyModel* ApplicationSettings::roomsModel() const
{
    return roomsProxy();
}

void ApplicationSettings::setRoomsModel(FilterProxyModel* p_model)
{
    // Every room operation goes through the proxy: without one there is nothing to work with.
    if (!p_model)
        return;
    disconnect(m_roomsProxyGone);
    m_roomsProxy = p_model;
    // Whoever reads the property must see the store's own proxy once this one is gone.
    m_roomsProxyGone = connect(p_model, &QObject::destroyed, this, &ApplicationSettings::roomsModelChanged);
    emit roomsModelChanged();
}

QString ApplicationSettings::removeAccents(const QString& p_text)
{
    QString result;
    result.reserve(p_text.size());
    for (const QChar c : p_text) {
        const QString replacement = accentReplacement(c.unicode());
        if (replacement.isNull())
            result += c;
        else
            result += replacement;
    }
    return result;
}

void ApplicationSettings::filterRooms(const QString& p_pattern)
{
    roomsProxy()->setFilterFixedString(p_pattern);
    roomsProxy()->sort(0, Qt::AscendingOrder);
}

void ApplicationSettings::addRoom(const QString& p_name)
{
    // Spaces at the ends of a name are not seen in the list: "Salle 1 " beside "Salle 1" would be
    // two rooms that look like one, each with calibrations of its own. Names stored so by older
    // versions are kept as they are (their calibration files carry them), and a new name that
    // differs from one of them only by those spaces is the same room.
    const QString typed = p_name.trimmed();
    const QString room = removeAccents(typed);
    if (room.isEmpty())
        return;
    QStringList rooms = read(Key::rooms).toStringList();
    const bool exists = std::any_of(rooms.cbegin(), rooms.cend(),
                                    [&room](const QString& p_room) { return p_room.trimmed() == room; });
    if (exists) {
        emit error(tr("Room or configuration ") + typed + tr(" already exists !"));
        return;
    }

    const int row = m_rooms->rowCount();
    m_rooms->insertRows(row, 1);
    m_rooms->setData(m_rooms->index(row), room);
    rooms.append(room);
    write(Key::rooms, rooms);

    // The row was filtered while still empty: filter it again by its name, then sort.
    roomsProxy()->refilter();
    roomsProxy()->sort(0, Qt::AscendingOrder);

    const int selected = roomIndex();
    if (selected >= 0)
        emit roomIndexChanged(selected);
    emit roomsModelChanged();
}

void ApplicationSettings::removeRoom(int p_row)
{
    const int sourceRow = roomsProxy()->mapToSource(roomsProxy()->index(p_row, 0)).row();
    if (!roomsProxy()->removeRows(p_row, 1))
        return;

    QStringList rooms = read(Key::rooms).toStringList();
    if (sourceRow >= 0 && sourceRow < rooms.size())
        rooms.removeAt(sourceRow);
    write(Key::rooms, rooms);

    setRoomIndex(p_row);
    emit roomsModelChanged();
}

int ApplicationSettings::roomIndex() const
{
    const int sourceRow = read(Key::roomIndex).toInt();
    if (sourceRow < 0 || sourceRow >= m_rooms->rowCount())
        return -1;
    const QModelIndex shown = roomsProxy()->mapFromSource(m_rooms->index(sourceRow));
    return shown.isValid() ? shown.row() : -1;
}

void ApplicationSettings::setRoomIndex(int p_row)
{
    if (p_row < 0) {
        write(Key::roomIndex, p_row);
        return;
    }
    const QModelIndex source = roomsProxy()->mapToSource(roomsProxy()->index(p_row, 0));
    write(Key::roomIndex, source.isValid() ? source.row() : -1);
    emit roomIndexChanged(source.isValid() ? p_row : -1);
}

QString ApplicationSettings::currentRoom() const
{
    const QStringList rooms = read(Key::rooms).toStringList();
    const int index = read(Key::roomIndex).toInt();
    return index >= 0 && index < rooms.size() ? rooms.at(index) : QString();
}

// ---------------------------------------------------------------------------------------------
// Desktop folder and logos

QDir ApplicationSettings::desktopDir()
{
    return QDir(QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0));
}

QString ApplicationSettings::logosFolder() const
{
    return desktopDir().absolutePath() + QLatin1Char('/') + applicationName() + QLatin1String("/logos");
}

void ApplicationSettings::refreshLogos()
{
    const QString folder = logosFolder();
    QDir().mkpath(folder);
    m_logos.clear();
    m_logoNames.clear();
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    m_logos.reserve(files.size());
    m_logoNames.reserve(files.size());
    for (const QFileInfo& file : files) {
        m_logos.append(QUrl::fromLocalFile(file.absoluteFilePath()));
        m_logoNames.append(file.baseName());
    }

    // Read the key itself: logoIndex() would scan again when the folder is empty.
    if (read(Key::logoIndex).toInt() >= m_logos.size())
        resetLogoIndex();
    emit logosChanged(m_logoNames);
}

QStringList ApplicationSettings::logos() const
{
    // Made once per scan: QML reads the property again for each entry it takes from the list, so
    // names made at each read cost the square of their number (5000 files held the window 20 s).
    return m_logoNames;
}

int ApplicationSettings::logoIndex()
{
    if (m_logos.isEmpty())
        refreshLogos();
    // Read after the scan, which may have reset it.
    const int index = read(Key::logoIndex).toInt();
    if (index >= m_logos.size()) {
        resetLogoIndex();
        return 0;
    }
    return index;
}

void ApplicationSettings::resetLogoIndex()
{
    // Views read the index again when it is signalled: a signal that changes nothing would make
    // every read signal again (an empty folder is scanned at each read), and a view loop on it.
    if (read(Key::logoIndex).toInt() != 0)
        setLogoIndex(0);
}

void ApplicationSettings::setLogoIndex(int p_value)
{
    write(Key::logoIndex, p_value);
    if (p_value >= 0)
        emit currentLogoChanged();
    emit logoIndexChanged(p_value);
}

namespace {

// The size an image file announces in its header, read without decoding it; invalid when the file
// is no image (or no regular file: a FIFO dropped in the folder would hold the window).
QSize announcedImageSize(const QString& p_path)
{
    QFile file;
    if (!RegularFile::openForReading(file, p_path))
        return QSize();
    QImageReader reader(&file);
    return reader.size();
}

} // namespace

QUrl ApplicationSettings::currentLogo()
{
    const int index = logoIndex();
    const QUrl logo = index < 0 ? QUrl() : m_logos.value(index);
    return refusalOf(logo).isEmpty() ? logo : QUrl();
}

QString ApplicationSettings::logoRefusal()
{
    // The index as stored, without the scan that logoIndex() makes of an empty folder at each
    // read: with an empty list there is nothing to refuse.
    const int index = read(Key::logoIndex).toInt();
    return index < 0 ? QString() : refusalOf(m_logos.value(index));
}

QString ApplicationSettings::refusalOf(const QUrl& p_logo)
{
    if (p_logo.isEmpty())
        return QString();
    const QString path = p_logo.toLocalFile();
    const QSize size = announcedImageSize(path);
    if (!size.isValid() || qint64(size.width()) * size.height() <= maxLogoPixels)
        return QString();
    if (m_refusedLogo != path) {
        m_refusedLogo = path;
        qCWarning(mainapp, "Logo refused, %dx%d pixels, more than %lld : %s", size.width(), size.height(),
                  static_cast<long long>(maxLogoPixels), qUtf8Printable(path));
    }
    return tr("The logo \"%1\" is not shown: at %2 x %3 pixels it is larger than a logo may be (%4 "
              "megapixels). Save it smaller, for example 1000 pixels wide, and choose it again.")
        .arg(QFileInfo(path).fileName())
        .arg(size.width())
        .arg(size.height())
        .arg(maxLogoPixels / (1000 * 1000));
}

void ApplicationSettings::setCurrentLogo(const QUrl& p_url)
{
    // The logo follows logoIndex; a write only asks the views to read it again.
    Q_UNUSED(p_url)
    emit currentLogoChanged();
}

// ---------------------------------------------------------------------------------------------
// Start at log-on

bool ApplicationSettings::runAtStartup()
{
    const bool enabled = m_autostart->isEnabled();
    write(Key::runAtStartup, enabled);
    return enabled;
}

void ApplicationSettings::setRunAtStartup(bool p_value)
{
    // The outcome is not checked here: the next runAtStartup() reports the real state.
    const bool enabled = m_autostart->isEnabled();
    if (p_value && !enabled)
        m_autostart->enable(Autostart::runningExecutable());
    else if (!p_value && enabled)
        m_autostart->disable();
    write(Key::runAtStartup, p_value);
    emit runAtStartupChanged(p_value);
}
