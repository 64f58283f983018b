#pragma once

#include "wmi/WmiBackend.h"

#include <QByteArray>

// Answers the one question the program asks, "UUID" of "Win32_ComputerSystemProduct" in
// "root/cimv2", with the machine's identifier: the firmware's product UUID that the kernel shows
// (readable by root only on most systems), else an identifier of this program made from the
// systemd machine id. The machine id itself is confidential (it must not be shown or sent
// anywhere, and the program shows its identifier on screen and writes it to the log), so the
// identifier is, like systemd's application-specific ids, HMAC-SHA256 of a fixed id of the
// program keyed with the machine id, cut to 128 bits and written as a version-4 UUID.
// Upper-case, as the Windows service reports the firmware's UUID. Firmware UUIDs that identify
// nothing (all zeros, all ones) are passed over. Other classes are unknown.
class LinuxWmiBackend final : public WmiBackend
{
public:
    explicit LinuxWmiBackend(
        const QString& p_productUuidFile = QStringLiteral("/sys/class/dmi/id/product_uuid"),
        const QString& p_machineIdFile = QStringLiteral("/etc/machine-id"));

    bool connect(const QString& p_nameSpace) override;
    std::optional<QList<WmiObject>> instances(const QString& p_className) override;

    // The identifier; empty when neither source gives one.
    QString machineUuid() const;

    // The identifier of this program made from the 16 bytes of a machine id (8-4-4-4-12).
    static QString applicationSpecificId(const QByteArray& p_machineId);

private:
    QString m_productUuidFile;
    QString m_machineIdFile;
    bool m_connected = false;
};
