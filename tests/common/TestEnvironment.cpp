#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>

namespace {
QTemporaryDir* s_root = nullptr;

void setPath(const char* name, const QString& path)
{
    QDir().mkpath(path);
    qputenv(name, QFile::encodeName(path));
}
} // namespace

TestEnvironment::TestEnvironment()
{
    if (s_root)
        return;
    s_root = new QTemporaryDir(QDir::tempPath() + "/velmira-test-XXXXXX");
    const QString base = s_root->path();
    setPath("HOME", base + "/home");
    setPath("XDG_CONFIG_HOME", base + "/home/.config");
    setPath("XDG_DATA_HOME", userDataDir());
    setPath("XDG_CACHE_HOME", base + "/home/.cache");
    // Two machine-wide data folders, so that the second generic data location exists.
    QDir().mkpath(machineDataDir());
    QDir().mkpath(base + "/share2");
    qputenv("XDG_DATA_DIRS", QFile::encodeName(machineDataDir() + ":" + base + "/share2"));
    // Qt wants the runtime folder private to the user; PulseAudio clients find their server
    // through it, so keep the one scripts/test.sh made when there is one.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        setPath("XDG_RUNTIME_DIR", base + "/runtime");
        QFile::setPermissions(base + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TestEnvironment::~TestEnvironment()
{
    delete s_root;
    s_root = nullptr;
}

void TestEnvironment::usePrivateTemporaryFolder()
{
    setPath("TMPDIR", root() + "/tmp");
}

QString TestEnvironment::root()
{
    return s_root ? s_root->path() : QString();
}

QString TestEnvironment::userDataDir()
{
    return root() + "/home/.local/share";
}

QString TestEnvironment::machineDataDir()
{
    return root() + "/share";
}
