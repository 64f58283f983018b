#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>

// Machine information asked for as the Windows Management Instrumentation names it: a namespace
// ("root/cimv2"), a class ("Win32_ComputerSystemProduct") and its properties ("UUID"). On Windows
// the service itself answers; elsewhere a backend answers the few questions the program asks
// from the system's own sources.

// CIM types of property values, with the service's codes.
enum CimType : int
{
    CimSint32 = 3,
    CimString = 8,
    CimBoolean = 11,
    CimUint8 = 17,
    CimUint16 = 18,
    CimUint32 = 19,
    CimSint64 = 20,
    CimUint64 = 21,
    CimDatetime = 101,
    CimChar16 = 103,
    // Added to the type of an array of values.
    CimFlagArray = 0x2000
};

// One property value as the service delivers it.
struct CimValue
{
    int type = CimString;
    // Strings, and 64-bit integers, which arrive as decimal text.
    QString text;
    // Booleans (-1 true, 0 false), 8-, 16- and 32-bit integers, as their 32 raw bits.
    qint32 bits = 0;
};

// One instance of a class: its properties, found by name regardless of case.
class WmiObject
{
public:
    void set(const QString& p_name, const CimValue& p_value);
    // The value, or nothing when the object has no such property (reading it fails).
    std::optional<CimValue> get(const QString& p_name) const;

private:
    QList<QPair<QString, CimValue>> m_properties;
};

class WmiBackend
{
public:
    virtual ~WmiBackend() = default;

    // Connects to a namespace ("root/cimv2" or "root\\cimv2"); false when it cannot be reached.
    virtual bool connect(const QString& p_nameSpace) = 0;
    // Every instance of the class in the namespace connected last, in the order delivered;
    // nothing when the query fails (an unknown class, for instance).
    virtual std::optional<QList<WmiObject>> instances(const QString& p_className) = 0;

    // The backend of this system.
    static std::unique_ptr<WmiBackend> create();
};
