/*
 * Reads one value from a management backend that this object owns for its lifetime. query checks
 * that a namespace, a class and a property list are set. execQuery then connects afresh through
 * connectServer, fetches every instance of the class and converts each property read with
 * toVariant, keeping only the last value read.
 */
#include "wmi/WMIHelper.h"

#include "wmi/WmiBackend.h"

#include <QDebug>

namespace {
QVariant toVariant(const CimValue& p_value)
{
    switch (p_value.type) {
    case CimString:
    case CimChar16: {
        // The text ends at the first NUL character; when there is none, indexOf gives -1 and the
        // whole string is kept.
        const int end = p_value.text.indexOf(QChar(0));
        return end < 0 ? p_value.text : p_value.text.left(end);
    }
    case CimBoolean:
        // Passing through qint16 makes a 16-bit pattern of all ones read as -1 rather than 65535.
        return int(qint16(p_value.bits));
    case CimUint8:
        // Only the low byte is kept.
        return uint(quint8(p_value.bits));
    case CimUint16:
    case CimUint32:
        return uint(p_value.bits);
    case CimUint64: {
        bool ok = false;
        const qulonglong value = p_value.text.toULongLong(&ok);
        // Text that is no number is no value, rather than a zero.
        return ok ? QVariant(value) : QVariant();
    }
    default:
        return QVariant();
    }
}
} // namespace

WMIHelper::WMIHelper(QObject* p_parent) : WMIHelper(WmiBackend::create(), p_parent) {}

WMIHelper::WMIHelper(std::unique_ptr<WmiBackend> p_backend, QObject* p_parent)
    : QObject(p_parent), m_backend(std::move(p_backend))
{
}

WMIHelper::~WMIHelper() = default;

void WMIHelper::setNameSpace(const QString& p_nameSpace)
{
    m_nameSpace = p_nameSpace;
}

void WMIHelper::setClassName(const QString& p_className)
{
    m_className = p_className;
}

void WMIHelper::setProperties(const QStringList& p_properties)
{
    m_properties = p_properties;
}

QVariant WMIHelper::query()
{
    if (m_nameSpace.isEmpty() || m_className.isEmpty() || m_properties.isEmpty())
        return QVariant();
    return execQuery(m_nameSpace, m_className, m_properties);
}

QVariant WMIHelper::execQuery(const QString& p_nameSpace, const QString& p_className,
                              const QStringList& p_properties)
{
    QVariant result;
    if (!connectServer(p_nameSpace))
        return result;
    const std::optional<QList<WmiObject>> objects = m_backend->instances(p_className);
    if (!objects) {
        qDebug("WMI Query failed.");
        return result;
    }
    // Each value read overwrites result. With instances A then B and properties x then y, the
    // answer is B's y. If B's y cannot be read, it is B's x.
    for (const WmiObject& object : *objects) {
        for (const QString& name : p_properties) {
            const std::optional<CimValue> value = object.get(name);
            // A property that cannot be read ends the reading of this object.
            if (!value)
                break;
            result = toVariant(*value);
        }
    }
    return result;
}

bool WMIHelper::connectServer(const QString& p_nameSpace)
{
    // The connection is made on every query, so a namespace changed between calls takes effect.
    m_connected = m_backend->connect(p_nameSpace);
    if (!m_connected)
        qDebug("Could not connect");
    return m_connected;
}
