// Both viewers rest while nothing happens, tiled or floating. A window that
// asked to be maximized, and asked again whenever the compositor answered
// otherwise, spun with a compositor that never grants it (a tiling one).
#include <QThread>

#include "cpu_time.h"
#include "frames.h"
#include "session.h"
#include "stage.h"

using namespace scenarios;
using support::ToolResult;

namespace {

struct Placement {
    const char* name;
    const char* program;
    QString title;
    bool floating;
};

void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }

class IdleWayland : public ViewerScenario, public ::testing::WithParamInterface<Placement> {
protected:
    IdleWayland() : ViewerScenario(Backend::Wayland, GetParam().program, GetParam().title) {}
};

TEST_P(IdleWayland, UsesNoCpuWhileNothingHappens)
{
    const Placement& p = GetParam();
    if (p.title == e2e::vantage::kTitle)
        ASSERT_NO_FATAL_FAILURE(e2e::vantage::prepareDrive(drive));
    else
        ASSERT_NO_FATAL_FAILURE(e2e::glimpse::prepareDrive(drive));
    ASSERT_NO_FATAL_FAILURE(startAndWaitForWindow());
    const wayland::Session& session = waylandSession();
    const auto window = session.waitForWindow([&](const wayland::Window& w) { return w.title == p.title; });
    ASSERT_TRUE(window);
    if (p.floating != window->floating) {
        const QString criteria = QString("[app_id=\"%1\"]").arg(window->appId);
        const ToolResult toggled =
            session.run("swaymsg", {criteria, "floating", p.floating ? "enable" : "disable"});
        ASSERT_EQ(toggled.exitCode, 0) << toggled.err.toStdString();
    }
    // A frame drawn, then time for the compositor's answers to settle.
    ASSERT_NO_FATAL_FAILURE(pressKeys({"Up"}));
    QThread::msleep(1000);

    const qint64 used = support::cpuUsedOver(program.process().processId(), 2000);
    ASSERT_GE(used, 0) << "the program is gone; stderr: " << program.standardError().toStdString();
    // A resting program wakes for a tick or two at most; the loop took over
    // half a core.
    EXPECT_LE(used, 60) << used << " ms of CPU in 2 s of rest";
    EXPECT_TRUE(program.running());
}

INSTANTIATE_TEST_SUITE_P(Viewers, IdleWayland,
    ::testing::Values(Placement{"vantage_tiled", VANTAGE_PATH, e2e::vantage::kTitle, false},
                      Placement{"vantage_floating", VANTAGE_PATH, e2e::vantage::kTitle, true},
                      Placement{"glimpse_floating", GLIMPSE_PATH, e2e::glimpse::kTitle, true},
                      Placement{"glimpse_tiled", GLIMPSE_PATH, e2e::glimpse::kTitle, false}),
    [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

}  // namespace
