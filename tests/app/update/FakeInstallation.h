#pragma once

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

// The folder that an installer leaves above the program's folder, with stand-ins for its two
// programs, made in a temporary folder whose name holds a blank:
// - "maintenancetool" records each run (its process id and arguments) in "tool-runs", keeps a copy
//   of the "network.xml" it found, then prints "reply" to its standard output and "error" to its
//   standard error; with a file "sleep" present it sleeps instead, as a tool that hangs;
// - "updater" writes its arguments, one per line, to a file "updater-run-<pid>" of its own.
class FakeInstallation
{
public:
    FakeInstallation() : m_folder(TestEnvironment::root() + QStringLiteral("/install folder-XXXXXX"))
    {
        writeScript(QStringLiteral("maintenancetool"), R"(#!/bin/sh
dir=$(dirname "$0")
printf '%s %s\n' "$$" "$*" >> "$dir/tool-runs"
[ -f "$dir/sleep" ] && exec sleep 30
[ -f "$dir/network.xml" ] && cp "$dir/network.xml" "$dir/network-seen-by-tool.xml"
[ -f "$dir/error" ] && cat "$dir/error" >&2
[ -f "$dir/reply" ] && cat "$dir/reply"
exit 0
)");
        writeScript(QStringLiteral("updater"), R"(#!/bin/sh
dir=$(dirname "$0")
printf '%s\n' "$0" "$@" > "$dir/.updater-$$"
mv "$dir/.updater-$$" "$dir/updater-run-$$"
)");
    }

    QString folder() const { return m_folder.path(); }
    QString path(const QString& p_name) const { return m_folder.filePath(p_name); }

    void setReply(const QByteArray& p_reply) { write(QStringLiteral("reply"), p_reply); }
    void setErrorOutput(const QByteArray& p_text) { write(QStringLiteral("error"), p_text); }
    void makeToolHang() { write(QStringLiteral("sleep"), QByteArray()); }

    // One line per run of the tool: its process id, a blank, its arguments.
    QStringList toolRuns() const { return lines(QStringLiteral("tool-runs")); }

    // Per run of the updater: the program path it was started as, then its arguments.
    QList<QStringList> updaterRuns() const
    {
        QList<QStringList> runs;
        const QStringList names = QDir(folder()).entryList({QStringLiteral("updater-run-*")}, QDir::Files);
        for (const QString& name : names)
            runs.append(lines(name));
        return runs;
    }

    QByteArray read(const QString& p_name) const
    {
        QFile file(path(p_name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void write(const QString& p_name, const QByteArray& p_bytes) const
    {
        QFile file(path(p_name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(p_bytes), qint64(p_bytes.size()));
    }

private:
    void writeScript(const QString& p_name, const char* p_text)
    {
        write(p_name, p_text);
        QFile::setPermissions(path(p_name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QStringList lines(const QString& p_name) const
    {
        const QString text = QString::fromUtf8(read(p_name));
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_folder;
};
