/*
 * Finds the machine's identifier in two files. The firmware product UUID is tried first. When it
 * is unreadable, malformed or all 0 or all F, the machine id is turned into a version-4 UUID
 * through HMAC-SHA256 instead. connect accepts only the cimv2 namespace, and instances answers
 * only the product class after a successful connect, reading both files again on every call.
 */
#include "wmi/LinuxWmiBackend.h"

#include <QByteArray>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

namespace {
// An unreadable file gives an empty string, which then fails the pattern checks of both callers.
QString firstLine(const QString& p_path)
{
    QFile file(p_path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readLine(256)).trimmed();
}

// Whether the hexadecimal digits of an identifier are all 0 or all F.
bool identifiesNothing(const QString& p_hexDigits)
{
    // Case is folded and hyphens are dropped first, so a dashed UUID and a bare 32-digit id are
    // judged alike.
    const QString digits = p_hexDigits.toUpper().remove(QLatin1Char('-'));
    return digits == QString(digits.size(), QLatin1Char('0')) ||
           digits == QString(digits.size(), QLatin1Char('F'));
}

QString productUuid(const QString& p_path)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const QString text = firstLine(p_path);
    // The full pattern is checked before the all-0 or all-F test. The result is upper-cased
    // whatever case the file used.
    if (!uuid.match(text).hasMatch() || identifiesNothing(text))
        return QString();
    return text.toUpper();
}

// The program's own 128-bit id, hashed with the machine id as the key. Fixed: the identifier must
// stay the same from one run, and one version, to the next.
constexpr char applicationId[] = "19582a2636bd4ee99ec6a1ba92903cb5";

QString machineId(const QString& p_path)
{
    static const QRegularExpression id(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    const QString text = firstLine(p_path);
    if (!id.match(text).hasMatch() || identifiesNothing(text))
        return QString();
    // The 32 matched digits decode to exactly 16 bytes.
    return LinuxWmiBackend::applicationSpecificId(QByteArray::fromHex(text.toLatin1()));
}
} // namespace

QString LinuxWmiBackend::applicationSpecificId(const QByteArray& p_machineId)
{
    // The fixed program id is the message and the machine id is the key. Of the 32 bytes of the
    // HMAC, only the first 16 are kept.
    QByteArray id = QMessageAuthenticationCode::hash(QByteArray::fromHex(applicationId), p_machineId,
                                                     QCryptographicHash::Sha256)
                        .left(16);
    // A random (version 4) UUID of the variant of RFC 4122.
    id[6] = char((uchar(id.at(6)) & 0x0f) | 0x40);
    // Byte 6 keeps its low nibble under a 4, for example 0x9C becomes 0x4C. Byte 8 keeps its low
    // six bits under the bits 10, so 0xE7 becomes 0x27 | 0x80 = 0xA7.
    id[8] = char((uchar(id.at(8)) & 0x3f) | 0x80);
    const QString digits = QString::fromLatin1(id.toHex().toUpper());
    // The 16 bytes give 32 hex digits, cut 8-4-4-4-12 at offsets 0, 8, 12, 16 and 20.
    return digits.mid(0, 8) + QLatin1Char('-') + digits.mid(8, 4) + QLatin1Char('-') + digits.mid(12, 4) +
           QLatin1Char('-') + digits.mid(16, 4) + QLatin1Char('-') + digits.mid(20);
}

LinuxWmiBackend::LinuxWmiBackend(const QString& p_productUuidFile, const QString& p_machineIdFile)
    : m_productUuidFile(p_productUuidFile), m_machineIdFile(p_machineIdFile)
{
}

bool LinuxWmiBackend::connect(const QString& p_nameSpace)
{
    QString nameSpace = p_nameSpace;
    nameSpace.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes become slashes first, so "root\cimv2" and "ROOT/CIMV2" both connect. Any other
    // namespace leaves the backend disconnected, even after an earlier success.
    m_connected = nameSpace.compare(QLatin1String("root/cimv2"), Qt::CaseInsensitive) == 0;
    return m_connected;
}

std::optional<QList<WmiObject>> LinuxWmiBackend::instances(const QString& p_className)
{
    // Without a connection, or for another class, the query fails with nothing rather than
    // returning an empty list.
    if (!m_connected ||
        p_className.compare(QLatin1String("Win32_ComputerSystemProduct"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    WmiObject product;
    const QString uuid = machineUuid();
    // With no identifier, one object without a UUID property is still returned, so the caller's
    // get("UUID") gives nothing while the query itself succeeds.
    if (!uuid.isEmpty())
        product.set(QStringLiteral("UUID"), CimValue{CimString, uuid, 0});
    return QList<WmiObject>{product};
}

QString LinuxWmiBackend::machineUuid() const
{
    const QString uuid = productUuid(m_productUuidFile);
    return uuid.isEmpty() ? machineId(m_machineIdFile) : uuid;
}
