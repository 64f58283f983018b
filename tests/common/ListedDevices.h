#pragma once

#include "device/QMLDeviceInfoInterface.h"

#include <QDebug>
#include <QTest>

// The device facade once its listing is back. It lists the devices off the GUI thread, the
// start's listing too, so a facade just built knows no device yet.
inline QMLDeviceInfoInterface* listedDeviceFacade()
{
    QMLDeviceInfoInterface* facade = QMLDeviceInfoInterface::instance();
    if (!QTest::qWaitFor([facade] { return !facade->listingDevices(); }, 30000))
        qWarning() << "The device listing did not come back within 30 s";
    return facade;
}
