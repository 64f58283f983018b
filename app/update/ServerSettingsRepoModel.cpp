/*
 * Holds update host names as a string list and expands each into two repository addresses. Hosts
 * are added and removed by replacing the whole list. The list is read from and written to the
 * Entries key of the General/UpdateRepositories group, but only when a settings store is set.
 */
#include "update/ServerSettingsRepoModel.h"

#include <QSettings>

namespace {
constexpr char settingsGroup[] = "General/UpdateRepositories";
constexpr char entriesKey[] = "Entries";
constexpr char repositoryPath[] = "/VELMIRA/velmira-windows-x86_64-repository";

// The two repository addresses of a host: its "https://" address, then its "http://" one.
QStringList repositoriesOf(const QString& p_host)
{
    return {QLatin1String("https://") + p_host + QLatin1String(repositoryPath),
            QLatin1String("http://") + p_host + QLatin1String(repositoryPath)};
}
} // namespace

ServerSettingsRepoModel::ServerSettingsRepoModel(QObject* p_parent) : QStringListModel(p_parent) {}

void ServerSettingsRepoModel::setSettings(QSettings* p_settings)
{
    m_settings = p_settings;
}

QStringList ServerSettingsRepoModel::repositories()
{
    QStringList addresses;
    for (const QString& host : stringList())
        addresses += repositoriesOf(host);
    return addresses;
}

void ServerSettingsRepoModel::addServer(QString editText)
{
    QStringList hosts = stringList();
    if (hosts.contains(editText, Qt::CaseSensitive))
        return;
    hosts.append(editText);
    setStringList(hosts);
}

void ServerSettingsRepoModel::removeServer(int p_index)
{
    QStringList hosts = stringList();
    if (p_index >= 0 && p_index < hosts.size())
        hosts.removeAt(p_index);
    setStringList(hosts);
}

void ServerSettingsRepoModel::readSettings()
{
    // Without an attached store the model is left as it is.
    if (!m_settings)
        return;
    // The group makes the key resolve to General/UpdateRepositories/Entries; endGroup restores the
    // store's previous group for other users.
    m_settings->beginGroup(QLatin1String(settingsGroup));
    // A missing key gives an empty list, which clears the model.
    setStringList(m_settings->value(QLatin1String(entriesKey)).toStringList());
    m_settings->endGroup();
}

void ServerSettingsRepoModel::writeSettings()
{
    if (!m_settings)
        return;
    m_settings->beginGroup(QLatin1String(settingsGroup));
    m_settings->setValue(QLatin1String(entriesKey), stringList());
    m_settings->endGroup();
}
