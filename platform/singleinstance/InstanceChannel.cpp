/*
 * Chooses what create() makes: a factory installed through setFactory() when it is set, otherwise
 * LocalInstanceChannel; isRunning() turns a claim into a yes-or-no answer to starting.
 */
#include "InstanceChannel.h"

#include "LocalInstanceChannel.h"

namespace {
InstanceChannel::Factory& replacement()
{
    static InstanceChannel::Factory factory;
    return factory;
}
} // namespace

InstanceChannel::InstanceChannel(QObject* p_parent) : QObject(p_parent) {}

InstanceChannel::~InstanceChannel() = default;

std::unique_ptr<InstanceChannel> InstanceChannel::create(const QString& p_key)
{
    if (replacement())
        return replacement()(p_key);
    return std::make_unique<LocalInstanceChannel>(p_key);
}

void InstanceChannel::setFactory(Factory p_factory)
{
    replacement() = std::move(p_factory);
}

bool InstanceChannel::isRunning()
{
    // Taken and Unsafe both count as running, so a start with no safe place quits.
    if (claim() != Claim::Holder)
        return true;
    listen();
    return false;
}
