#pragma once

#include "wmi/WmiBackend.h"

#include <QHash>
#include <QStringList>

// A management service in memory: known namespaces, and per class its instances (or a failing
// query). Counts what it was asked.
class FakeWmiBackend final : public WmiBackend
{
public:
    struct Calls
    {
        int connects = 0;
        QStringList queriedClasses;
    };

    QStringList nameSpaces{QStringLiteral("root/cimv2")};
    QHash<QString, QList<WmiObject>> classes;
    // Shared with the test, which keeps it after handing the backend over.
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();

    bool connect(const QString& p_nameSpace) override
    {
        ++calls->connects;
        return nameSpaces.contains(p_nameSpace);
    }

    std::optional<QList<WmiObject>> instances(const QString& p_className) override
    {
        calls->queriedClasses << p_className;
        if (!classes.contains(p_className))
            return std::nullopt;
        return classes.value(p_className);
    }
};

inline WmiObject wmiObject(const QList<QPair<QString, CimValue>>& p_properties)
{
    WmiObject object;
    for (const auto& property : p_properties)
        object.set(property.first, property.second);
    return object;
}
