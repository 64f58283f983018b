#include "screenshots/AcquisitionMgr.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>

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
            report(window->grabWindow().save(p_outputFilePath), p_outputFilePath);
        }
        return;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    report(screen->grabWindow(0).save(p_outputFilePath), p_outputFilePath);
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
