#pragma once

#include <QStringList>
#include <QStringListModel>

class QSettings;

// The update server host names, one per row, and the repository addresses they stand for.
// The list starts with what its owner adds; it is kept in a settings store only when one is
// attached (the program attaches none).
class ServerSettingsRepoModel : public QStringListModel
{
    Q_OBJECT

public:
    explicit ServerSettingsRepoModel(QObject* p_parent = nullptr);

    // The store that readSettings and writeSettings use (not owned); null by default.
    void setSettings(QSettings* p_settings);

public slots:
    // For each host in row order, its "https://" address and then its "http://" address.
    QStringList repositories();
    // Appends the host unless a row holds exactly this text already (then the model is untouched).
    void addServer(QString editText);
    // Removes the row at p_index when there is one; the model is reset in every case.
    void removeServer(int p_index);
    void readSettings();
    void writeSettings();

private:
    QSettings* m_settings = nullptr;
};
