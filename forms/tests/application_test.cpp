/*
 * Checks the status runForm returns after an error or a close, and the advice the error box adds
 * for a program's own files. Errors are provoked through real calls or raise, and an ErrorRecorder
 * collects what is reported. The advice tests set the shared programState().program, and one also
 * the default locale, so each puts back what it changed before it ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

#include "core/program_state.h"
#include "window/dispatch.h"
#include "forms/application.h"
#include "forms/error.h"
#include "forms/form.h"
#include "forms/picture.h"
#include "window/access.h"
#include "forms/textinput.h"
#include "window/program_files.h"
#include "files/translator.h"
#include "window/surface_widget.h"
#include "test_support.h"

using namespace forms;

namespace {

using Recorder = fixtures::ErrorRecorder;

}  // namespace

TEST(Program, AnErrorInLoadIsReportedAndNoWindowIsShown)
{
    // The scratch drive is left empty, so loading p2.bmp fails with "file not found".
    fixtures::ScratchDrive drive;
    Recorder recorder;
    Form form({.Caption = "broken"});
    form.Load = [] { LoadPicture("x:\\p2.bmp"); };
    EXPECT_EQ(runForm(form), 1);
    EXPECT_FALSE(formWindow(form).isVisible());
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_NE(recorder.errors[0].find("file not found: x:\\p2.bmp ("), std::string::npos);
    EXPECT_NE(recorder.errors[0].find(drive.root().string()), std::string::npos);
}

TEST(Program, AnErrorInAKeyHandlerEndsTheLoopWithAFailureAndLaterEventsAreIgnored)
{
    Recorder recorder;
    Form form({.Width = 3000, .Height = 3000});
    PictureBox box(form, {.Width = 1500, .Height = 1500});
    int calls = 0;
    box.KeyDown = [&](std::int16_t&, std::int16_t&) {
        ++calls;
        raise(ErrorCode::DivisionByZero, "1 / di");
    };
    // A zero timer fires only once an event loop runs, so the presses arrive inside runForm. Both
    // are sent from one callback: the second comes after the first has failed but before the loop
    // can return, which is why a single call proves that later events are dropped.
    QTimer::singleShot(0, [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(&surfaceWidget(box), &press);
        QApplication::sendEvent(&surfaceWidget(box), &press);
    });
    EXPECT_EQ(runForm(form), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(recorder.errors, (std::vector<std::string>{"division by zero: 1 / di"}));
    EXPECT_FALSE(formWindow(form).isVisible());
}

TEST(Program, ClosingTheWindowEndsItWithStatusZero)
{
    Recorder recorder;
    Form form({});
    bool loaded = false;
    form.Load = [&] { loaded = true; };
    // Queued before runForm starts, the close is carried out by its loop, after Load has run.
    QTimer::singleShot(0, [&] { formWindow(form).close(); });
    EXPECT_EQ(runForm(form), 0);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(recorder.errors.empty());
}

// The box tells what a file of the program is for and where it belongs, in
// the host's terms, whichever folder is missing on the way.
TEST(ErrorBox, SaysWhatTheFileIsForAndTheFolderToPutItIn)
{
    fixtures::ScratchDrive drive;
    // This file exists but cannot be decoded, so its error is not a missing file and the advice
    // says "Replace it" where the absent b.bmp gets "Put it".
    drive.write("p2.bmp", "not a picture at all");
    const Program program{
        .name = "viewer",
        .files = {{"x:\\b.bmp", FileUse::Subject},
                  {"x:\\p2.bmp", FileUse::Backdrop},
                  {"x:\\Games\\library\\grid.pic", FileUse::Grid}},
    };
    programState().program = &program;
    struct Row {
        std::function<void()> fail;
        QString advice;
    };
    const QString root = QString::fromStdString(drive.root().string());
    // The grid row has neither Games nor library on the drive, yet the advice still names the full
    // host folder. The last row fails as well, but other.bmp is not in the program's list, so its
    // advice is empty.
    const Row rows[] = {
        {[] { LoadPicture("x:\\b.bmp"); },
         "x:\\b.bmp is the subject picture.\nPut it in the folder\n" + root},
        {[] { LoadPicture("x:\\p2.bmp"); },
         "x:\\p2.bmp is the backdrop picture.\nReplace it in the folder\n" + root},
        {[] { Open("x:\\Games\\library\\grid.pic", 1); },
         "x:\\Games\\library\\grid.pic is the grid file.\nPut it in the folder\n" + root
             + "/Games/library"},
        {[] { LoadPicture("x:\\other.bmp"); }, ""},
    };
    for (const Row& row : rows) {
        const RuntimeError error = fixtures::errorOf(row.fail);
        EXPECT_EQ(adviceFor(error).toStdString(), row.advice.toStdString()) << error.what();
    }
    // The state holds a plain pointer to this test's local program, so it is cleared before that
    // goes out of scope.
    programState().program = nullptr;
}

TEST(ErrorBox, SpeaksRussianWhenTheLocaleDoes)
{
    fixtures::ScratchDrive drive;
    const Program program{.name = "viewer", .files = {{"x:\\b.bmp", FileUse::Subject}}};
    programState().program = &program;
    // Set before any text is asked for, because the language is chosen when a text is translated.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const RuntimeError error = fixtures::errorOf([] { LoadPicture("x:\\b.bmp"); });
    EXPECT_EQ(translated(reasonText(error.code())).toStdString(), "файл не найден");
    EXPECT_EQ(adviceFor(error).toStdString(), "x:\\b.bmp — это рисунок предмета.\nПоложите его в папку\n"
                                                  + drive.root().string());
    QLocale::setDefault(QLocale::c());
    // The same error object now reads in English: it carries a code, and the words are looked up
    // at each call.
    EXPECT_EQ(translated(reasonText(error.code())).toStdString(), "file not found");
    programState().program = nullptr;
}
