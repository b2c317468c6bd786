// Ten thousand key presses in a row through the window, each painted: every
// one is handled to the end, the distance lands where the whole steps and
// the bounds put it, and memory stays where it was after the first hundred.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/program_state.h"
#include "window/dispatch.h"
#include "form1.h"
#include "window/form_window.h"
#include "test_support.h"

using namespace forms;

TEST(GlimpseFlood, TenThousandPressesAreAllHandledAndLeaveMemoryFlat)
{
    fixtures::ScratchDrive drive;
    std::string grid;
    for (int k = 0; k < 1600; ++k)
        grid += std::to_string(k) + ((k + 1) % 40 ? "," : "\n");
    drive.write("Игровые проекты/Rockpool/library/tarn1.pic", grid);
    drive.writeImage("p.bmp", fixtures::solidImage(300, 300, Qt::green));
    drive.writeImage("b.bmp", fixtures::solidImage(4, 9, Qt::red));
    const fixtures::NotFailed notFailed;
    glimpse::Form1 form;
    ASSERT_NO_FATAL_FAILURE(fixtures::startForm(form));

    int handled = 0;
    const auto handler = form.Picture1.KeyDown;
    form.Picture1.KeyDown = [&](std::int16_t& key, std::int16_t& shift) {
        handler(key, shift);
        ++handled;  // only once the viewer's handler has returned
    };
    const auto press = [&](const fixtures::HeldKeys& keys) { fixtures::holdKeys(form, keys); };

    // From 10: 9 Ups reach 1, 51 more stay there; 40 Downs walk to 41.
    press({{Qt::Key_Up, 60}, {Qt::Key_Down, 40}});
    ASSERT_EQ(form.x, 41);
    const std::int64_t afterHundred = fixtures::memoryInUse();

    // 9 Downs reach 50 and 2991 stay; 49 Ups reach 1 and 4951 stay;
    // 1880 other keys only place the subject again; 20 Downs walk to 21.
    press({{Qt::Key_Down, 3000}, {Qt::Key_Up, 5000}, {Qt::Key_Right, 940}, {Qt::Key_Q, 940},
           {Qt::Key_Down, 20}});
    const std::int64_t afterAll = fixtures::memoryInUse();

    EXPECT_EQ(handled, 10000);
    EXPECT_FALSE(programState().failed);
    EXPECT_EQ(form.x, 21);
    EXPECT_NEAR(form.Image1.Width(), 5985 * 0.0605865, 1e-3);  // the apparent size at 21
    RecordProperty("memory_growth_bytes", std::to_string(afterAll - afterHundred));
    EXPECT_LT(afterAll - afterHundred, 2 << 20)
        << "memory grew from " << afterHundred << " to " << afterAll << " bytes";
}
