// The CPU time a running program uses, read from /proc: a program that rests
// while nothing happens uses next to none, one that spins a core's worth.
#pragma once

#include <QtGlobal>

namespace support {

// Milliseconds of CPU time (user and system) process `pid` uses over the
// next `measureMs` of wall time; -1 when it is not there to measure.
qint64 cpuUsedOver(qint64 pid, int measureMs);

}  // namespace support
