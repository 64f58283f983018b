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
    QNetworkRequest request(p_url);
    // Without this Qt asks for a compressed reply and inflates each piece received at once, before
    // anyone can count it: a 2 MiB gzip body took 1.8 GB of memory. A calibration text of a few
    // kilobytes gains nothing from compression, so none is accepted.
    request.setRawHeader("Accept-Encoding", "identity");
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // Qt keeps no more than this unread, and stops reading from the connection meanwhile.
    reply->setReadBufferSize(maxBodyBytes);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);

    // The body is taken as it arrives, so that a reply without end is cut off at the cap.
    QByteArray body;
    QString refusal;
    const auto take = [&] {
        const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (!encoding.isEmpty() && encoding != "identity")
            refusal = QStringLiteral("compressed reply (%1)").arg(QString::fromLatin1(encoding));
        else
            body += reply->read(maxBodyBytes + 1 - body.size());
        if (refusal.isEmpty() &&
            (body.size() > maxBodyBytes || (reply->isFinished() && reply->bytesAvailable() > 0)))
            refusal = QStringLiteral("larger than %1 bytes").arg(maxBodyBytes);
        if (!refusal.isEmpty())
            loop.quit();
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);

    limit.start(p_timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    if (refusal.isEmpty() && reply->isFinished())
        take();
    if (!refusal.isEmpty()) {
        qDebug().noquote()
            << QStringLiteral("Calibration download refused, %1 : %2").arg(refusal, p_url.toString());
        reply->abort();
        return QByteArray();
    }
    if (!reply->isFinished()) {
        qDebug().noquote() << QStringLiteral("Calibration download timed out after %1 ms : %2")
                                  .arg(p_timeoutMs)
                                  .arg(p_url.toString());
        reply->abort();
        return QByteArray();
    }
    return body;
}

} // namespace CalibrationService
