#include "wmi/LinuxWmiBackend.h"

#include <QFile>
#include <QRegularExpression>

namespace {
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
    const QString digits = p_hexDigits.toUpper().remove(QLatin1Char('-'));
    return digits == QString(digits.size(), QLatin1Char('0')) ||
           digits == QString(digits.size(), QLatin1Char('F'));
}

QString productUuid(const QString& p_path)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const QString text = firstLine(p_path);
    if (!uuid.match(text).hasMatch() || identifiesNothing(text))
        return QString();
    return text.toUpper();
}

QString machineId(const QString& p_path)
{
    static const QRegularExpression id(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    const QString text = firstLine(p_path);
    if (!id.match(text).hasMatch() || identifiesNothing(text))
        return QString();
    const QString digits = text.toUpper();
    return digits.mid(0, 8) + QLatin1Char('-') + digits.mid(8, 4) + QLatin1Char('-') + digits.mid(12, 4) +
           QLatin1Char('-') + digits.mid(16, 4) + QLatin1Char('-') + digits.mid(20);
}
} // namespace

LinuxWmiBackend::LinuxWmiBackend(const QString& p_productUuidFile, const QString& p_machineIdFile)
    : m_productUuidFile(p_productUuidFile), m_machineIdFile(p_machineIdFile)
{
}

bool LinuxWmiBackend::connect(const QString& p_nameSpace)
{
    QString nameSpace = p_nameSpace;
    nameSpace.replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_connected = nameSpace.compare(QLatin1String("root/cimv2"), Qt::CaseInsensitive) == 0;
    return m_connected;
}

std::optional<QList<WmiObject>> LinuxWmiBackend::instances(const QString& p_className)
{
    if (!m_connected ||
        p_className.compare(QLatin1String("Win32_ComputerSystemProduct"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    WmiObject product;
    const QString uuid = machineUuid();
    if (!uuid.isEmpty())
        product.set(QStringLiteral("UUID"), CimValue{CimString, uuid, 0});
    return QList<WmiObject>{product};
}

QString LinuxWmiBackend::machineUuid() const
{
    const QString uuid = productUuid(m_productUuidFile);
    return uuid.isEmpty() ? machineId(m_machineIdFile) : uuid;
}
