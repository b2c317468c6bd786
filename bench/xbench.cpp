// Measures a program in a real window on an X server: the time from exec
// to its window being mapped (told by the server's MapNotify event, not by
// polling), and the CPU time, latency and area sent to the window for each
// key press sent through the server. The program's CPU time is read from
// its own CPU clock; the area from the server's damage reports.
//
//   xbench startup <runs> <reference> [args...] -- <program> [args...]
//       starts the two in turn, run after run, so that both see the same
//       machine, and gives the program's median beside the reference's
//   xbench keys <presses> [--size WxH] [--paced MS] <program> [args...]
//       with --size the window is resized to W x H before the presses;
//       with --paced the window gets the focus as a window manager gives
//       it, the pointer is parked outside it (or in the screen's far
//       corner when it fills the screen), and a press is sent every MS
//       milliseconds, each one's CPU time read when the next is due; the
//       worst press is marked "read from disk" when the program took a
//       page fault that read from disk during it (the machine's doing)
//   xbench once <timeout s> [--no-window] <program> [args...]
//       one start, for a script that alternates programs itself: prints
//       "<mapped ms> <first frame ms> <peak MiB> <CPU ms>", the peak read
//       once the program is idle, the CPU time (all its threads') read as
//       the window is mapped; with --no-window the time is from exec to
//       exit, the peak and the CPU time the kernel's for the ended
//       process, and the frame "-". A
//       program that ends before it is measured, fails, writes to standard
//       error (a refusal with a message box) or outlasts the timeout
//       prints "refused: " and the first two lines it wrote (a message and,
//       often, its reason), or what happened
//   xbench hold <ms> <per second> [--size WxH] <program> [args...]
//       Down held for <ms> with the server's autorepeat at <per second>
//       (the first repeat after 250 ms): how many presses the window got,
//       and the delay from each press to the first drawing after it, by
//       the server's own timestamps
// Qt's headers (through the harness) before Xlib's, whose macros they use.
#include "x_held_key.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double cpuSeconds(pid_t pid)
{
    clockid_t clock;
    if (clock_getcpuclockid(pid, &clock) != 0)
        return -1;
    timespec ts;
    if (clock_gettime(clock, &ts) != 0)
        return -1;
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Page faults the program took that had to read from disk (a page of a
// library the system had dropped, say): a press that takes one waits on
// the machine, not on its own work.
long majorFaults(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* file = std::fopen(path, "r");
    if (!file)
        return 0;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // The fields after the name, which ends at the last ')': majflt is the
    // tenth of them.
    const char* after = read ? std::strrchr(line, ')') : nullptr;
    long value = 0;
    if (after && std::sscanf(after + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %ld", &value) != 1)
        value = 0;
    return value;
}

// With descriptors given, the program's standard output and error go there.
pid_t launch(char** argv, int outputFd = -1, int errorFd = -1)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (outputFd >= 0)
            dup2(outputFd, 1);
        if (errorFd >= 0)
            dup2(errorFd, 2);
        execvp(argv[0], argv);
        std::perror(argv[0]);
        _exit(127);
    }
    return pid;
}

// Asks the program to end, and ends it if it has not within 5 s (one that
// catches the signal and then hangs, say).
void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 5000; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Waits for the first top-level window to be mapped; returns the time.
double waitForMap(Display* display, Window& mapped, double timeout)
{
    const double deadline = now() + timeout;
    while (now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify) {
                mapped = event.xmap.window;
                return now();
            }
        }
        usleep(100);
    }
    return -1;
}

// Waits until the program's CPU clock has not moved for `quiet` seconds,
// or until the deadline; returns the time of its last movement.
double waitForIdle(pid_t pid, double quiet, double deadline = HUGE_VAL)
{
    double last = cpuSeconds(pid), lastChange = now();
    while (now() - lastChange < quiet && now() < deadline) {
        usleep(100);
        const double cpu = cpuSeconds(pid);
        if (cpu != last) {
            last = cpu;
            lastChange = now();
        }
    }
    return lastChange;
}

// A figure of /proc/<pid>/status, in MiB: VmRSS now, VmHWM the peak.
double statusMiB(pid_t pid, const char* field)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE* status = std::fopen(path, "r");
    if (!status)
        return -1;
    char line[256];
    double kib = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            std::sscanf(line + length + 1, "%lf", &kib);
            break;
        }
    std::fclose(status);
    return kib / 1024;
}

// The command as it was given, for the report.
std::string commandLine(char** program)
{
    std::string line = program[0];
    for (char** arg = program + 1; *arg; ++arg)
        line += std::string(" ") + *arg;
    return line;
}

struct Summary {
    double median, min, max, p99;
};

Summary summarize(std::vector<double> values)
{
    if (values.empty())
        return {0, 0, 0, 0};
    std::sort(values.begin(), values.end());
    const std::size_t p99 = std::min(values.size() - 1, values.size() * 99 / 100);
    return {values[values.size() / 2], values.front(), values.back(), values[p99]};
}

struct Startup {
    double ms = -1;       // exec to the window mapped
    double cpuMs = -1;    // the CPU time the program had used by then
    double frameMs = -1;  // exec to the first pixels drawn in it
    double residentMiB = 0, peakMiB = 0;
    int endStatus = -1;   // its wait status when it ended by itself
};

// A window may go before it is looked at: its errors are no fault.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// One start: exec to mapped window and to its first frame (the first
// drawing the server reports in it: every top-level window is watched from
// its creation, so none is missed), then, once idle, the memory it holds.
// The timeout bounds the wait for the frame and, after it, for the idle.
Startup startOnce(Display* display, int damageEvent, char** program, double timeout = 10, int outputFd = -1,
                  int errorFd = -1)
{
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    const double start = now();
    const pid_t pid = launch(program, outputFd, errorFd);
    Startup result;
    Window mapped = 0;
    const double deadline = start + timeout;
    const auto ended = [&] {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid)
            return false;
        result.endStatus = status;
        return true;
    };
    while (now() < deadline && result.frameMs < 0 && !ended()) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify) {
                XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
            } else if (event.type == MapNotify && !mapped) {
                mapped = event.xmap.window;
                result.ms = (now() - start) * 1000;
                result.cpuMs = cpuSeconds(pid) * 1000;
            } else if (event.type == damageEvent + XDamageNotify && mapped
                       && reinterpret_cast<const XDamageNotifyEvent&>(event).drawable == mapped) {
                result.frameMs = (now() - start) * 1000;
                break;
            }
        }
        usleep(100);
    }
    if (result.frameMs >= 0 && result.endStatus < 0) {
        waitForIdle(pid, 0.3, now() + timeout);
        result.residentMiB = statusMiB(pid, "VmRSS");
        result.peakMiB = statusMiB(pid, "VmHWM");
    }
    if (result.endStatus < 0 && !ended())
        stop(pid);
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);
    XSync(display, True);
    return result;
}

int startup(Display* display, int runs, char** reference, char** program)
{
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "xbench: the X server has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    std::vector<double> times[2], frames[2], resident[2], peak[2];
    char** const programs[2] = {reference, program};
    for (int i = 0; i < runs; ++i) {
        for (int p = 0; p < 2; ++p) {
            const Startup run = startOnce(display, damageEvent, programs[p]);
            if (run.frameMs < 0) {
                std::fprintf(stderr, "xbench: %s showed no window\n", programs[p][0]);
                return 1;
            }
            times[p].push_back(run.ms);
            frames[p].push_back(run.frameMs);
            resident[p].push_back(run.residentMiB);
            peak[p].push_back(run.peakMiB);
        }
    }
    Summary ms[2], frame[2];
    for (int p = 0; p < 2; ++p) {
        ms[p] = summarize(times[p]);
        frame[p] = summarize(frames[p]);
        std::printf("  %-46s mapped %6.1f ms (%.1f-%.1f), first frame %6.1f ms (%.1f-%.1f), "
                    "resident %5.1f MiB, peak %5.1f MiB\n",
                    commandLine(programs[p]).c_str(), ms[p].median, ms[p].min, ms[p].max, frame[p].median,
                    frame[p].min, frame[p].max, summarize(resident[p]).median, summarize(peak[p]).median);
    }
    std::printf("  ratio of medians over %d alternating runs: mapped %.2f, first frame %.2f\n", runs,
                ms[1].median / ms[0].median, frame[1].median / frame[0].median);
    return 0;
}

// A file for a program's standard error, gone when closed.
int scratchFile()
{
    char path[] = "/tmp/xbench-XXXXXX";
    const int fd = mkostemp(path, O_CLOEXEC);
    if (fd >= 0)
        unlink(path);
    return fd;
}

// The first two lines the program wrote there, on one line.
std::string whatItSaid(int fd)
{
    char text[4096] = {};
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    std::string said(text, got > 0 ? std::size_t(got) : 0);
    while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back())))
        said.pop_back();
    if (const auto first = said.find('\n'); first != std::string::npos)
        said = said.substr(0, first) + " / " + said.substr(first + 1, said.find('\n', first + 1) - first - 1);
    return said.size() > 200 ? said.substr(0, 197) + "..." : said;
}

// Why a program counts as refused: what it wrote, or how it ended.
std::string refusal(int errorFd, int status)
{
    if (const std::string said = whatItSaid(errorFd); !said.empty())
        return said;
    char why[64];
    if (WIFSIGNALED(status))
        std::snprintf(why, sizeof why, "killed by signal %d", WTERMSIG(status));
    else
        std::snprintf(why, sizeof why, "ended with status %d", WEXITSTATUS(status));
    return why;
}

int once(Display* display, double timeout, char** program)
{
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "xbench: the X server has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const int output = open("/dev/null", O_WRONLY | O_CLOEXEC), errors = scratchFile();
    const Startup run = startOnce(display, damageEvent, program, timeout, output, errors);
    if (run.frameMs < 0 && run.endStatus < 0) {
        std::printf("refused: no window drawn within %.0f s\n", timeout);
        return 1;
    }
    if (run.endStatus >= 0 || !whatItSaid(errors).empty()) {
        std::printf("refused: %s\n", refusal(errors, run.endStatus).c_str());
        return 1;
    }
    std::printf("%.1f %.1f %.1f %.1f\n", run.ms, run.frameMs, run.peakMiB, run.cpuMs);
    return 0;
}

int onceWithoutWindow(double timeout, char** program)
{
    const int output = open("/dev/null", O_WRONLY | O_CLOEXEC), errors = scratchFile();
    const double start = now(), deadline = start + timeout;
    const pid_t pid = launch(program, output, errors);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) != pid) {
        if (now() >= deadline) {
            stop(pid);
            std::printf("refused: still running after %.0f s\n", timeout);
            return 1;
        }
        usleep(200);
    }
    const double ms = (now() - start) * 1000;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("refused: %s\n", refusal(errors, status).c_str());
        return 1;
    }
    const double cpuMs = (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1000
                         + (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1000;
    std::printf("%.1f - %.1f %.1f\n", ms, double(usage.ru_maxrss) / 1024, cpuMs);
    return 0;
}

// Resizes the window as a person would, and waits until it has the size.
void resizeTo(Display* display, Window window, int width, int height)
{
    XWindowAttributes current;
    if (XGetWindowAttributes(display, window, &current) && current.width == width && current.height == height)
        return;
    XSelectInput(display, window, StructureNotifyMask);
    XResizeWindow(display, window, unsigned(width), unsigned(height));
    XSync(display, False);
    const double deadline = now() + 2;
    while (now() < deadline) {
        XEvent event;
        if (XCheckTypedWindowEvent(display, window, ConfigureNotify, &event)
            && event.xconfigure.width == width && event.xconfigure.height == height)
            return;
        usleep(1000);
    }
    std::fprintf(stderr, "xbench: the window did not take the size %d x %d\n", width, height);
}

// Pixels the program sent to its window since the last call.
long long takeDamagedArea(Display* display, int damageEvent)
{
    XSync(display, False);
    long long area = 0;
    XEvent event;
    while (XCheckTypedEvent(display, damageEvent + XDamageNotify, &event)) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        area += (long long)damage.area.width * damage.area.height;
    }
    return area;
}

struct Started {
    pid_t pid = 0;  // 0 when it showed no window
    Window window = 0;
    XWindowAttributes attributes{};
};

// Starts the program, waits for its window, gives it the size asked for
// (none: its own) and waits until the program is idle.
Started startAndMap(Display* display, char** program, int width, int height)
{
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    Started started;
    const pid_t pid = launch(program);
    if (waitForMap(display, started.window, 10) < 0) {
        std::fprintf(stderr, "xbench: %s mapped no window\n", program[0]);
        stop(pid);
        return {};
    }
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);
    if (width > 0)
        resizeTo(display, started.window, width, height);
    waitForIdle(pid, 0.3);
    XGetWindowAttributes(display, started.window, &started.attributes);
    started.pid = pid;
    return started;
}

// Gives the window the keyboard as a window manager does, and moves the
// pointer off it, so that no enter or leave event reaches the program;
// false when the window fills the screen and the pointer is in its corner.
bool focusLikeAWindowManager(Display* display, Window window, const XWindowAttributes& attributes)
{
    const Screen* screen = DefaultScreenOfDisplay(display);
    int x = screen->width - 1, y = screen->height - 1;
    if (attributes.x + attributes.width < screen->width)
        x = attributes.x + attributes.width + (screen->width - attributes.x - attributes.width) / 2;
    else if (attributes.y + attributes.height < screen->height)
        y = attributes.y + attributes.height + (screen->height - attributes.y - attributes.height) / 2;
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    return x >= attributes.x + attributes.width || y >= attributes.y + attributes.height;
}

int keys(Display* display, int presses, int width, int height, int pacedMs, char** program)
{
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "xbench: the X server has no DAMAGE extension\n");
        return 1;
    }
    const Started started = startAndMap(display, program, width, height);
    if (!started.pid)
        return 1;
    const pid_t pid = started.pid;
    const Window window = started.window;
    XWindowAttributes attributes = started.attributes;
    bool pointerOutside = false;
    if (pacedMs > 0) {
        pointerOutside = focusLikeAWindowManager(display, window, attributes);
        waitForIdle(pid, 0.3);
    }
    // Every rectangle the program draws into its window, as it draws it.
    // It goes with the window when the program ends.
    XDamageCreate(display, window, XDamageReportRawRectangles);
    takeDamagedArea(display, damageEvent);
    const KeyCode up = XKeysymToKeycode(display, XK_Up);
    const KeyCode down = XKeysymToKeycode(display, XK_Down);
    std::vector<double> cpu, latency, area;
    std::vector<long> faults;
    double due = now();
    for (int i = 0; i < presses; ++i) {
        // Walk in and out again, so every press changes the frame.
        const KeyCode key = (i / 20) % 2 ? down : up;
        const double cpuBefore = cpuSeconds(pid);
        const long faultsBefore = majorFaults(pid);
        const double sent = now();
        XTestFakeKeyEvent(display, key, True, 0);
        XTestFakeKeyEvent(display, key, False, 0);
        XFlush(display);
        if (pacedMs > 0) {
            due += pacedMs / 1000.0;
            while (now() < due)
                usleep(200);
            latency.push_back(0);
        } else {
            const double idle = waitForIdle(pid, 0.005);
            latency.push_back((idle - sent) * 1000);
        }
        cpu.push_back((cpuSeconds(pid) - cpuBefore) * 1000);
        faults.push_back(majorFaults(pid) - faultsBefore);
        area.push_back(double(takeDamagedArea(display, damageEvent)));
    }
    stop(pid);
    const auto worst = std::max_element(cpu.begin(), cpu.end()) - cpu.begin();
    const Summary c = summarize(cpu), l = summarize(latency), a = summarize(area);
    std::printf("  %-40s window %d x %d: %d presses%s, CPU per press median %.3f ms, p99 %.3f, "
                "max %.3f (press %d%s), min %.3f",
                program[0], attributes.width, attributes.height, presses,
                pacedMs <= 0     ? ""
                : pointerOutside ? " paced, focused, pointer outside"
                                 : " paced, focused, pointer in the far corner",
                c.median, c.p99, c.max,
                int(worst) + 1, !faults.empty() && faults[std::size_t(worst)] > 0 ? ", read from disk" : "",
                c.min);
    if (pacedMs <= 0)
        std::printf(", latency median %.3f ms", l.median);
    std::printf(", sent per press median %.0f px (%.1f %% of the window)\n", a.median,
                100 * a.median / (double(attributes.width) * attributes.height));
    return 0;
}

int hold(Display* display, int ms, int perSecond, int width, int height, char** program)
{
    const Started started = startAndMap(display, program, width, height);
    if (!started.pid)
        return 1;
    const pid_t pid = started.pid;
    XWindowAttributes attributes = started.attributes;
    focusLikeAWindowManager(display, started.window, attributes);
    waitForIdle(pid, 0.3);
    const double cpuBefore = cpuSeconds(pid);
    const support::HeldKey held = support::holdKeyWatched(DisplayString(display), "Down", ms,
                                                          {.delayMs = 250, .perSecond = perSecond});
    const double cpu = (cpuSeconds(pid) - cpuBefore) * 1000;
    stop(pid);
    if (!held.failure.isEmpty()) {
        std::fprintf(stderr, "xbench: %s\n", qPrintable(held.failure));
        return 1;
    }
    std::vector<long> drawn = held.delays();
    if (!drawn.empty() && drawn.back() < 0)
        drawn.pop_back();  // the presses from there on got no frame
    const std::vector<double> delays(drawn.begin(), drawn.end());
    const Summary d = summarize(delays);
    std::printf("  %-40s window %d x %d: Down held %d ms at %d a second: %zu presses, %zu drawn, "
                "press to frame median %.0f ms, p99 %.0f, max %.0f; CPU %.1f ms a press\n",
                program[0], attributes.width, attributes.height, ms, perSecond, held.presses.size(),
                delays.size(), d.median, d.p99, d.max, held.presses.empty() ? 0.0 : cpu / held.presses.size());
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: xbench startup <runs> <reference> [args...] -- <program> [args...]\n"
                         "       xbench keys <presses> [--size WxH] [--paced MS] <program> [args...]\n"
                         "       xbench once <timeout s> [--no-window] <program> [args...]\n"
                         "       xbench hold <ms> <per second> [--size WxH] <program> [args...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return usage();
    if (std::strcmp(argv[1], "once") == 0) {
        const double timeout = std::atof(argv[2]);
        const bool windowless = std::strcmp(argv[3], "--no-window") == 0;
        char** const program = argv + 3 + (windowless ? 1 : 0);
        if (timeout <= 0 || !*program)
            return usage();
        if (windowless)
            return onceWithoutWindow(timeout, program);
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            std::fprintf(stderr, "xbench: cannot open the display\n");
            return 1;
        }
        const int status = once(display, timeout, program);
        XCloseDisplay(display);
        return status;
    }
    const int count = std::atoi(argv[2]);
    char** rest = argv + 3;
    char** program = nullptr;
    int width = 0, height = 0, pacedMs = 0;
    const bool startupMode = std::strcmp(argv[1], "startup") == 0;
    const bool holdMode = std::strcmp(argv[1], "hold") == 0;
    int perSecond = 0;
    if (startupMode) {
        for (char** arg = rest; *arg; ++arg)
            if (std::strcmp(*arg, "--") == 0) {
                *arg = nullptr;  // ends the reference's arguments
                program = arg + 1;
                break;
            }
        if (!program || !*program || !*rest)
            return usage();
    } else if (holdMode || std::strcmp(argv[1], "keys") == 0) {
        if (holdMode) {
            if ((perSecond = std::atoi(rest[0])) <= 0 || perSecond > 1000 || !rest[1])
                return usage();
            ++rest;
        }
        if (std::strcmp(rest[0], "--size") == 0) {
            if (!rest[1] || std::sscanf(rest[1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
                return usage();
            rest += 2;
        }
        if (rest[0] && std::strcmp(rest[0], "--paced") == 0) {
            if (!rest[1] || (pacedMs = std::atoi(rest[1])) <= 0)
                return usage();
            rest += 2;
        }
        program = rest;
        if (!*program)
            return usage();
    } else {
        return usage();
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xbench: cannot open the display\n");
        return 1;
    }
    const int status = startupMode ? startup(display, count, rest, program)
                       : holdMode  ? hold(display, count, perSecond, width, height, program)
                                   : keys(display, count, width, height, pacedMs, program);
    XCloseDisplay(display);
    return status;
}
