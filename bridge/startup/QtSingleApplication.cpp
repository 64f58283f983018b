/*
 * Wraps a QApplication around an instance channel. A channel handed to the constructor is
 * connected at once; without one, the first call of isRunning or sendMessage creates it from the
 * application name. Either way the channel's messageReceived is re-emitted as the application's
 * own signal.
 */
#include "startup/QtSingleApplication.h"

#include "singleinstance/InstanceChannel.h"

QtSingleApplication::QtSingleApplication(int& p_argc, char** p_argv,
                                         std::unique_ptr<InstanceChannel> p_channel)
    : QApplication(p_argc, p_argv), m_channel(std::move(p_channel))
{
    if (m_channel)
        connect(m_channel.get(), &InstanceChannel::messageReceived, this,
                &QtSingleApplication::messageReceived);
}

QtSingleApplication::~QtSingleApplication() = default;

InstanceChannel& QtSingleApplication::channel()
{
    if (!m_channel) {
        // The channel is created only here when none was given, so the application name must be
        // set before this point. The connection is made together with the creation, so it happens
        // once.
        m_channel = InstanceChannel::create(applicationName());
        connect(m_channel.get(), &InstanceChannel::messageReceived, this,
                &QtSingleApplication::messageReceived);
    }
    return *m_channel;
}

bool QtSingleApplication::isRunning()
{
    return channel().isRunning();
}

bool QtSingleApplication::sendMessage(const QString& p_message, int p_timeout)
{
    return channel().sendMessage(p_message, p_timeout);
}
