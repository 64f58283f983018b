#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// One running copy of the program per user. The first start takes the channel and listens on it;
// a later start finds it taken and hands a text to the first, which receives it through
// messageReceived. A channel that is closed (its object destroyed, or its process killed) no
// longer counts as running. Where no place is safe from other users to hold the channel, no start
// takes it: better no instance than a second one writing the same files.
// Used on the GUI thread only.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<InstanceChannel>(const QString& p_key)>;

    enum class Claim
    {
        // This start took the channel: it is the one instance.
        Holder,
        // Another instance holds the channel.
        Taken,
        // No place that only this user can change holds the channel: problem() says why.
        Unsafe,
    };

    // The channel named p_key (one per program and user): this system's own, unless a test
    // installed another factory.
    static std::unique_ptr<InstanceChannel> create(const QString& p_key);
    // Replaces the channels create() makes (tests install a fake); an empty factory restores the
    // system's own.
    static void setFactory(Factory p_factory);

    ~InstanceChannel() override;

    // Decides once whether this start is the one instance; later calls give the same answer. Needs
    // no application object, so a start can know before it changes anything.
    virtual Claim claim() = 0;
    // Why the claim is Unsafe, in words for the log; empty otherwise.
    virtual QString problem() const = 0;
    // The holder starts receiving messages (needs the application object); false for a channel
    // that is not the holder, or that cannot listen.
    virtual bool listen() = 0;
    // Hands the text to the instance that holds the channel; false when it was not delivered
    // within p_timeoutMs milliseconds (or this instance is the one holding it).
    virtual bool sendMessage(const QString& p_message, int p_timeoutMs) = 0;

    // True when this start may not run: another instance holds the channel, or none could be held
    // safely. Otherwise this one holds it and listens from then on.
    bool isRunning();

signals:
    void messageReceived(const QString& p_message);

protected:
    explicit InstanceChannel(QObject* p_parent = nullptr);
};
