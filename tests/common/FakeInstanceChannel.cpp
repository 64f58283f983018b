/*
 * Simulates single-instance channels inside one process, using a function-local table that maps
 * each key to its holding channel. The first channel to claim a key becomes its holder.
 * sendMessage from any other channel of that key emits messageReceived on the holder directly.
 */
#include "FakeInstanceChannel.h"

#include <QHash>

namespace {
QHash<QString, FakeInstanceChannel*>& holders()
{
    static QHash<QString, FakeInstanceChannel*> table;
    return table;
}
} // namespace

FakeInstanceChannel::FakeInstanceChannel(const QString& p_key) : m_key(p_key) {}

// Only the holder frees the key, after which a later channel may claim it.
FakeInstanceChannel::~FakeInstanceChannel()
{
    if (holders().value(m_key) == this)
        holders().remove(m_key);
}

// Decided once: later calls return the first answer, even after the holder is gone.
InstanceChannel::Claim FakeInstanceChannel::claim()
{
    if (!m_decided) {
        m_decided = true;
        m_claim = holders().contains(m_key) ? Claim::Taken : Claim::Holder;
        if (m_claim == Claim::Holder)
            holders().insert(m_key, this);
    }
    return m_claim;
}

QString FakeInstanceChannel::problem() const
{
    return QString();
}

bool FakeInstanceChannel::listen()
{
    return claim() == Claim::Holder;
}

// Fails when there is no holder or when called on the holder itself; the timeout is ignored.
bool FakeInstanceChannel::sendMessage(const QString& p_message, int)
{
    FakeInstanceChannel* holder = holders().value(m_key);
    if (!holder || holder == this)
        return false;
    emit holder->messageReceived(p_message);
    return true;
}

void FakeInstanceChannel::install()
{
    InstanceChannel::setFactory(
        [](const QString& p_key) { return std::make_unique<FakeInstanceChannel>(p_key); });
}

void FakeInstanceChannel::uninstall()
{
    InstanceChannel::setFactory({});
}
