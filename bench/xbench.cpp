// Measures a program in a real window on an X server: the time from exec
// to its window being mapped (told by the server's MapNotify event, not by
// polling), and the CPU time and latency of each key press sent through
// the server. The program's CPU time is read from its own CPU clock.
//
//   xbench startup <runs> <program> [args...]
//   xbench keys <presses> <program> [args...]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>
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

pid_t launch(char** argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv);
        std::perror(argv[0]);
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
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

// Waits until the program's CPU clock has not moved for `quiet` seconds;
// returns the time of its last movement.
double waitForIdle(pid_t pid, double quiet)
{
    double last = cpuSeconds(pid), lastChange = now();
    while (now() - lastChange < quiet) {
        usleep(100);
        const double cpu = cpuSeconds(pid);
        if (cpu != last) {
            last = cpu;
            lastChange = now();
        }
    }
    return lastChange;
}

// Resident memory of the process, in MiB.
double residentMiB(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE* status = std::fopen(path, "r");
    if (!status)
        return -1;
    char line[256];
    double kib = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %lf kB", &kib) == 1)
            break;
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int startup(Display* display, int runs, char** program)
{
    std::vector<double> times;
    double resident = 0;
    for (int i = 0; i < runs; ++i) {
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, True);
        const double start = now();
        const pid_t pid = launch(program);
        Window window = 0;
        const double mapped = waitForMap(display, window, 10);
        if (i == 0 && mapped >= 0) {
            waitForIdle(pid, 0.3);
            resident = residentMiB(pid);
        }
        stop(pid);
        if (mapped < 0) {
            std::fprintf(stderr, "xbench: %s mapped no window\n", program[0]);
            return 1;
        }
        times.push_back((mapped - start) * 1000);
    }
    std::printf("startup %s: median %.1f ms over %d runs (min %.1f, max %.1f), resident %.1f MiB\n",
                commandLine(program).c_str(), median(times), runs, *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), resident);
    return 0;
}

int keys(Display* display, int presses, char** program)
{
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    const pid_t pid = launch(program);
    Window window = 0;
    if (waitForMap(display, window, 10) < 0) {
        std::fprintf(stderr, "xbench: %s mapped no window\n", program[0]);
        stop(pid);
        return 1;
    }
    waitForIdle(pid, 0.3);
    const KeyCode up = XKeysymToKeycode(display, XK_Up);
    const KeyCode down = XKeysymToKeycode(display, XK_Down);
    std::vector<double> cpu, latency;
    for (int i = 0; i < presses; ++i) {
        // Walk in and out again, so every press changes the frame.
        const KeyCode key = (i / 20) % 2 ? down : up;
        const double cpuBefore = cpuSeconds(pid);
        const double sent = now();
        XTestFakeKeyEvent(display, key, True, 0);
        XTestFakeKeyEvent(display, key, False, 0);
        XFlush(display);
        const double idle = waitForIdle(pid, 0.005);
        cpu.push_back((cpuSeconds(pid) - cpuBefore) * 1000);
        latency.push_back((idle - sent) * 1000);
    }
    stop(pid);
    std::printf("keys %s: %d presses, CPU per press median %.3f ms, latency median %.3f ms\n",
                program[0], presses, median(cpu), median(latency));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: xbench startup|keys <count> <program> [args...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xbench: cannot open the display\n");
        return 1;
    }
    const int count = std::atoi(argv[2]);
    const int status = std::strcmp(argv[1], "keys") == 0 ? keys(display, count, argv + 3)
                                                          : startup(display, count, argv + 3);
    XCloseDisplay(display);
    return status;
}
