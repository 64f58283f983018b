#pragma once

#include <QApplication>
#include <QString>
#include <memory>

class InstanceChannel;

// The program's application object: a QApplication that knows whether another instance of the
// program already runs for this user, and passes texts between the two (the platform layer
// singleinstance/InstanceChannel.h says how). The channel is named after the application name,
// so set that name before the first call of isRunning.
class QtSingleApplication : public QApplication
{
    Q_OBJECT

public:
    QtSingleApplication(int& p_argc, char** p_argv);
    ~QtSingleApplication() override;

    // True when another instance holds the channel; the first call takes it when none does.
    bool isRunning();
    // Hands the text to the running instance; false when it was not delivered within p_timeout ms.
    bool sendMessage(const QString& p_message, int p_timeout = 5000);

signals:
    void messageReceived(const QString& p_message);

private:
    InstanceChannel& channel();

    std::unique_ptr<InstanceChannel> m_channel;
};
