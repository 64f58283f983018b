#include "update/UpdateMgr.h"

#include "BuildSettings.h"
#include "logging/MainAppCategory.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QLocale>
#include <QVector>
#include <QXmlStreamWriter>
#include <initializer_list>

namespace {

UpdateMgr* s_instance = nullptr;
QString s_toolFolderOverride;

// The name under which the maintenance tool lists this program's own component.
constexpr char productComponent[] = "VELMIRA";
constexpr int delayedCheckMs = 5000;
constexpr int recheckIntervalMs = 3600000;

// The installer puts the maintenance tool, the updater and the tool's "network.xml" one folder
// above the program's folder.
QString toolFolder()
{
    if (!s_toolFolderOverride.isEmpty())
        return s_toolFolderOverride;
    return QCoreApplication::applicationDirPath() + QLatin1String("/..");
}

QString maintenanceToolPath()
{
    return toolFolder() + QLatin1String("/maintenancetool");
}

// QProcess hands the path over as one argument, so a folder with blanks needs no quoting.
QString updaterPath()
{
    return toolFolder() + QLatin1String("/updater");
}

QString networkFilePath()
{
    return toolFolder() + QLatin1String("/network.xml");
}

struct AvailableUpdate
{
    QString name;
    QString version;
    qint64 size = 0;
};

// The updates listed by the maintenance tool: the element children of the first "updates"
// element. Empty when the reply is not well-formed XML or lists nothing.
QVector<AvailableUpdate> parseReply(const QByteArray& p_reply)
{
    QVector<AvailableUpdate> updates;
    QDomDocument document;
    if (!document.setContent(p_reply))
        return updates;
    const QDomNodeList lists = document.elementsByTagName(QStringLiteral("updates"));
    if (lists.isEmpty())
        return updates;
    // Only element children are updates; a comment or stray text among them is skipped.
    for (QDomElement item = lists.at(0).firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
        AvailableUpdate update;
        update.name = item.attribute(QStringLiteral("name"));
        update.version = item.attribute(QStringLiteral("version"));
        update.size = item.attribute(QStringLiteral("size")).toLongLong(nullptr, 10);
        updates.append(update);
    }
    return updates;
}

QString updateLine(const AvailableUpdate& p_update)
{
    return QLatin1String("   - ") + p_update.name + QLatin1String(" : ") + p_update.version +
           QLatin1String(" ( ") + QLocale().formattedDataSize(p_update.size, 2, QLocale::DataSizeIecFormat) +
           QLatin1String(" )\n");
}

void writeEmptyElements(QXmlStreamWriter& p_writer, std::initializer_list<const char*> p_names)
{
    // An empty text makes the writer close the start tag, so the element reads <X></X>.
    for (const char* name : p_names)
        p_writer.writeTextElement(QLatin1String(name), QString());
}

// The repository list that the maintenance tool reads: per address, an empty proxy type, empty
// FTP and HTTP proxies, and the enabled repository.
void writeNetworkDocument(QIODevice* p_device, const QStringList& p_repositories)
{
    QXmlStreamWriter writer(p_device);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("Network"));
    writer.writeStartElement(QStringLiteral("Repositories"));
    for (const QString& address : p_repositories) {
        writeEmptyElements(writer, {"ProxyType"});
        for (const char* proxy : {"Ftp", "Http"}) {
            writer.writeStartElement(QLatin1String(proxy));
            writeEmptyElements(writer, {"Host", "Port", "Username", "Password"});
            writer.writeEndElement();
        }
        writer.writeStartElement(QStringLiteral("Repository"));
        writer.writeTextElement(QStringLiteral("Host"), address);
        writeEmptyElements(writer, {"Username", "Password"});
        writer.writeTextElement(QStringLiteral("Enabled"), QStringLiteral("1"));
        writer.writeEndElement();
    }
    writer.writeEndElement(); // Repositories
    writer.writeEndElement(); // Network
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle

UpdateMgr* UpdateMgr::instance()
{
    if (!s_instance) {
        s_instance = new UpdateMgr;
        // Gone with the application object, while the event dispatcher that its timer and
        // process use still exists.
        static const bool registered = (qAddPostRoutine(&UpdateMgr::destroyInstance), true);
        Q_UNUSED(registered)
    }
    return s_instance;
}

void UpdateMgr::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void UpdateMgr::setToolFolderForTesting(const QString& p_folder)
{
    s_toolFolderOverride = p_folder;
}

UpdateMgr::UpdateMgr() : QObject(nullptr), m_checkTimer(this)
{
    m_checkTimer.setObjectName(QStringLiteral("checkTimer"));

    m_checkProcess = std::make_unique<QProcess>();
    m_checkProcess->setProgram(maintenanceToolPath());
    m_checkProcess->setArguments({QStringLiteral("--checkupdates")});
    connect(m_checkProcess.get(), &QProcess::readyReadStandardError, this, &UpdateMgr::onCheckError);
    connect(m_checkProcess.get(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &UpdateMgr::onCheckFinished);
    qCInfo(mainapp, "%s %s", qPrintable(m_checkProcess->program()),
           qPrintable(m_checkProcess->arguments().join(QLatin1Char(' '))));

    // Owned by the manager, so that QML never takes it over.
    m_ownRepoModel = new ServerSettingsRepoModel(this);
    m_ownRepoModel->addServer(QString::fromUtf8(BuildSettings::updateHostA));
    m_ownRepoModel->addServer(QString::fromUtf8(BuildSettings::updateHostB));

    connect(&m_checkTimer, &QTimer::timeout, this, &UpdateMgr::onCheckTimeout);
}

UpdateMgr::~UpdateMgr()
{
    // A check still running ends here without reaching this half-destroyed manager.
    m_checkProcess->disconnect(this);
    if (m_checkProcess->state() != QProcess::NotRunning) {
        m_checkProcess->kill();
        m_checkProcess->waitForFinished();
    }
}

// ---------------------------------------------------------------------------------------------
// Properties

ServerSettingsRepoModel* UpdateMgr::updateRepoModel() const
{
    return m_repoModel ? m_repoModel.data() : m_ownRepoModel;
}

void UpdateMgr::setUpdateRepositories(ServerSettingsRepoModel* p_model)
{
    if (!p_model)
        return;
    disconnect(m_repoModelGone);
    m_repoModel = p_model;
    // Whoever reads the property must see the fall-back model once this one is gone.
    m_repoModelGone = connect(p_model, &QObject::destroyed, this, &UpdateMgr::updateRepositoriesChanged);
    emit updateRepositoriesChanged();
}

bool UpdateMgr::updateEnabled() const
{
    return m_updateEnabled;
}

void UpdateMgr::setUpdateEnabled(bool p_enabled)
{
    m_updateEnabled = p_enabled;
    emit updateEnabledChanged(p_enabled);
}

bool UpdateMgr::updateAvailable() const
{
    return m_updateAvailable;
}

void UpdateMgr::setUpdateAvailable(bool p_available)
{
    m_updateAvailable = p_available;
    emit updateAvailableChanged(p_available);
}

QString UpdateMgr::updateVersion() const
{
    return m_updateVersion;
}

void UpdateMgr::setUpdateVersion(const QString& p_version)
{
    m_updateVersion = p_version;
    emit updateVersionChanged(p_version);
}

QString UpdateMgr::updateMessage() const
{
    return m_updateMessage;
}

void UpdateMgr::setUpdateMessage(const QString& p_message)
{
    m_updateMessage = p_message;
    emit updateMessageChanged(p_message);
}

// ---------------------------------------------------------------------------------------------
// Checking

void UpdateMgr::updateRepositories()
{
    const QStringList repositories = updateRepoModel()->repositories();
    QFile file(networkFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    writeNetworkDocument(&file, repositories);
}

void UpdateMgr::checkUpdates(bool p_delayed)
{
    if (!m_updateEnabled)
        return;
    m_checkTimer.setSingleShot(p_delayed);
    if (p_delayed) {
        // A second request before the shot starts the full delay again.
        m_checkTimer.start(delayedCheckMs);
        return;
    }
    runCheck();
}

void UpdateMgr::checkUpdates()
{
    checkUpdates(false);
}

void UpdateMgr::onCheckTimeout()
{
    if (!m_updateEnabled)
        return;
    m_checkTimer.setSingleShot(false);
    runCheck();
}

void UpdateMgr::runCheck()
{
    updateRepositories();
    m_checkProcess->start(QIODevice::ReadWrite);
    qCDebug(mainapp, "Checking for updates...");
}

void UpdateMgr::onCheckFinished()
{
    applyReply(m_checkProcess->readAllStandardOutput());
    // Sets the hourly interval for a repeated check. Only a delayed request starts the timer and
    // its single shot has stopped it by now, so no further check follows by itself; a delayed
    // request made while this check ran now waits the hour instead.
    m_checkTimer.setInterval(recheckIntervalMs);
}

void UpdateMgr::applyReply(const QByteArray& p_reply)
{
    const QVector<AvailableUpdate> updates = parseReply(p_reply);
    if (updates.isEmpty())
        return;

    QString message = tr("Update(s) available : \n\n");
    bool updaterStarted = false;
    for (const AvailableUpdate& update : updates) {
        message += updateLine(update);
        if (update.name != QLatin1String(productComponent)) {
            // Another component (a runtime, a driver...) is installed without asking. One updater
            // installs every update, so it is started once per reply.
            if (!updaterStarted && m_updateEnabled)
                updaterStarted = launchUpdater();
        } else {
            setUpdateVersion(update.version);
        }
    }
    setUpdateMessage(message);
    setUpdateAvailable(true);
}

void UpdateMgr::onCheckError()
{
    const QByteArray output = m_checkProcess->readAllStandardError();
    // The text ends at the first NUL, as "%s" reads it.
    qCCritical(mainapp, "Update process error : %s", output.constData());
}

// ---------------------------------------------------------------------------------------------
// Updating

void UpdateMgr::startUpdate()
{
    if (!m_updateEnabled)
        return;
    launchUpdater();
}

bool UpdateMgr::launchUpdater()
{
    auto* updater = new QProcess(this);
    updater->setProgram(updaterPath());
    updater->setArguments({QStringLiteral("--copy"), QStringLiteral("--silentUpdate"),
                           QStringLiteral("--verbose"), QStringLiteral("--addRepository"),
                           updateRepoModel()->repositories().join(QLatin1Char(','))});
    qCInfo(mainapp, "Starting updater from %s with arguments %s", qPrintable(updater->program()),
           qPrintable(updater->arguments().join(QLatin1Char(' '))));
    if (!updater->startDetached())
        return false;
    qCInfo(mainapp, "Quitting application...");
    QCoreApplication::quit();
    return true;
}
