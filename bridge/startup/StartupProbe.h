#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QMessageBox;
class QQmlApplicationEngine;
class QQuickWindow;
class QtSingleApplication;

// What the start-up tests look at in a running program. Inert unless the environment variable
// VELMIRA_STARTUP_PROBE names a folder; then, once the main window has drawn its first frame,
// the program writes there
//   started.json   platform, default locale, loaded catalogues, window state and the texts the
//                  window shows
//   window.png     an image of the main window
// and appends every text another start sends it to messages.txt, one per line. A start that is
// refused with a message box writes the box's text to refusal.txt and its image to refusal.png.
class StartupProbe : public QObject
{
    Q_OBJECT

public:
    static constexpr char variable[] = "VELMIRA_STARTUP_PROBE";

    // Attaches a probe to the application when the variable is set; the application owns it.
    // p_catalogues: the files of the catalogues that were installed.
    static void attachIfRequested(QtSingleApplication& p_application, QQmlApplicationEngine& p_engine,
                                  const QStringList& p_catalogues);

    // Reports p_box once it is on the screen, when the variable is set.
    static void watchRefusal(QMessageBox& p_box);

private:
    StartupProbe(const QString& p_folder, QtSingleApplication& p_application, QQmlApplicationEngine& p_engine,
                 const QStringList& p_catalogues);

    void onObjectCreated(QObject* p_object);
    void report(QQuickWindow* p_window);
    void onMessage(const QString& p_message);

    QString m_folder;
    QStringList m_catalogues;
    bool m_reported = false;
};
