#pragma once

#include <QDateTime>

// The engine's local wall clock. Rules that depend on the time of day or on how old a value is
// read it here, so that tests can drive it.
namespace Clock {

using NowFunction = QDateTime (*)();

// The current local date and time, from the function set by setNowFunction or from the system.
QDateTime now();

// Replaces the clock (tests); nullptr restores the system clock. Safe against concurrent now().
void setNowFunction(NowFunction p_now);

} // namespace Clock
