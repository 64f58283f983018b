#include "logging/LogMgr.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// The handler that was installed before ours; the console output in practice.
QtMessageHandler s_previousHandler = nullptr;
bool s_installed = false;

// Whether p_name is one of our own log files: prefix, time of opening, optional counter.
bool isOwnLogFile(const QString& p_name, const QString& p_prefix)
{
    static const QString timeAndCounter =
        QStringLiteral("_\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}(_\\d{3,})?\\.log");
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(p_prefix) + timeAndCounter));
    return pattern.match(p_name).hasMatch();
}
} // namespace

const char* const LogMgr::messagePattern =
    "%{type} %{time dd/MM/yyyy hh:mm:ss} (%{threadid}) %{category} :  %{message} (%{function} %{line})";

LogMgr* LogMgr::instance()
{
    static LogMgr s_instance;
    return &s_instance;
}

LogMgr::LogMgr() : m_clock([] { return QDateTime::currentDateTime(); }) {}

LogMgr::~LogMgr()
{
    if (s_installed) {
        qInstallMessageHandler(nullptr);
        s_installed = false;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stream.setDevice(nullptr);
    m_file.close();
}

void LogMgr::init(const QString& p_folder, const QString& p_prefix)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stream.setDevice(nullptr);
        m_file.close();
        m_folder = p_folder;
        m_prefix = p_prefix;
        m_lastBase.clear();
        QDir().mkpath(m_folder);
    }
    // Installing twice would make the handler its own predecessor.
    if (!s_installed) {
        s_previousHandler = qInstallMessageHandler(&LogMgr::messageHandler);
        s_installed = true;
    }
    qSetMessagePattern(QString::fromLatin1(messagePattern));
    const std::lock_guard<std::mutex> lock(m_mutex);
    openLogFile();
    removeOldLogFiles();
}

void LogMgr::messageHandler(QtMsgType p_type, const QMessageLogContext& p_context, const QString& p_message)
{
    instance()->writeMessage(p_type, p_context, p_message);
}

void LogMgr::writeMessage(QtMsgType p_type, const QMessageLogContext& p_context, const QString& p_message)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Without a file (no init yet, or a folder that could not be written) lines are lost.
        if (m_file.isOpen()) {
            const char* category = p_context.category ? p_context.category : "default";
            m_stream << m_clock().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) << ' '
                     << QLatin1String(category) << ' ' << p_message << '\n';
            m_stream.flush();
            if (m_file.size() >= sizeLimit) {
                m_stream.setDevice(nullptr);
                m_file.close();
                openLogFile();
                removeOldLogFiles();
            }
        }
    }
    if (s_previousHandler)
        s_previousHandler(p_type, p_context, p_message);
}

QString LogMgr::currentFileName() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_file.fileName();
}

void LogMgr::setClock(Clock p_clock)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(p_clock);
}

bool LogMgr::openLogFile()
{
    const QString base = m_folder + QLatin1Char('/') + m_prefix + QLatin1Char('_') +
                         m_clock().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    // A file of the same second (the one just closed, or one of a previous run) is never
    // reopened for writing: the next free counter gives a name that sorts after it. The counter
    // only grows within a second, so that a new file never takes the name of a file that the
    // ten-file rule has already removed, which would sort first and be removed next.
    int counter = base == m_lastBase ? m_lastCounter + 1 : 0;
    for (; counter < 1000; ++counter) {
        const QString name = counter == 0
                                 ? base + QLatin1String(".log")
                                 : base + QStringLiteral("_%1.log").arg(counter, 3, 10, QLatin1Char('0'));
        if (QFile::exists(name))
            continue;
        m_file.setFileName(name);
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_stream.setDevice(&m_file);
            m_lastBase = base;
            m_lastCounter = counter;
            return true;
        }
        if (QFile::exists(name))
            continue;
        return false;
    }
    return false;
}

void LogMgr::removeOldLogFiles()
{
    QDir folder(m_folder);
    QStringList files;
    const QStringList candidates =
        folder.entryList({m_prefix + QLatin1String("_*.log")}, QDir::Files, QDir::Name);
    for (const QString& name : candidates) {
        if (isOwnLogFile(name, m_prefix))
            files << name;
    }
    // Names carry the time of opening, so the first ones are the oldest. The file being written
    // stays, even when the clock went back (end of summer time) and its name sorts before older ones.
    const QString current = m_file.isOpen() ? QFileInfo(m_file).fileName() : QString();
    int count = files.size();
    for (const QString& name : qAsConst(files)) {
        if (count <= maxFiles)
            break;
        if (name == current)
            continue;
        folder.remove(name);
        --count;
    }
}
