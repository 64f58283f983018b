#pragma once

#include "wmi/WmiBackend.h"

// Answers the one question the program asks, "UUID" of "Win32_ComputerSystemProduct" in
// "root/cimv2", with the machine's identifier: the firmware's product UUID that the kernel shows
// (readable by root only on most systems), else the systemd machine id written as a UUID
// (8-4-4-4-12). Upper-case, as the Windows service reports the firmware's UUID. Firmware UUIDs
// that identify nothing (all zeros, all ones) are passed over. Other classes are unknown.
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

private:
    QString m_productUuidFile;
    QString m_machineIdFile;
    bool m_connected = false;
};
