/*
 * Checks LinuxWmiBackend through the same steps a caller would take: connect to a namespace, list
 * the instances of the product class, and read their UUID property. The backend is given two
 * fixture files or missing paths in a temporary folder, and each row fixes which source wins or
 * yields nothing. Further tests check that namespace and class names are matched regardless of
 * case and slash style, and that unknown ones give nothing. On the real machine, the identifier
 * must look like an uppercase UUID, stay the same across backends and calls, and not contain
 * /etc/machine-id in readable form.
 */
#include "TestEnvironment.h"
#include "wmi/LinuxWmiBackend.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString cimv2 = QStringLiteral("root/cimv2");
const QString product = QStringLiteral("Win32_ComputerSystemProduct");

// The "UUID" of the product class as the backend answers it; a null string when it has none.
QString productUuid(LinuxWmiBackend& p_backend)
{
    if (!p_backend.connect(cimv2))
        return QStringLiteral("no connection");
    const auto objects = p_backend.instances(product);
    if (!objects || objects->size() != 1)
        return QStringLiteral("no single object");
    const auto value = objects->first().get(QStringLiteral("UUID"));
    if (!value)
        return QString();
    return value->type == CimString ? value->text : QStringLiteral("not a string");
}
} // namespace

class TestLinuxWmiBackend : public QObject
{
    Q_OBJECT

private:
    // Made once for the test object, so every row writes its fixtures to the same names in the
    // same folder.
    QTemporaryDir m_folder{TestEnvironment::root() + QStringLiteral("/wmi-XXXXXX")};

    QString fixture(const QString& p_name, const QByteArray& p_content)
    {
        const QString path = m_folder.path() + QLatin1Char('/') + p_name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(p_content);
        return path;
    }

private slots:
    void identifierSources_data()
    {
        // A null array means the backend is given a path that does not exist, as opposed to an
        // empty file.
        QTest::addColumn<QByteArray>("productUuid"); // null: no such file
        QTest::addColumn<QByteArray>("machineId");
        QTest::addColumn<QString>("expected");
        // A made-up machine id, and the program's identifier made of it (computed apart, with
        // Python's hmac over the program's id).
        const QByteArray id = "5f1c2a3b4d6e7f8091a2b3c4d5e6f708\n";
        const QString idAsUuid = QStringLiteral("F3B30BF5-8397-429C-8E91-4986F75B1CC0");
        // The firmware value is taken over the machine id, with its newline dropped and its
        // letters upper-cased.
        QTest::newRow("firmware UUID first") << QByteArray("1b4e28ba-2fa1-41d2-883f-0016d3cca427\n") << id
                                             << QStringLiteral("1B4E28BA-2FA1-41D2-883F-0016D3CCA427");
        QTest::newRow("no firmware UUID") << QByteArray() << id << idAsUuid;
        // The all-zero and all-F values and the non-UUID text below are treated as no firmware
        // UUID, so the machine id decides.
        QTest::newRow("firmware UUID of zeros")
            << QByteArray("00000000-0000-0000-0000-000000000000\n") << id << idAsUuid;
        QTest::newRow("firmware UUID of ones")
            << QByteArray("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF\n") << id << idAsUuid;
        QTest::newRow("firmware text that is no UUID") << QByteArray("Not Settable\n") << id << idAsUuid;
        QTest::newRow("neither") << QByteArray() << QByteArray() << QString();
        // A machine id that does not parse gives no UUID property at all, not a fallback.
        QTest::newRow("machine id that is no id")
            << QByteArray() << QByteArray("uninitialized\n") << QString();
        // Accepted without a trailing newline and in mixed case.
        QTest::newRow("another machine id") << QByteArray() << QByteArray("0123456789ABCDEF0123456789abcdef")
                                            << QStringLiteral("4D646236-E012-4DB8-BA33-B8B735F44480");
    }

    void identifierSources()
    {
        QFETCH(QByteArray, productUuid);
        QFETCH(QByteArray, machineId);
        QFETCH(QString, expected);
        // Never created, so either source can be made missing.
        const QString missing = m_folder.path() + QStringLiteral("/missing");
        LinuxWmiBackend backend(
            productUuid.isNull() ? missing : fixture(QStringLiteral("product_uuid"), productUuid),
            machineId.isNull() ? missing : fixture(QStringLiteral("machine-id"), machineId));
        // The global qualifier is needed because the fetched productUuid variable hides the helper
        // of the same name.
        QCOMPARE(::productUuid(backend), expected);
    }

    void namesAsTheServiceAcceptsThem()
    {
        LinuxWmiBackend backend;
        // Backslash, slash and upper case all name the same namespace; class names match
        // regardless of case.
        QVERIFY(backend.connect(QStringLiteral("root\\cimv2")));
        QVERIFY(backend.connect(QStringLiteral("ROOT/CIMV2")));
        QVERIFY(backend.instances(QStringLiteral("win32_computersystemproduct")).has_value());
        QVERIFY(!backend.instances(QStringLiteral("Win32_BIOS")).has_value());
        // A refused connect leaves no namespace selected: even the product class then has no
        // instances.
        QVERIFY(!backend.connect(QStringLiteral("root/wmi")));
        QVERIFY(!backend.instances(product).has_value());
    }

    void realIdentifierIsStable()
    {
        LinuxWmiBackend backend;
        const QString first = productUuid(backend);
        // A null string means neither source gave a UUID.
        if (first.isNull())
            QSKIP("Neither a readable firmware UUID nor /etc/machine-id on this machine");
        // The machine id itself never shows.
        QFile machineId(QStringLiteral("/etc/machine-id"));
        if (machineId.open(QIODevice::ReadOnly)) {
            const QString raw = QString::fromLatin1(machineId.readAll().trimmed());
            QVERIFY(!raw.isEmpty());
            // Dashes are removed and case is ignored, so the raw id must not show in the result at
            // all.
            QVERIFY(!QString(first).remove(QLatin1Char('-')).contains(raw, Qt::CaseInsensitive));
        }
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                     .match(first)
                     .hasMatch(),
                 qPrintable(first));
        // A second backend, and a second call on the first, must give the same value.
        LinuxWmiBackend another;
        QCOMPARE(productUuid(another), first);
        QCOMPARE(productUuid(backend), first);
    }
};

VELMIRA_TEST_MAIN(TestLinuxWmiBackend)

#include "tst_linuxwmibackend.moc"
