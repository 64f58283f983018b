// A record that runs until it is killed. Minute lines come every 20 ms from results fed every 5 ms;
// after each line reaches the file the process prints "line <count> <time stamp of the line>".
// Argument: the base folder of the records. Dates are those of 7 March 2025, 22:00, and the
// separator is ','.

#include "records/DataMusicRecordMgr.h"
#include "time/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTimer>

#include <cstdio>

namespace {

const QDateTime start(QDate(2025, 3, 7), QTime(22, 0));

QDateTime startTime()
{
    return start;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::setNowFunction(&startTime);

    DataMusicRecordMgr* manager = DataMusicRecordMgr::instance();
    manager->setBaseDir(QDir(QString::fromLocal8Bit(argv[1])));
    manager->resetCorrections(-1);
    manager->setIntegrationTimes(60, 900);
    manager->setLAeqLimit(100);
    manager->setLCeqLimit(110);
    DataMusicRecordMgr::setRecordIntervalForTesting(20);
    manager->startRecord();

    QDateTime stamp = start;
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&stamp, manager] {
        stamp = stamp.addMSecs(250);
        MusicLevelResults results;
        results.timestamp = stamp;
        results.slowLAeq = 90;
        results.slowLCeq = 100;
        results.minuteSpectrum = QVector<double>(10, 70.0);
        manager->onMusicLevelResultsReady(results);
    });
    feeder.start(5);

    int reported = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&reported, manager] {
        if (manager->lineCount() == reported)
            return;
        reported = manager->lineCount();
        const QByteArray stampText =
            manager->lastLineTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1();
        std::printf("line %d %s\n", reported, stampText.constData());
        std::fflush(stdout);
    });
    watcher.start(1);

    // Never outlives a parent that forgot it.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
