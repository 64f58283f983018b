#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// The processes of this machine as Linux's /proc shows them, for tests that check what a program
// started and that nothing of it stays behind. A zombie (ended, not yet collected) counts as gone.
namespace ProcessTable {

struct Entry
{
    qint64 pid = 0;
    char state = '?';
    qint64 parent = 0;
    qint64 group = 0;
};

// The entry of p_pid; pid 0 when there is no such process.
inline Entry entry(qint64 p_pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(p_pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    // "pid (command) state parent group ...": the command may hold spaces and parentheses.
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 3 || fields[0].isEmpty())
        return {};
    return {p_pid, fields[0][0], fields[1].toLongLong(), fields[2].toLongLong()};
}

// The nice value of p_pid (of its main thread); 100 when there is no such process.
inline int nice(qint64 p_pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(p_pid));
    if (!file.open(QIODevice::ReadOnly))
        return 100;
    const QByteArray text = file.readAll();
    // The nineteenth field; the fields after the command begin with the third, the state.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    bool number = false;
    const int value = fields.size() > 16 ? fields[16].toInt(&number) : 0;
    return number ? value : 100;
}

inline bool alive(qint64 p_pid)
{
    const Entry found = entry(p_pid);
    return found.pid != 0 && found.state != 'Z' && found.state != 'X';
}

// The living processes for which p_match(entry) holds.
template <typename Match> QList<qint64> find(Match p_match)
{
    QList<qint64> result;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (!number)
            continue;
        const Entry found = entry(pid);
        if (found.pid != 0 && found.state != 'Z' && found.state != 'X' && p_match(found))
            result << pid;
    }
    return result;
}

inline QList<qint64> childrenOf(qint64 p_parent)
{
    return find([p_parent](const Entry& p_entry) { return p_entry.parent == p_parent; });
}

inline QList<qint64> groupMembers(qint64 p_group)
{
    return find([p_group](const Entry& p_entry) { return p_entry.group == p_group; });
}

// The arguments the process was started with, program first.
inline QStringList commandLine(qint64 p_pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(p_pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    for (const QByteArray& argument : file.readAll().split('\0')) {
        if (!argument.isEmpty())
            arguments << QString::fromLocal8Bit(argument);
    }
    return arguments;
}

} // namespace ProcessTable

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/types.h>

namespace ProcessTable {

// Sends p_signal to the one process p_pid; false without sending anything when p_pid names no
// single process. QProcess::processId() is 0 once the program has ended, and kill() with 0 signals
// the whole process group: the test, ctest and the shell that started them.
inline bool signalProcess(qint64 p_pid, int p_signal)
{
    return p_pid > 0 && ::kill(pid_t(p_pid), p_signal) == 0;
}

} // namespace ProcessTable
#endif
