#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// Calibration data that the device store could not save (a full disk): in force, but lost if the
// program ends before they are saved. The store tries again at its next write or read; this
// keeps the promise made to the user ("tried again every minute") also while nothing reads it:
// a try a minute after each failure, so that the data are saved within a minute of the space
// coming back. At quit it makes a last try, and says what is lost when that fails too.
class UnsavedCalibration : public QObject
{
    Q_OBJECT

public:
    explicit UnsavedCalibration(QObject* p_parent = nullptr);

    // After a write to the store: when it could not be saved, the next try is set for the minute.
    void watch();
    // A try is set.
    bool retryPending() const { return m_retry.isActive(); }
    // Calibration data wait unsaved, as the last write, try or question found them.
    bool unsaved() const { return m_unsaved; }

    // Before the program quits: a last try to save, then, when data still wait, the message that
    // tells the user they are lost if the program quits now; empty when nothing waits.
    QString lossAtQuit();
    // As the program quits (its event loop ends, whatever ended it: the window, a quit asked by
    // the system, an update): a last try; what is still unsaved is logged, and so reaches the
    // standard error too, since no window can show it any more.
    void onQuit();

signals:
    void unsavedChanged();

private:
    void retry();
    void setUnsaved(bool p_unsaved);

    QTimer m_retry;
    bool m_unsaved = false;
};
