#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// One running copy of the program per user. The first start takes the channel and listens on it;
// a later start finds it taken and hands a text to the first, which receives it through
// messageReceived. A channel that is closed (its object destroyed, or its process killed) no
// longer counts as running.
// Used on the GUI thread only.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<InstanceChannel>(const QString& p_key)>;

    // The channel named p_key (one per program and user): this system's own, unless a test
    // installed another factory.
    static std::unique_ptr<InstanceChannel> create(const QString& p_key);
    // Replaces the channels create() makes (tests install a fake); an empty factory restores the
    // system's own.
    static void setFactory(Factory p_factory);

    ~InstanceChannel() override;

    // True when another instance holds the channel. The first call decides: when no other holds
    // it, this one takes it and listens from then on; later calls give the same answer.
    virtual bool isRunning() = 0;
    // Hands the text to the instance that holds the channel; false when it was not delivered
    // within p_timeoutMs milliseconds (or this instance is the one holding it).
    virtual bool sendMessage(const QString& p_message, int p_timeoutMs) = 0;

signals:
    void messageReceived(const QString& p_message);

protected:
    explicit InstanceChannel(QObject* p_parent = nullptr);
};
