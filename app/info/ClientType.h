#pragma once

#include <QObject>

// The kind of client the interface runs in. This program is always a desktop client.
namespace ClientType {
Q_NAMESPACE

enum ClientType
{
    ClientUndef = -1,
    ClientDesktop = 0,
    ClientMobile = 1,
    ClientWeb = 2
};
Q_ENUM_NS(ClientType)

} // namespace ClientType
