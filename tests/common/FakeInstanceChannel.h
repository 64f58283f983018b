#pragma once

#include "singleinstance/InstanceChannel.h"

#include <QString>
#include <memory>

// Instances of the program within one test process: the first fake channel of a key holds it,
// later ones of the same key find it running and hand their texts straight to the holder.
// Install with FakeInstanceChannel::install(); uninstall() restores the system's channel.
class FakeInstanceChannel : public InstanceChannel
{
    Q_OBJECT

public:
    explicit FakeInstanceChannel(const QString& p_key);
    ~FakeInstanceChannel() override;

    Claim claim() override;
    QString problem() const override;
    bool listen() override;
    bool sendMessage(const QString& p_message, int p_timeoutMs) override;

    static void install();
    static void uninstall();

private:
    QString m_key;
    bool m_decided = false;
    Claim m_claim = Claim::Taken;
};
