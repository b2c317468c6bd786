#include "cpu_time.h"

#include <QFile>
#include <QList>
#include <QThread>

#include <unistd.h>

namespace support {

namespace {

// User and system time so far, in milliseconds, or -1.
qint64 cpuTimeMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The name in parentheses may hold spaces; the fields after it start
    // with the state, the third of the line: utime is the 14th, stime the 15th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();
    return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}

}  // namespace

qint64 cpuUsedOver(qint64 pid, int measureMs)
{
    const qint64 before = cpuTimeMs(pid);
    QThread::msleep(measureMs);
    const qint64 after = cpuTimeMs(pid);
    return before < 0 || after < 0 ? -1 : after - before;
}

}  // namespace support
