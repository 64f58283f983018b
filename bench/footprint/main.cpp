// The program as the user starts it, with a root document that prepares a venue, opens the main
// window and starts a rehearsal or a concert: what interface_footprint.sh measures.
//
// With FOOTPRINT_FRAMES=<file> in the environment, every frame that a window of the program puts
// on the screen appends one line to that file: the milliseconds since the program started and the
// window's class name (the audience window is a plain QQuickWindow, the main window an
// ApplicationWindow). The script counts the lines to give the frames drawn a second.
//
// The root document reaches the screen through the singleton FootprintScreen (module Footprint):
// pictures of the whole screen as the X server shows it, the shadows and the other windows
// included, and the scene graph back end in use.
#include "startup/Startup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QUrl>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QElapsedTimer& programClock()
{
    static QElapsedTimer clock;
    return clock;
}

// Watches the windows that are shown and counts the frames each one swaps.
class FrameCounter : public QObject
{
public:
    explicit FrameCounter(int p_fd) : QObject(QCoreApplication::instance()), m_fd(p_fd) {}
    ~FrameCounter() override { ::close(m_fd); }

    bool eventFilter(QObject* p_object, QEvent* p_event) override
    {
        if (p_event->type() == QEvent::Show) {
            auto* window = qobject_cast<QQuickWindow*>(p_object);
            if (window && !window->property("footprintCounted").toBool()) {
                window->setProperty("footprintCounted", true);
                // Emitted on the render thread: the line is written there, without a queue.
                const QByteArray name = window->metaObject()->className();
                connect(
                    window, &QQuickWindow::frameSwapped, window, [this, name] { countFrame(name); },
                    Qt::DirectConnection);
            }
        }
        return false;
    }

private:
    void countFrame(const QByteArray& p_window) const
    {
        char line[128];
        const int length =
            std::snprintf(line, sizeof line, "%lld %s\n", static_cast<long long>(programClock().elapsed()),
                          p_window.constData());
        if (length > 0 && ::write(m_fd, line, static_cast<size_t>(length)) < 0)
            std::perror("footprint: frames file");
    }

    const int m_fd;
};

class FootprintScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString backend READ backend CONSTANT)

public:
    using QObject::QObject;

    static QString backend()
    {
        return QQuickWindow::sceneGraphBackend().isEmpty() ? QStringLiteral("opengl")
                                                           : QQuickWindow::sceneGraphBackend();
    }

    // The whole primary screen, saved as a PNG; false when it could not be saved.
    Q_INVOKABLE bool grab(const QString& p_path) const
    {
        const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(p_path);
        if (!saved)
            std::fprintf(stderr, "footprint: could not save %s\n", qPrintable(p_path));
        return saved;
    }

    // The object of that name under an item (the window's content item), or null.
    Q_INVOKABLE QObject* find(QObject* p_root, const QString& p_name) const
    {
        return p_root ? p_root->findChild<QObject*>(p_name) : nullptr;
    }
};

void installBenchHooks()
{
    qmlRegisterSingletonType<FootprintScreen>(
        "Footprint", 1, 0, "FootprintScreen",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new FootprintScreen; });
    const QByteArray path = qgetenv("FOOTPRINT_FRAMES");
    if (path.isEmpty())
        return;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror("footprint: frames file");
        return;
    }
    QCoreApplication::instance()->installEventFilter(new FrameCounter(fd));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installBenchHooks)

#include "main.moc"

int main(int argc, char** argv)
{
    programClock().start();
    Startup::Options options;
    options.rootDocument = QUrl(QStringLiteral("qrc:/bench/footprint.qml"));
    return Startup::run(argc, argv, options);
}
