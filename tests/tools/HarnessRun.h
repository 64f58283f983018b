#pragma once

#include <QProcess>
#include <QStringList>
#include <QVector>

// One run of the engine harness (velmira-engine) and the lines it printed.
struct HarnessRun
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;

    // The result lines, each split into its fields (the header line left out).
    QVector<QStringList> results() const
    {
        QVector<QStringList> rows;
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            if (!line.startsWith(QLatin1String("timestamp")))
                rows.append(line.split(QLatin1Char(',')));
        }
        return rows;
    }

    // Runs the harness with the arguments, writes p_input to its standard input and closes it.
    static HarnessRun run(const QStringList& p_arguments, const QByteArray& p_input = QByteArray(),
                          int p_timeoutMs = 60000)
    {
        QProcess process;
        process.start(QStringLiteral(HARNESS_PATH), p_arguments);
        HarnessRun run;
        if (!process.waitForStarted(10000))
            return run;
        process.write(p_input);
        process.closeWriteChannel();
        run.finished = process.waitForFinished(p_timeoutMs) && process.exitStatus() == QProcess::NormalExit;
        if (!run.finished)
            process.kill();
        process.waitForFinished(5000);
        run.exitCode = process.exitCode();
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
};

// Columns of a result line.
namespace HarnessColumns {
constexpr int position = 1;
constexpr int dBFS = 2;
constexpr int leq = 3;
constexpr int lAeq = 4;
constexpr int lCeq = 5;
constexpr int firstZ = 6; // 31.5 Hz; 1 kHz is firstZ + 5
constexpr int firstA = 16;
constexpr int firstC = 26;
constexpr int count = 36;
} // namespace HarnessColumns
