#include "screenshots/AcquisitionMgr.h"

#include "storage/SafeSave.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>

namespace {

// The image encoded in memory in the format its file's suffix names, then written so that a
// failure leaves no file: QImage::save writes the end of a PNG only when the file closes, unchecked,
// which on a full disk left a cut or empty file reported as saved.
bool saveImage(const QImage& p_image, const QString& p_path)
{
    const QByteArray format = QFileInfo(p_path).suffix().toLower().toLatin1();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (p_image.isNull() || !writer.write(p_image)) {
        qWarning().noquote() << "Screenshot not encoded :" << p_path << writer.errorString();
        return false;
    }
    QString reason;
    if (!SafeSave::replaceFile(p_path, bytes, &reason)) {
        qWarning().noquote() << "Screenshot not saved :" << p_path << reason;
        return false;
    }
    return true;
}

} // namespace

AcquisitionMgr* AcquisitionMgr::instance()
{
    static AcquisitionMgr manager;
    return &manager;
}

AcquisitionMgr::AcquisitionMgr(QObject* p_parent) : QObject(p_parent) {}

AcquisitionMgr::~AcquisitionMgr() = default;

void AcquisitionMgr::takeScreenshot(QString p_outputFilePath)
{
    if (m_engine) {
        const QList<QObject*> roots = m_engine->rootObjects();
        for (QObject* root : roots) {
            auto* window = qobject_cast<QQuickWindow*>(root);
            if (!window)
                continue;
            report(saveImage(window->grabWindow(), p_outputFilePath), p_outputFilePath);
        }
        return;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    report(saveImage(screen->grabWindow(0).toImage(), p_outputFilePath), p_outputFilePath);
}

void AcquisitionMgr::onReady(QObject* p_object, QUrl p_url)
{
    Q_UNUSED(p_object)
    Q_UNUSED(p_url)
    if (!m_engine)
        m_engine = qobject_cast<QQmlApplicationEngine*>(sender());
}

void AcquisitionMgr::report(bool p_saved, const QString& p_outputFilePath)
{
    if (p_saved)
        emit screenshotTaken(p_outputFilePath);
    else
        emit error(
            tr("The image could not be saved to \"%1\".").arg(QDir::toNativeSeparators(p_outputFilePath)));
}
