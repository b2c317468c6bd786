/*
 * Runs programs and tools as child processes, and drives and watches a display for the tests.
 * Display turns lists of steps into calls of keys and click, and polls grab until the caller's
 * check has no complaint. Program wraps one QProcess and gathers its output over time, while
 * HeldKey matches the times of key presses with those of frames. Failures come back as values from
 * the tools and waits, but as fatal GoogleTest failures from the pressing methods.
 */
#include "display.h"

#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

#include <gtest/gtest.h>

namespace support {

// Measures from each press to the first frame at or after it; the binary search needs frames in
// ascending order. A press whose successor comes no later than that frame is left out. Presses at
// 0, 30 and 60 with frames at 40 and 70 give 10 and 10, as the press at 0 was overtaken. A press
// with no frame after it adds -1 and ends the list.
std::vector<long> HeldKey::delays(std::size_t firstPresses) const
{
    std::vector<long> result;
    const std::size_t count = std::min(firstPresses, presses.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto frame = std::lower_bound(frames.begin(), frames.end(), presses[i]);
        if (frame == frames.end()) {
            result.push_back(-1);
            break;
        }
        const bool overtaken = i + 1 < presses.size() && presses[i + 1] <= *frame;
        if (!overtaken)
            result.push_back(*frame - presses[i]);
    }
    return result;
}

// The -1 can only be the last entry, and has to be looked for first because the maximum would hide
// it behind any real delay. With nothing measured the result is 0.
long HeldKey::worstDelay(std::size_t firstPresses) const
{
    const std::vector<long> all = delays(firstPresses);
    if (!all.empty() && all.back() < 0)
        return -1;
    return all.empty() ? 0 : *std::max_element(all.begin(), all.end());
}

namespace {

// Where a failing test keeps the screen it last saw: named after the test.
QString shotName()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = test ? QString("%1.%2").arg(test->test_suite_name(), test->name()) : QString("screen");
    // Names of parameterized tests contain slashes, which would otherwise be taken for folders in
    // the path.
    return name.replace('/', '_') + "-mismatch.png";
}

}  // namespace

// exitCode is set only after a normal exit; a failed start, a timeout or a crash leaves the
// default. The timeout applies to starting and to finishing separately.
ToolResult runTool(QProcess& process, const QString& program, const QStringList& args, int timeoutMs)
{
    process.start(program, args);
    ToolResult result;
    if (!process.waitForStarted(timeoutMs)) {
        result.err = program + ": " + process.errorString();
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        result.err = program + ": timed out";
        return result;
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps the tool's messages untranslated and its output in UTF-8, which is how it is decoded.
    env.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(env);
    return runTool(process, program, args, timeoutMs);
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (done())
            return true;
        if (timer.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(100);
    }
}

QStringList repeated(const QString& key, int n)
{
    QStringList keys;
    for (int i = 0; i < n; ++i)
        keys << key;
    return keys;
}

void Display::pressKeys(const QStringList& keyList, int delayMs) const
{
    const ToolResult r = keys(keyList, delayMs);
    ASSERT_EQ(r.exitCode, 0) << "pressing keys failed: " << r.err.toStdString();
}

// Neighbouring keys are gathered into one call so that delayMs applies between them, and are sent
// before each click to keep the order: "Up", "click:400,300", "Up" makes three calls.
void Display::pressAndClick(const QStringList& steps, QPoint origin, int delayMs) const
{
    QStringList pending;
    const auto flush = [&] {
        if (!pending.isEmpty())
            pressKeys(pending, delayMs);
        pending.clear();
    };
    for (const QString& step : steps) {
        if (!step.startsWith("click:")) {
            pending << step;
            continue;
        }
        // A fatal failure in pressKeys returns only from pressKeys, so it must be checked here to
        // stop the remaining steps.
        ASSERT_NO_FATAL_FAILURE(flush());
        const QStringList xy = step.mid(6).split(',');
        ASSERT_EQ(xy.size(), 2) << step.toStdString();
        const ToolResult r = click(origin + QPoint(xy[0].toInt(), xy[1].toInt()));
        ASSERT_EQ(r.exitCode, 0) << "click failed: " << r.err.toStdString();
    }
    flush();
}

QString Display::waitForScreen(const std::function<QString(const QImage&)>& mismatch, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const QImage screen = grab();
        const QString complaint = screen.isNull() ? QString("no picture of the screen") : mismatch(screen);
        if (complaint.isEmpty())
            return complaint;
        if (timer.elapsed() > timeoutMs) {
            // Keep what was on the screen for whoever reads the failure.
            const QString shot = QDir::temp().filePath(shotName());
            screen.save(shot);
            return complaint + " (screen saved to " + shot + ")";
        }
        QThread::msleep(30);
    }
}

Program::Program(const QString& path, const QProcessEnvironment& env) : process_(std::make_unique<QProcess>())
{
    process_->setProgram(path);
    process_->setProcessEnvironment(env);
    // Children die with the test run, even when it crashes half-way.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// A moved-from Program holds no process, hence the null check.
Program::~Program()
{
    if (process_)
        kill();
}

Program::Program(Program&&) noexcept = default;
Program& Program::operator=(Program&&) noexcept = default;

// A running process keeps the environment it was started with, so call this before start().
void Program::setEnv(const QString& name, const QString& value)
{
    QProcessEnvironment env = process_->processEnvironment();
    env.insert(name, value);
    process_->setProcessEnvironment(env);
}

void Program::removeEnv(const QString& name)
{
    QProcessEnvironment env = process_->processEnvironment();
    env.remove(name);
    process_->setProcessEnvironment(env);
}

bool Program::start()
{
    process_->start();
    return process_->waitForStarted(20000);
}

bool Program::running()
{
    if (process_->state() == QProcess::NotRunning)
        return false;
    process_->waitForFinished(0);  // lets QProcess notice an exit without an event loop
    return process_->state() != QProcess::NotRunning;
}

// The state is checked first because waitForFinished returns false for a process that has already
// ended.
bool Program::waitForExit(int timeoutMs)
{
    return process_->state() == QProcess::NotRunning || process_->waitForFinished(timeoutMs);
}

// Gives -1 after a crash or a kill; the value means something only once the program has ended.
int Program::exitCode() const
{
    return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

QString Program::standardError()
{
    // Reading empties QProcess's buffer, so the text is accumulated and each call returns
    // everything read so far.
    stderr_ += QString::fromUtf8(process_->readAllStandardError());
    return stderr_;
}

QString Program::standardOutput()
{
    stdout_ += QString::fromUtf8(process_->readAllStandardOutput());
    return stdout_;
}

QString Program::errorLineWith(const QString& needle)
{
    for (const QString& line : standardError().split('\n'))
        if (line.contains(needle))
            return line;
    return {};
}

void Program::kill()
{
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

}  // namespace support
