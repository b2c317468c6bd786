// Ten thousand key presses in a row through the window, each painted: every
// one is handled to the end, the distance lands where the quarter steps and
// the bounds put it, and memory stays where it was after the first hundred.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/program_state.h"
#include "window/dispatch.h"
#include "form1.h"
#include "window/access.h"
#include "test_support.h"

using namespace forms;

TEST(VantageFlood, TenThousandPressesAreAllHandledAndLeaveMemoryFlat)
{
    fixtures::ScratchDrive drive;
    drive.writeImage("p2.bmp", fixtures::solidImage(100, 80, Qt::green));
    drive.writeImage("b.bmp", fixtures::solidImage(16, 16, Qt::red));
    const fixtures::NotFailed notFailed;
    vantage::Form1 form;
    ASSERT_NO_FATAL_FAILURE(fixtures::startForm(form));

    int handled = 0;
    const auto handler = form.Picture1.KeyDown;
    form.Picture1.KeyDown = [&](std::int16_t& index, std::int16_t& key, std::int16_t& shift) {
        handler(index, key, shift);
        ++handled;  // only once the viewer's handler has returned
    };
    const auto press = [&](const fixtures::HeldKeys& keys) { fixtures::holdKeys(form, keys); };

    // From 10: 36 Ups reach 1, 24 more stay there; 40 Downs walk to 11.
    press({{Qt::Key_Up, 60}, {Qt::Key_Down, 40}});
    ASSERT_EQ(form.x, 11.0f);
    const std::int64_t afterHundred = fixtures::memoryInUse();

    // 1956 Downs reach 500 and 544 stay; 1996 Ups reach 1 and 3004 stay;
    // 2000 other keys only redraw; 400 Downs walk to 101.
    press({{Qt::Key_Down, 2500}, {Qt::Key_Up, 5000}, {Qt::Key_Left, 1000}, {Qt::Key_A, 1000},
           {Qt::Key_Down, 400}});
    const std::int64_t afterAll = fixtures::memoryInUse();

    EXPECT_EQ(handled, 10000);
    EXPECT_FALSE(programState().failed);
    EXPECT_EQ(form.x, 101.0f);
    EXPECT_TRUE(isTrue(form.Picture1(0).Visible()));  // an even number of flips
    EXPECT_EQ(formWindow(form).printedTexts(), QStringList{" 1 "});  // the last press went to 1
    RecordProperty("memory_growth_bytes", std::to_string(afterAll - afterHundred));
    EXPECT_LT(afterAll - afterHundred, 2 << 20)
        << "memory grew from " << afterHundred << " to " << afterAll << " bytes";
}
