/*
 * Keeps a single-shot timer in step with the delay that DeviceStore::msUntilRetry reports,
 * together with a flag that tells whether writes still wait. watch reads that delay: a negative
 * one stops the timer, and any other starts it for that many milliseconds. retry saves only when
 * the delay has reached zero, then calls watch again, so each failed try sets the next one.
 * lossAtQuit and onQuit both begin with saveUnsavedWrites and report only what is still unsaved
 * after it.
 */
#include "device/UnsavedCalibration.h"

#include "device/DeviceStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

UnsavedCalibration::UnsavedCalibration(QObject* p_parent) : QObject(p_parent)
{
    m_retry.setSingleShot(true);
    // A try at the minute, not a few milliseconds before it, when the store would not try yet.
    m_retry.setTimerType(Qt::PreciseTimer);
    connect(&m_retry, &QTimer::timeout, this, &UnsavedCalibration::retry);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &UnsavedCalibration::onQuit);
}

void UnsavedCalibration::watch()
{
    // A negative delay means nothing waits; zero means a try is due, and starting the timer with 0
    // fires it at the next pass of the event loop.
    const qint64 dueInMs = DeviceStore::msUntilRetry();
    if (dueInMs < 0)
        m_retry.stop();
    else
        m_retry.start(int(dueInMs));
    setUnsaved(dueInMs >= 0);
}

void UnsavedCalibration::setUnsaved(bool p_unsaved)
{
    // Emits unsavedChanged only on a real change, so repeated calls to watch with the same state
    // stay silent.
    if (m_unsaved == p_unsaved)
        return;
    m_unsaved = p_unsaved;
    emit unsavedChanged();
}

void UnsavedCalibration::retry()
{
    // A read may have saved them meanwhile, or failed once more and set the minute again.
    if (DeviceStore::msUntilRetry() == 0)
        DeviceStore::saveUnsavedWrites();
    // Called whether the save succeeded or not, so the timer and the flag follow the store's state
    // after this try.
    watch();
}

QString UnsavedCalibration::lossAtQuit()
{
    // watch runs on both paths so that the timer and the flag match the store after this last try;
    // the empty string tells the caller nothing is lost.
    if (DeviceStore::saveUnsavedWrites()) {
        watch();
        return QString();
    }
    watch();
    return tr("Calibration not saved : The calibration of the microphone could not be saved in the file "
              "\"%1\" (full disk?). If the program quits now, it is lost, and the next start measures with "
              "the calibration saved before. Free some space on the disk: saving is tried again every "
              "minute. Quit anyway?")
        .arg(QDir::toNativeSeparators(DeviceStore::fileName()));
}

void UnsavedCalibration::onQuit()
{
    // At aboutToQuit nothing can stop the quit any more, so a failure can only be logged, with the
    // keys still unsaved.
    if (DeviceStore::saveUnsavedWrites())
        return;
    qCritical().noquote() << QStringLiteral("Device store %1 : cannot be written; calibration data lost at "
                                            "this quit, the next start reads the values saved before : %2")
                                 .arg(DeviceStore::fileName(),
                                      DeviceStore::unsavedKeys().join(QStringLiteral(", ")));
}
