#pragma once

#include <QApplication>
#include <QString>
#include <memory>

class InstanceChannel;

// The program's application object: a QApplication that knows whether another instance of the
// program already runs for this user, and passes texts between the two (the platform layer
// singleinstance/InstanceChannel.h says how). Without a channel of the caller's, the channel is
// named after the application name, so set that name before the first call of isRunning.
class QtSingleApplication : public QApplication
{
    Q_OBJECT

public:
    // p_channel: the channel of this start, possibly claimed already (before the application
    // object existed); none to make one at the first call of isRunning.
    QtSingleApplication(int& p_argc, char** p_argv, std::unique_ptr<InstanceChannel> p_channel = nullptr);
    ~QtSingleApplication() override;

    // True when this start may not run: another instance holds the channel, or none could be held
    // safely. The first call takes the channel when it is free, and listens on it from then on.
    bool isRunning();
    // Hands the text to the running instance; false when it was not delivered within p_timeout ms.
    bool sendMessage(const QString& p_message, int p_timeout = 5000);

signals:
    void messageReceived(const QString& p_message);

private:
    InstanceChannel& channel();

    std::unique_ptr<InstanceChannel> m_channel;
};
