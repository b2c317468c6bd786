// Form1 of glimpse on the offscreen platform: start-up with the grid file,
// the placement of the subject, and the key handlers with and without the
// form previewing keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <fstream>

#include "form1.h"
#include "window/access.h"
#include "forms/error.h"
#include "forms/textinput.h"
#include "window/surface_widget.h"
#include "test_support.h"

using namespace forms;

using glimpse::Form1;

namespace {

const std::string gridPath = "Игровые проекты/Rockpool/library/tarn1.pic";

// Items 0, 1, 2, ... as text: 40 to a line unless another spread is asked.
std::string gridItems(int count, int perLine = 40, const char* separator = ",")
{
    std::string text;
    for (int k = 0; k < count; ++k) {
        text += std::to_string(k);
        // The separator follows each item, the last one too, so 1600 items at 40 to a line end in
        // a line break, while 1599 end in a comma because 1599 % 40 is 39.
        text += (k + 1) % perLine == 0 ? "\n" : separator;
    }
    return text;
}

// Gives each test its own scratch drive, holding a full grid and two plain pictures, and a form
// that is not loaded yet. Tests either call start() and then send keys through press(), or call
// form.Load() themselves when only the grid or a failure matters. The drive is declared before the
// form, so it is there first and goes last.
class Glimpse : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 1600 items fill 40 rows of 40 cells, and a single item fewer makes the load fail.
        drive.write(gridPath, gridItems(1600));
        // Backdrop and subject differ in colour, so a pixel read from the screen tells which of
        // them is on top.
        drive.writeImage("p.bmp", fixtures::solidImage(300, 300, Qt::green));
        drive.writeImage("b.bmp", fixtures::solidImage(4, 9, Qt::red));
    }
    // Frees file number 1 even when a test leaves it open, as the one that opens p.bmp under that
    // number does.
    void TearDown() override { Close(1); }

    void start() { fixtures::startForm(form); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        fixtures::press(form, key, modifiers);
    }

    QRectF placement() const
    {
        return QRectF(form.Image1.Left(), form.Image1.Top(), form.Image1.Width(), form.Image1.Height());
    }

    fixtures::ScratchDrive drive;
    Form1 form;
};

// Turns a failed load into a value, so that the code and the message text can both be checked.
RuntimeError loadError(Form1& form)
{
    return fixtures::errorOf([&] { form.Load(); });
}

}  // namespace

TEST_F(Glimpse, StartUpReadsTheGridInRowOrderAndPlacesNothing)
{
    start();
    const Form1::Grid& grid = form.grid;
    // Cell [row][column] holds item row * 40 + column: [1][0] is 40 and [39][39] is 39 * 40 + 39 =
    // 1599. The comparison covers the type as well, a 16-bit integer.
    EXPECT_EQ(grid[0][0], Variant(std::int16_t(0)));
    EXPECT_EQ(grid[0][39], Variant(std::int16_t(39)));
    EXPECT_EQ(grid[1][0], Variant(std::int16_t(40)));
    EXPECT_EQ(grid[39][39], Variant(std::int16_t(1599)));
    // Row 40 and column 40 exist but lie beyond the 40 x 40 cells that are read, so they stay
    // Empty.
    for (int i = 0; i <= 40; ++i) {
        EXPECT_EQ(grid[40][i], Variant(Empty{}));
        EXPECT_EQ(grid[i][40], Variant(Empty{}));
    }
    EXPECT_EQ(form.x, 10);
    EXPECT_EQ(form.dimmen, 5985);  // 401 px less a 1 px border on each side
    EXPECT_EQ(form.dimmen, toInt16(form.Picture1.ScaleWidth()));
    // Positions are in units of 15 to a pixel: 2520 / 15 = 168, 3360 / 15 = 224 and 855 / 15 = 57,
    // the pixel figures used below.
    EXPECT_EQ(placement(), QRectF(2520, 3360, 855, 855));
    // The subject shows stretched at its layout rectangle, over the backdrop.
    const QImage shown = fixtures::shown(form.Picture1);
    EXPECT_EQ(shown.pixel(168 + 1, 224 + 1), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(168 + 55, 224 + 55), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(160, 220), qRgb(0, 255, 0));
    EXPECT_EQ(formWindow(form).windowTitle(), "Form1");
    EXPECT_FALSE(formWindow(form).isMaximized());
}

TEST_F(Glimpse, TheGridIsTheSameWhateverTheSpreadOfItemsOverLines)
{
    // One item a line, all on one line, and 7 a line with blanks around the commas. As 1600 is no
    // multiple of 7, the last spread ends in a separator followed by two line breaks.
    const std::string spreads[] = {gridItems(1600, 1), gridItems(1600, 1600, ","),
                                   gridItems(1600, 7, " , ") + "\n\n"};
    Form1 reference;
    // Must load before the loop, which overwrites the grid file that SetUp wrote.
    reference.Load();
    for (const std::string& spread : spreads) {
        drive.write(gridPath, spread);
        Form1 other;
        other.Load();
        EXPECT_EQ(other.grid, reference.grid);
    }
}

TEST_F(Glimpse, ItemsAfterThe1600thAreNeverReadAndTheFileIsClosed)
{
    drive.write(gridPath, gridItems(1600) + "\"quoted, text\",more\n" + std::string(1000, '#'));
    form.Load();
    EXPECT_EQ(form.grid[39][39], Variant(std::int16_t(1599)));
    EXPECT_NO_THROW(Open("x:\\p.bmp", 1));  // file number 1 is free again
}

TEST_F(Glimpse, GridCellsKeepTextAndNumbersAsRead)
{
    // These stand in for items 0 to 3, and the loop goes on from 4 to keep the total at 1600. The
    // comma inside the quotes must not split the first item.
    std::string items = "\"a, b\",2.5,-3,word";
    for (int k = 4; k < 1600; ++k)
        items += "," + std::to_string(k);
    drive.write(gridPath, items);
    form.Load();
    const auto& row = form.grid[0];
    EXPECT_EQ(row[0], Variant(std::string("a, b")));
    EXPECT_EQ(row[1], Variant(2.5));
    EXPECT_EQ(row[2], Variant(std::int16_t(-3)));
    EXPECT_EQ(row[3], Variant(std::string("word")));
}

TEST_F(Glimpse, StartUpFailuresNameTheFileAndTheReason)
{
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; gridPath is
        // reachable at namespace scope.
        void (*spoil)(const fixtures::ScratchDrive&);
        ErrorCode code;
        const char* path;
    } rows[] = {
        {"short grid", [](const auto& d) { d.write(gridPath, gridItems(1599)); },
         ErrorCode::InputPastEndOfFile, "x:\\Игровые проекты\\Rockpool\\library\\tarn1.pic"},
        {"no grid", [](const auto& d) { std::filesystem::remove(d.root() / std::filesystem::u8path(gridPath)); },
         ErrorCode::FileNotFound, "tarn1.pic"},
        {"no folder", [](const auto& d) { std::filesystem::remove_all(d.root() / std::filesystem::u8path("Игровые проекты")); },
         ErrorCode::PathNotFound, "tarn1.pic"},
        {"no backdrop", [](const auto& d) { std::filesystem::remove(d.root() / "p.bmp"); },
         ErrorCode::FileNotFound, "x:\\p.bmp"},
        {"broken subject", [](const auto& d) { d.write("b.bmp", "BM garbage"); },
         ErrorCode::NotAPicture, "x:\\b.bmp"},
    };
    for (const auto& row : rows) {
        // Each row spoils a complete drive of its own, so a file removed for one row is not
        // missing in the next.
        fixtures::ScratchDrive fresh;
        fresh.write(gridPath, gridItems(1600));
        fresh.writeImage("p.bmp", fixtures::solidImage(30, 30, Qt::green));
        fresh.writeImage("b.bmp", fixtures::solidImage(3, 3, Qt::red));
        row.spoil(fresh);
        Form1 broken;
        const RuntimeError e = loadError(broken);
        // A load that fails midway can leave file number 1 open, which would get in the way of the
        // next row's load.
        Close(1);
        EXPECT_EQ(e.code(), row.code) << row.name << ": " << e.what();
        EXPECT_NE(std::string(e.what()).find(row.path), std::string::npos) << e.what();
        // The message has to name the host folder besides the path the program uses.
        EXPECT_NE(std::string(e.what()).find(fresh.root().string()), std::string::npos) << e.what();
    }
}

TEST_F(Glimpse, PlacementFollowsTheDistance)
{
    start();
    // The subject stays centred: left is (1 - size) / 2, for distance 2 (1 - 0.5903519) / 2 =
    // 0.204824. At distance 1 the size is just over 1, so left turns slightly negative.
    const struct {
        std::int16_t distance;
        double size;  // size / dimmen
        double left;  // left / dimmen, equal to top / dimmen
    } rows[] = {
        {1, 1.0000295, -0.0000148},
        {2, 0.5903519, 0.204824},
        {10, 0.1269058, 0.436547},
        {50, 0.0254621, 0.487269},
    };
    for (const auto& row : rows) {
        const std::int16_t distance = row.distance;
        // Kept to show that a redraw leaves dimmen as it was.
        const std::int16_t dimmen = form.dimmen;
        form.c(distance);
        // The property is single precision: the table's 7 digits within its rounding.
        EXPECT_NEAR(form.Image1.Width() / dimmen, row.size, 5e-8 + 6e-8 * row.size) << distance;
        EXPECT_NEAR(form.Image1.Left() / dimmen, row.left, 5e-7) << distance;
        EXPECT_EQ(form.Image1.Top(), form.Image1.Left());
        EXPECT_EQ(form.Image1.Height(), form.Image1.Width());
        EXPECT_EQ(distance, row.distance);
        EXPECT_EQ(form.dimmen, dimmen);
    }
}

TEST_F(Glimpse, RedrawLimits)
{
    start();
    const std::int16_t zero = 0;
    EXPECT_EQ(fixtures::errorOf([&] { form.c(zero); }).code(), ErrorCode::DivisionByZero);
    // 4 * 8192 is 32768, one more than a signed 16-bit integer holds.
    form.dimmen = 8192;  // 4 x dimmen no longer fits 16 bits
    EXPECT_EQ(fixtures::errorOf([&] { form.c(form.x); }).code(), ErrorCode::Overflow);
}

TEST_F(Glimpse, SurfaceKeysStepByOneWithinStrictBounds)
{
    start();
    // Steps stay within 1 to 50, and modifiers make no difference. Keys that do not move the
    // distance, such as Right, Q or Up at 1, must still place the subject again.
    const struct {
        std::int16_t from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::int16_t to;
        double factor;  // the apparent size at `to`, worked out by hand
    } rows[] = {
        {2, Qt::Key_Up, {}, 1, 1.0000295},     {1, Qt::Key_Up, {}, 1, 1.0000295},
        {49, Qt::Key_Down, {}, 50, 0.0254621}, {50, Qt::Key_Down, {}, 50, 0.0254621},
        {10, Qt::Key_Right, {}, 10, 0.1269058}, {10, Qt::Key_Q, {}, 10, 0.1269058},
        {10, Qt::Key_Up, Qt::ShiftModifier, 9, 0.1408973},
        {10, Qt::Key_Down, Qt::ControlModifier, 11, 0.1154352},
    };
    for (const auto& row : rows) {
        form.x = row.from;
        form.Image1.setLeft(-1);  // so that a placement shows
        press(row.key, row.modifiers);
        EXPECT_EQ(form.x, row.to) << row.from << " key " << row.key;
        // No row places the subject at -1 by itself: the lowest left, at distance 1, is about
        // -0.09.
        EXPECT_NE(form.Image1.Left(), -1) << "not placed anew";
        EXPECT_NEAR(form.Image1.Width(), 5985 * row.factor, 1e-3);
    }
}

TEST_F(Glimpse, WithoutPreviewTheWholeRangeTakes9UpsAnd40Downs)
{
    start();
    for (int i = 0; i < 9; ++i)
        press(Qt::Key_Up);
    EXPECT_EQ(form.x, 1);
    // From 1, 49 steps of one end exactly on 50.
    for (int i = 0; i < 49; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(form.x, 50);
}

TEST_F(Glimpse, WithPreviewTheFormStepsByFourFirstThenTheSurfaceByOne)
{
    start();
    form.setKeyPreview(true);
    std::vector<int> between;
    press(Qt::Key_Up);
    EXPECT_EQ(form.x, 5);  // 10 -> 6 -> 5
    press(Qt::Key_Up);
    EXPECT_EQ(form.x, 1);  // 5 -> 1, then not above 1
    // Each press adds 4 in the form and then 1 on the surface, so 1 becomes 6, then 11, up to 46
    // after nine presses. The tenth reaches 50 by the form's step alone, and the last four change
    // nothing.
    for (int i = 0; i < 14; ++i) {
        press(Qt::Key_Down);
        between.push_back(form.x);
    }
    EXPECT_EQ(between, (std::vector<int>{6, 11, 16, 21, 26, 31, 36, 41, 46, 50, 50, 50, 50, 50}));
    form.x = 46;
    press(Qt::Key_Down);
    EXPECT_EQ(form.x, 50);
    // The width belongs to distance 50, so the last placement used the final value, not the 46 it
    // started from.
    EXPECT_NEAR(form.Image1.Width(), 5985 * 0.0254621, 1e-3);
}
