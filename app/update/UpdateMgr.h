#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <memory>

#include "update/ServerSettingsRepoModel.h"

// Keeps the installation current through the maintenance tool and the updater that the installer
// leaves one folder above the program's folder. A check writes the repository list ("network.xml")
// for the tool, runs "maintenancetool --checkupdates" and turns its XML reply into a message for
// the user; an update starts the updater as a detached process and quits the application so that
// the updater can replace the program's files.
// A process-wide singleton living on the GUI thread.
class UpdateMgr : public QObject
{
    Q_OBJECT

    Q_PROPERTY(ServerSettingsRepoModel* updateRepoModel READ updateRepoModel WRITE setUpdateRepositories
                   NOTIFY updateRepositoriesChanged)
    Q_PROPERTY(bool updateEnabled READ updateEnabled WRITE setUpdateEnabled NOTIFY updateEnabledChanged)
    Q_PROPERTY(
        bool updateAvailable READ updateAvailable WRITE setUpdateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(QString updateVersion READ updateVersion WRITE setUpdateVersion NOTIFY updateVersionChanged)
    Q_PROPERTY(QString updateMessage READ updateMessage WRITE setUpdateMessage NOTIFY updateMessageChanged)

public:
    // The manager, built on the first call (the application object must exist). It is destroyed
    // with the application object.
    static UpdateMgr* instance();
    // Destroys the manager; the next instance() builds a new one. Tests use it for a fresh manager.
    static void destroyInstance();
    // Tests only: the folder that holds the maintenance tool, the updater and "network.xml", in
    // place of the folder above the program's. An empty text restores that folder. Managers built
    // afterwards use it.
    static void setToolFolderForTesting(const QString& p_folder);

    ~UpdateMgr() override;

    Q_INVOKABLE void updateRepositories();
    Q_INVOKABLE void checkUpdates(bool p_delayed);
    Q_INVOKABLE void checkUpdates();
    Q_INVOKABLE void startUpdate();

signals:
    void updateRepositoriesChanged();
    void updateEnabledChanged(bool value);
    void updateAvailableChanged(bool value);
    void updateVersionChanged(QString value);
    void updateMessageChanged(QString value);
    // Reserved for a download progress; nothing emits it.
    void downloadProgressChanged(int value);

public slots:
    // The model set last while it exists, else the model of the build-setting hosts.
    ServerSettingsRepoModel* updateRepoModel() const;
    // A null model is ignored. When the model set is destroyed, the build-setting hosts are used
    // again and updateRepositoriesChanged is emitted.
    void setUpdateRepositories(ServerSettingsRepoModel* p_model);
    bool updateEnabled() const;
    void setUpdateEnabled(bool p_enabled);
    bool updateAvailable() const;
    void setUpdateAvailable(bool p_available);
    QString updateVersion() const;
    void setUpdateVersion(const QString& p_version);
    QString updateMessage() const;
    void setUpdateMessage(const QString& p_message);

    void onCheckFinished();
    void onCheckError();

private:
    UpdateMgr();

    void runCheck();
    void onCheckTimeout();
    void applyReply(const QByteArray& p_reply);
    // Starts the updater detached and asks the application to quit; false when it did not start.
    bool launchUpdater();

    std::unique_ptr<QProcess> m_checkProcess;
    // The model with the build-setting hosts, a child of the manager; in use while no other model
    // is set, or when the one set is gone.
    ServerSettingsRepoModel* m_ownRepoModel = nullptr;
    // A model set through the property (QML may set one, and delete it later).
    QPointer<ServerSettingsRepoModel> m_repoModel;
    QMetaObject::Connection m_repoModelGone;
    bool m_updateEnabled = true;
    bool m_updateAvailable = false;
    QString m_updateVersion;
    QString m_updateMessage;
    QTimer m_checkTimer;
};
