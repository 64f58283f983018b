#include "CalibrationService.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace CalibrationService {

QUrl defaultServiceUrl()
{
    return QUrl(QStringLiteral("https://calibration-service.invalid"));
}

QUrl requestUrl(const QUrl& p_serviceUrl, const QString& p_serialNumber)
{
    QString serial = p_serialNumber;
    serial.remove(QLatin1Char('-'));
    QString path = p_serviceUrl.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    path += QStringLiteral("/scripts/umikcal/umik.php/") +
            QString::fromLatin1(QUrl::toPercentEncoding(serial)) + QStringLiteral(".txt");
    QUrl url = p_serviceUrl;
    url.setPath(path, QUrl::StrictMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QByteArray download(const QUrl& p_url, int p_timeoutMs)
{
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(p_url)));
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(p_timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished()) {
        qDebug().noquote() << QStringLiteral("Calibration download timed out after %1 ms : %2")
                                  .arg(p_timeoutMs)
                                  .arg(p_url.toString());
        reply->abort();
        return QByteArray();
    }
    return reply->readAll();
}

} // namespace CalibrationService
