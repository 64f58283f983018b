#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class WmiBackend;

// Reads the properties of a management class (namespace, class name, property list) and gives
// back one value: that of the last property read, of the last instance found. The program asks it
// once per run for the machine identifier ("UUID" of "Win32_ComputerSystemProduct" in
// "root/cimv2"). Every query connects afresh, so the same object answers again after its settings
// change. Messages go to Qt's default category.
//
// Values by CIM type: strings and 16-bit characters give a QString (up to a NUL), a boolean the
// int -1 or 0, unsigned 8-, 16- and 32-bit integers a uint, an unsigned 64-bit integer (delivered
// as decimal text) a qulonglong; any other type, arrays included, an invalid QVariant.
class WMIHelper : public QObject
{
    Q_OBJECT

public:
    // Over the backend of this system.
    explicit WMIHelper(QObject* p_parent = nullptr);
    // Over the given backend (tests).
    explicit WMIHelper(std::unique_ptr<WmiBackend> p_backend, QObject* p_parent = nullptr);
    ~WMIHelper() override;

    void setNameSpace(const QString& p_nameSpace);
    void setClassName(const QString& p_className);
    void setProperties(const QStringList& p_properties);

    // Runs execQuery with the settings; an invalid value, without asking anything, while the
    // namespace, the class name or the property list is empty.
    QVariant query();
    // The value of the last property read; invalid when nothing was read or the query failed.
    QVariant execQuery(const QString& p_nameSpace, const QString& p_className,
                       const QStringList& p_properties);
    // Connects to the namespace; sets and returns the connected flag.
    bool connectServer(const QString& p_nameSpace);

signals:
    // Declared for notification queries; nothing emits it.
    void wminotificationArrived();

private:
    std::unique_ptr<WmiBackend> m_backend;
    QString m_className;
    QStringList m_properties;
    QString m_nameSpace;
    bool m_connected = false;
};
