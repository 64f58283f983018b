#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QQmlApplicationEngine;

// Saves what the interface shows as an image file ("AcqMgr" in QML): the content of the engine's
// windows, or the whole primary screen before the main window exists. The file's suffix chooses
// the format. Everything runs on the GUI thread; the call returns when the file is written.
class AcquisitionMgr : public QObject
{
    Q_OBJECT

public:
    // The manager, built on the first call; destroyed when the process exits.
    static AcquisitionMgr* instance();

    explicit AcquisitionMgr(QObject* p_parent = nullptr);
    ~AcquisitionMgr() override;

signals:
    // After each image saved, with the path it was given.
    void screenshotTaken(QString filePath);
    // After each image that could not be saved (missing folder, no right to write, unknown
    // suffix, a full disk), in a text for the user (translated). No file is left then, not even a
    // part of one.
    void error(QString p_error);

public slots:
    // Grabs every root window of the engine in turn into the same file, so with several windows
    // the last one is what the file holds; without an engine, the primary screen.
    void takeScreenshot(QString p_outputFilePath);
    // Connected to the engine's objectCreated: the first engine that reports is the one captured.
    void onReady(QObject* p_object, QUrl p_url);

private:
    void report(bool p_saved, const QString& p_outputFilePath);

    QQmlApplicationEngine* m_engine = nullptr;
};
