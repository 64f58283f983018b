/*
 * Tests WMIHelper::query against a backend held in memory. Each test builds a helper that owns a
 * new FakeWmiBackend; the test keeps a raw pointer to fill its classes and a shared Calls record
 * to count connects and queried classes after the backend has been moved. A query needs a
 * namespace, a class and at least one property: it connects, fetches the class's instances, reads
 * the properties of each object in order and returns the converted value of the last one read. The
 * conversion table fixes which CIM types become which QVariant types and which give an invalid
 * result.
 */
#include "FakeWmiBackend.h"
#include "TestEnvironment.h"
#include "wmi/WMIHelper.h"

#include <QtTest>

// Lets CimValue be a QTest data column and travel inside a QVariant.
Q_DECLARE_METATYPE(CimValue)

namespace {
const QString cimv2 = QStringLiteral("root/cimv2");
const QString product = QStringLiteral("Win32_ComputerSystemProduct");

CimValue text(int p_type, const QString& p_text)
{
    // Text carries string-typed values and the last field the integer ones; the other field stays
    // empty or zero.
    return CimValue{p_type, p_text, 0};
}

CimValue bits(int p_type, qint32 p_bits)
{
    return CimValue{p_type, QString(), p_bits};
}
} // namespace

class TestWMIHelper : public QObject
{
    Q_OBJECT

private:
    // Owned by m_helper, so it is valid only while the helper lives.
    FakeWmiBackend* m_backend = nullptr;
    // The shared pointer keeps the counts readable no matter what the helper does with the
    // backend.
    std::shared_ptr<FakeWmiBackend::Calls> m_calls;
    std::unique_ptr<WMIHelper> m_helper;

    void setClass(const QString& p_className, const QList<WmiObject>& p_objects)
    {
        m_backend->classes.insert(p_className, p_objects);
    }
    QVariant queryProduct(const QStringList& p_properties)
    {
        // All three settings are set on each call, so an earlier query's settings never leak into
        // this one.
        m_helper->setNameSpace(cimv2);
        m_helper->setClassName(product);
        m_helper->setProperties(p_properties);
        return m_helper->query();
    }

private slots:
    void init()
    {
        auto backend = std::make_unique<FakeWmiBackend>();
        // The pointer and the counts are taken before the move, which leaves the local unique_ptr
        // empty.
        m_backend = backend.get();
        m_calls = backend->calls;
        m_helper = std::make_unique<WMIHelper>(std::move(backend));
    }

    void cleanup() { m_helper.reset(); }

    void conversion_data()
    {
        QTest::addColumn<CimValue>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("string") << text(CimString, QStringLiteral("4C4C4544-0042"))
                                << QVariant(QStringLiteral("4C4C4544-0042"));
        QTest::newRow("string up to its NUL")
            << text(CimString, QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"))
            << QVariant(QStringLiteral("ab"));
        QTest::newRow("char16") << text(CimChar16, QStringLiteral("Z")) << QVariant(QStringLiteral("Z"));
        QTest::newRow("boolean true") << bits(CimBoolean, -1) << QVariant(int(-1));
        // A boolean with all 16 bits set (0xFFFF) counts as true just as -1 does, and gives the
        // int -1.
        QTest::newRow("boolean true, 16 bits") << bits(CimBoolean, 0xFFFF) << QVariant(int(-1));
        QTest::newRow("boolean false") << bits(CimBoolean, 0) << QVariant(int(0));
        QTest::newRow("uint8") << bits(CimUint8, 200) << QVariant(uint(200));
        QTest::newRow("uint16") << bits(CimUint16, 65535) << QVariant(uint(65535));
        // The bits -1 read as an unsigned 32-bit value give 4294967295, that is 2^32 − 1.
        QTest::newRow("uint32 above the signed range") << bits(CimUint32, -1) << QVariant(uint(4294967295u));
        // A 64-bit unsigned value comes as text; the largest, 2^64 − 1, is parsed as qulonglong.
        QTest::newRow("uint64 above 32 bits") << text(CimUint64, QStringLiteral("18446744073709551615"))
                                              << QVariant(qulonglong(18446744073709551615ull));
        QTest::newRow("uint64 that is no number") << text(CimUint64, QStringLiteral("many")) << QVariant();
        // Signed integers, dates, arrays and text that is not a number all give an invalid result.
        QTest::newRow("sint32") << bits(CimSint32, 5) << QVariant();
        QTest::newRow("sint64") << text(CimSint64, QStringLiteral("5")) << QVariant();
        QTest::newRow("datetime") << text(CimDatetime, QStringLiteral("20260314102030.000000+060"))
                                  << QVariant();
        QTest::newRow("array of strings")
            << text(CimString | CimFlagArray, QStringLiteral("a")) << QVariant();
    }

    void conversion()
    {
        QFETCH(CimValue, value);
        QFETCH(QVariant, expected);
        setClass(product, {wmiObject({{QStringLiteral("Value"), value}})});
        const QVariant result = queryProduct({QStringLiteral("Value")});
        QCOMPARE(result.isValid(), expected.isValid());
        if (expected.isValid()) {
            // The type is compared on its own, so that, say, int 200 cannot pass for the expected
            // uint 200.
            QCOMPARE(result.userType(), expected.userType());
            QCOMPARE(result, expected);
        }
    }

    void noQueryWithoutArguments_data()
    {
        QTest::addColumn<QString>("nameSpace");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QStringList>("properties");
        QTest::newRow("no namespace") << QString() << product << QStringList{QStringLiteral("UUID")};
        QTest::newRow("no class") << cimv2 << QString() << QStringList{QStringLiteral("UUID")};
        QTest::newRow("no property") << cimv2 << product << QStringList();
    }

    void noQueryWithoutArguments()
    {
        QFETCH(QString, nameSpace);
        QFETCH(QString, className);
        QFETCH(QStringList, properties);
        setClass(product, {wmiObject({{QStringLiteral("UUID"), text(CimString, QStringLiteral("x"))}})});
        m_helper->setNameSpace(nameSpace);
        m_helper->setClassName(className);
        m_helper->setProperties(properties);
        QVERIFY(!m_helper->query().isValid());
        // With any argument empty, nothing reaches the backend: no connect and no class query.
        QCOMPARE(m_calls->connects, 0);
        QVERIFY(m_calls->queriedClasses.isEmpty());
    }

    void lastPropertyOfLastObjectWins()
    {
        setClass(product, {wmiObject({{QStringLiteral("A"), text(CimString, QStringLiteral("first A"))},
                                      {QStringLiteral("B"), text(CimString, QStringLiteral("first B"))}}),
                           wmiObject({{QStringLiteral("A"), text(CimString, QStringLiteral("second A"))},
                                      {QStringLiteral("B"), text(CimString, QStringLiteral("second B"))}})});
        // The value read last counts: B of the second object here, and A when the order of
        // properties is reversed.
        QCOMPARE(queryProduct({QStringLiteral("A"), QStringLiteral("B")}),
                 QVariant(QStringLiteral("second B")));
        QCOMPARE(queryProduct({QStringLiteral("B"), QStringLiteral("A")}),
                 QVariant(QStringLiteral("second A")));
        // A type that is not converted, read last, leaves an invalid result.
        setClass(product, {wmiObject({{QStringLiteral("A"), text(CimString, QStringLiteral("text"))},
                                      {QStringLiteral("B"), bits(CimSint32, 1)}})});
        // A signed 32-bit value read last makes the result invalid, even after the string read
        // just before it.
        QVERIFY(!queryProduct({QStringLiteral("A"), QStringLiteral("B")}).isValid());
    }

    void propertyThatCannotBeReadEndsThatObject()
    {
        // "A" is missing from the second object, so its "B" is not read: the first object's "B" stays.
        setClass(product, {wmiObject({{QStringLiteral("A"), text(CimString, QStringLiteral("first A"))},
                                      {QStringLiteral("B"), text(CimString, QStringLiteral("first B"))}}),
                           wmiObject({{QStringLiteral("B"), text(CimString, QStringLiteral("second B"))}})});
        QCOMPARE(queryProduct({QStringLiteral("A"), QStringLiteral("B")}),
                 QVariant(QStringLiteral("first B")));
    }

    void classWithoutInstancesGivesNothing()
    {
        setClass(product, {});
        // A class with no instances is queried once and gives an invalid result.
        QVERIFY(!queryProduct({QStringLiteral("UUID")}).isValid());
        QCOMPARE(m_calls->queriedClasses, QStringList{product});
    }

    void failuresAreLoggedAndGiveNothing()
    {
        // The backend knows only root/cimv2, so connecting fails and no class is queried.
        m_helper->setNameSpace(QStringLiteral("root/unknown"));
        m_helper->setClassName(product);
        m_helper->setProperties({QStringLiteral("UUID")});
        QTest::ignoreMessage(QtDebugMsg, "Could not connect");
        QVERIFY(!m_helper->query().isValid());
        QVERIFY(m_calls->queriedClasses.isEmpty());

        m_helper->setNameSpace(cimv2);
        // A class the backend does not know makes its query fail, and the failure is logged at
        // debug level.
        m_helper->setClassName(QStringLiteral("Win32_Nothing"));
        QTest::ignoreMessage(QtDebugMsg, "WMI Query failed.");
        QVERIFY(!m_helper->query().isValid());
    }

    void sameHelperAnswersAgainAfterNewSettings()
    {
        setClass(product, {wmiObject({{QStringLiteral("UUID"), text(CimString, QStringLiteral("uuid"))}})});
        setClass(QStringLiteral("Win32_BIOS"),
                 {wmiObject({{QStringLiteral("SerialNumber"), text(CimString, QStringLiteral("serial"))}})});
        QCOMPARE(queryProduct({QStringLiteral("UUID")}), QVariant(QStringLiteral("uuid")));
        // The namespace is kept from the previous query; only the class and the properties change.
        m_helper->setClassName(QStringLiteral("Win32_BIOS"));
        m_helper->setProperties({QStringLiteral("SerialNumber")});
        QCOMPARE(m_helper->query(), QVariant(QStringLiteral("serial")));
        // Two connects for two queries: the helper connects again on each query.
        QCOMPARE(m_calls->connects, 2);
    }
};

VELMIRA_TEST_MAIN(TestWMIHelper)

#include "tst_wmihelper.moc"
