/*
 * Records how a start went, but only when the probe's environment variable names a folder.
 * attachIfRequested makes a probe owned by the application. The probe waits for the main window's
 * first swapped frame, then saves the window's state as started.json along with window.png. It
 * also appends each message the application receives to messages.txt. watchRefusal does the same
 * for the refusal box, saving refusal.png and refusal.txt.
 */
#include "startup/StartupProbe.h"

#include "startup/QtSingleApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QTimer>

namespace {
// Walks the tree depth-first over visible items only, so a hidden item's whole subtree is skipped.
// It keeps only non-empty text properties of string type, in tree order.
void collectTexts(QQuickItem* p_item, QJsonArray& p_texts)
{
    if (!p_item->isVisible())
        return;
    const QVariant text = p_item->property("text");
    if (text.type() == QVariant::String && !text.toString().isEmpty())
        p_texts.append(text.toString());
    const QList<QQuickItem*> children = p_item->childItems();
    for (QQuickItem* child : children)
        collectTexts(child, p_texts);
}
} // namespace

void StartupProbe::attachIfRequested(QtSingleApplication& p_application, QQmlApplicationEngine& p_engine,
                                     const QStringList& p_catalogues)
{
    const QString folder = qEnvironmentVariable(variable);
    if (folder.isEmpty())
        return;
    // The application is the probe's QObject parent and deletes it, so no pointer is kept here.
    new StartupProbe(folder, p_application, p_engine, p_catalogues);
}

void StartupProbe::watchRefusal(QMessageBox& p_box)
{
    const QString folder = qEnvironmentVariable(variable);
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // From the box's own loop, once it has been shown and drawn.
    QTimer::singleShot(500, &p_box, [folder, &p_box] {
        p_box.grab().save(folder + QLatin1String("/refusal.png"));
        // QSaveFile writes to a temporary file and replaces refusal.txt only on commit, so a
        // reader never sees a partial text.
        QSaveFile file(folder + QLatin1String("/refusal.txt"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(p_box.text().toUtf8());
            file.commit();
        }
    });
}

StartupProbe::StartupProbe(const QString& p_folder, QtSingleApplication& p_application,
                           QQmlApplicationEngine& p_engine, const QStringList& p_catalogues)
    : QObject(&p_application), m_folder(p_folder), m_catalogues(p_catalogues)
{
    QDir().mkpath(m_folder);
    connect(&p_engine, &QQmlApplicationEngine::objectCreated, this,
            [this](QObject* p_object, const QUrl&) { onObjectCreated(p_object); });
    connect(&p_application, &QtSingleApplication::messageReceived, this, &StartupProbe::onMessage);
}

void StartupProbe::onObjectCreated(QObject* p_object)
{
    // A created object that is not a QQuickWindow, including the null of a failed load, is
    // ignored.
    auto* window = qobject_cast<QQuickWindow*>(p_object);
    if (!window)
        return;
    // Every frame emits this signal, but m_reported lets only the first one schedule a report;
    // later frames return at once.
    connect(window, &QQuickWindow::frameSwapped, this, [this, window] {
        if (m_reported)
            return;
        m_reported = true;
        // After the frame, from the event loop: the image is taken from a finished scene.
        QTimer::singleShot(0, this, [this, window] { report(window); });
    });
}

void StartupProbe::report(QQuickWindow* p_window)
{
    QJsonObject state;
    state[QStringLiteral("platform")] = QGuiApplication::platformName();
    state[QStringLiteral("locale")] = QLocale().name();
    state[QStringLiteral("catalogues")] = QJsonArray::fromStringList(m_catalogues);
    state[QStringLiteral("qpaPlatformVariable")] = qEnvironmentVariable("QT_QPA_PLATFORM");
    state[QStringLiteral("windowVisible")] = p_window->isVisible();
    state[QStringLiteral("windowVisibility")] = int(p_window->visibility());
    state[QStringLiteral("windowWidth")] = p_window->width();
    state[QStringLiteral("windowHeight")] = p_window->height();
    state[QStringLiteral("remotePlatform")] = p_window->property("remotePlatform").toBool();
    state[QStringLiteral("title")] = p_window->title();
    QJsonArray texts;
    collectTexts(p_window->contentItem(), texts);
    state[QStringLiteral("texts")] = texts;
    // A text of Qt's own catalogue, as the dialogs' buttons show it.
    state[QStringLiteral("qtYes")] = QCoreApplication::translate("QPlatformTheme", "&Yes");

    const QImage image = p_window->grabWindow();
    // imageSaved records whether the PNG write succeeded; the JSON is written either way.
    state[QStringLiteral("imageSaved")] = image.save(m_folder + QLatin1String("/window.png"));

    QSaveFile file(m_folder + QLatin1String("/started.json"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(state).toJson());
        file.commit();
    }
}

void StartupProbe::onMessage(const QString& p_message)
{
    QFile file(m_folder + QLatin1String("/messages.txt"));
    // The file is opened in append mode for each message, so messages add up over the run and over
    // earlier runs in the same folder. A failed open drops the message.
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(p_message.toUtf8() + '\n');
}
