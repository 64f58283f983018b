/*
 * Keeps a WmiObject's properties as a list in the order first set, and compares names without
 * regard to case. Setting a name again under another case replaces the value and keeps the first
 * spelling. The backend is chosen per system at compile time.
 */
#include "wmi/WmiBackend.h"

#if defined(Q_OS_LINUX)
#include "wmi/LinuxWmiBackend.h"
#endif

void WmiObject::set(const QString& p_name, const CimValue& p_value)
{
    for (auto& property : m_properties) {
        if (property.first.compare(p_name, Qt::CaseInsensitive) == 0) {
            property.second = p_value;
            return;
        }
    }
    m_properties.append({p_name, p_value});
}

std::optional<CimValue> WmiObject::get(const QString& p_name) const
{
    for (const auto& property : m_properties) {
        if (property.first.compare(p_name, Qt::CaseInsensitive) == 0)
            return property.second;
    }
    return std::nullopt;
}

namespace {
// A system without a source of machine information: nothing can be reached.
class NoWmiBackend final : public WmiBackend
{
public:
    // Every connect and query fails here, so callers see the same result as for an unreachable
    // namespace.
    bool connect(const QString&) override { return false; }
    std::optional<QList<WmiObject>> instances(const QString&) override { return std::nullopt; }
};
} // namespace

std::unique_ptr<WmiBackend> WmiBackend::create()
{
#if defined(Q_OS_LINUX)
    return std::make_unique<LinuxWmiBackend>();
#else
    return std::make_unique<NoWmiBackend>();
#endif
}
