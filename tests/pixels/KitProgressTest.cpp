/*
 * Runs real kit calls under progress scopes and checks what reaches the status bar, the prompter
 * and the kit's return code. A kit call reports its rows to one installed callback; a scope takes
 * that callback over on construction, turns a posted Esc into kit::ErrUserCancel if it allows
 * canceling, and gives the earlier callback back at its end, so scopes nest. The Esc is a queued
 * event, so it takes effect only once something pumps events. The tests at the end cover format
 * tables and small helpers that need neither frame nor scope.
 */
#include "pixels/KitProgress.h"

#include "core/MacroState.h"
#include "core/OptionTable.h"
#include "core/StringTable.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"
#include "kit/Kit.h"
#include "kit/KitDlg.h"
#include "kit/KitFile.h"
#include "kit/KitFileFormats.h"

#include "FakePrompter.h"
#include "ThrottleScope.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStatusBar>
#include <memory>

namespace {

class KitProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OptionTable::DefineOptions();
        frame = std::make_unique<CMainFrame>(nullptr);
        SetGuardedFrame(frame.get());
        frame->show();
        ASSERT_EQ(KitCreateBitmap(&source, 0, 64, 200, 8, kit::OrderGray), kit::Ok);
        ASSERT_EQ(KitCreateBitmap(&target, 0, 64, 200, 8, kit::OrderGray), kit::Ok);
    }
    void TearDown() override
    {
        KitFreeBitmap(&source);
        KitFreeBitmap(&target);
        // The hooks hold a pointer to this fixture and the guard holds the plain frame pointer, so
        // both are cleared before the frame and the fixture go away.
        MacroState::SetHooks({});
        SetGuardedFrame(nullptr);
        frame.reset();
    }

    // A kit call that reports its progress row by row.
    int combine() { return KitCombineBitmap(&target, 0, 0, 64, 200, &source, 0, 0, kit::CombineCopy); }
    void pressEsc()
    {
        // postEvent owns the event from here on and only queues it; the key arrives when events
        // are next processed. Without a focused widget the frame itself receives it.
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }
    void runMacro()
    {
        MacroState::Hooks h;
        h.isRunning = [this] { return macroRunning; };
        h.endAll = [this] { macroRunning = false; };
        MacroState::SetHooks(h);
        macroRunning = true;
    }

    std::unique_ptr<CMainFrame> frame;
    FakePrompter prompter;
    KitBitmap source, target;
    bool macroRunning = false;
};

// Counts the calls of the callback that was there before any scope.
struct OuterCallback {
    OuterCallback()
    {
        // The callback captures this object's address, so the object must stay where it is and
        // outlive the scopes opened after it. KitSetProgressCallback returns the callback it
        // replaces, which the destructor puts back.
        previous = KitSetProgressCallback([this](int) {
            ++calls;
            return kit::Ok;
        });
    }
    ~OuterCallback() { KitSetProgressCallback(std::move(previous)); }
    int calls = 0;
    KitProgressCallback previous;
};

} // namespace

TEST_F(KitProgressTest, WithoutAScopeTheCallbackGoesOn)
{
    EXPECT_EQ(CKitProgress::Current(), nullptr);
    EXPECT_EQ(CKitProgress::StatusCallback(50), kit::Ok);
    EXPECT_EQ(CFileProgressWindow::FileCallback(KitFileInfo{}, 3), kit::Ok);
    EXPECT_EQ(combine(), kit::Ok);
}

TEST_F(KitProgressTest, EscStopsTheKitCallShowsTheCancelOnceAndHaltsTheMacro)
{
    runMacro();
    CKitProgress scope(true, "Combining");
    // The key is queued after the scope exists, so it is met while combine() reports its rows.
    // Exactly one message is expected, however many rows remain.
    pressEsc();
    EXPECT_EQ(combine(), kit::ErrUserCancel);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Operation canceled at your request.");
    EXPECT_FALSE(macroRunning);
}

TEST_F(KitProgressTest, AnEscPressedAsTheWindowOpensIsNotLost)
{
    // Here the key waits in the queue before the window exists. Should opening the window already
    // consume it, the scope has to remember the cancel until the kit's first callback can return
    // it.
    pressEsc();
    CKitProgress scope(true, "Combining");
    EXPECT_EQ(combine(), kit::ErrUserCancel);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Operation canceled at your request.");
}

TEST_F(KitProgressTest, ScopeShowsItsTextWhileTheKitWorks)
{
    // With the string removed the scope falls back on a built-in text. The first argument is
    // false, so no Esc hint is added to it, unlike the scope below.
    StringTable::RemoveForTest(90201);
    {
        CKitProgress scope(false, 90201);
        EXPECT_EQ(scope.Text(), "Working...");
        EXPECT_EQ(combine(), kit::Ok);
        EXPECT_EQ(frame->statusBar()->currentMessage(), "Working...");
    }
    StringTable::ResetForTest();
    StringTable::SetForTest(90202, "Filtering");
    CKitProgress named(true, 90202);
    EXPECT_EQ(named.SetPercent(40), kit::Ok);
    EXPECT_EQ(frame->statusBar()->currentMessage(), "Filtering (Esc to Cancel)");
    StringTable::ResetForTest();
}

TEST_F(KitProgressTest, OuterScopeReportsAgainAfterAnInnerOneEnds)
{
    OuterCallback before;
    {
        CKitProgress outer(false, "Outer");
        {
            CKitProgress inner(false, "Inner");
            EXPECT_EQ(CKitProgress::Current(), &inner);
            combine();
            EXPECT_EQ(frame->statusBar()->currentMessage(), "Inner");
        }
        EXPECT_EQ(CKitProgress::Current(), &outer);
        combine();
        EXPECT_EQ(frame->statusBar()->currentMessage(), "Outer");
    }
    EXPECT_EQ(CKitProgress::Current(), nullptr);
    combine();
    EXPECT_GT(before.calls, 0) << "the callback from before the scopes is back";
}

TEST_F(KitProgressTest, ScopesEndingOutOfOrderStillRestoreTheFirstCallback)
{
    OuterCallback before;
    auto outer = std::make_unique<CKitProgress>(false, "Outer");
    auto inner = std::make_unique<CKitProgress>(false, "Inner");
    // The outer scope ends while the inner one still owns the callback. It must not put the first
    // callback back yet, or before.calls would rise during combine(); the inner scope must then
    // skip the dead outer one and restore that first callback.
    outer.reset();
    EXPECT_EQ(CKitProgress::Current(), inner.get());
    combine();
    EXPECT_EQ(before.calls, 0);
    inner.reset();
    combine();
    EXPECT_GT(before.calls, 0);
}

TEST_F(KitProgressTest, FileCallbackTurnsRowsIntoPercent)
{
    CFileProgressWindow window(false, "Loading");
    EXPECT_EQ(CFileProgressWindow::Current(), &window);
    KitFileInfo info;
    // Row 50 of 200 is 25 percent. A height of 0 would mean a division by zero, so that case
    // reports 0 and lets the load go on.
    info.height = 200;
    EXPECT_EQ(CFileProgressWindow::FileCallback(info, 50), kit::Ok);
    EXPECT_EQ(window.Position(), 25);
    info.height = 0;
    EXPECT_EQ(CFileProgressWindow::FileCallback(info, 50), kit::Ok);
    EXPECT_EQ(window.Position(), 0);
}

TEST_F(KitProgressTest, EscStopsAFileLoad)
{
    const QString path = testsupport::freshDir("kitprogress") + "/rows.bmp";
    ASSERT_EQ(KitSaveFile(path, source, kit::FormatBmp, 0, 0), kit::Ok);
    EXPECT_EQ(GetFilePageCount(path), 1);
    KitBitmap loaded;
    {
        // The block ends the window before the second load. The same callback then finds no
        // current window and answers kit::Ok, so the cancel does not carry over to the next load.
        CFileProgressWindow window(true, "Loading");
        pressEsc();
        EXPECT_EQ(KitLoadFile(path, loaded, 0, 0, 0, &CFileProgressWindow::FileCallback), kit::ErrUserCancel);
    }
    EXPECT_EQ(CFileProgressWindow::Current(), nullptr);
    EXPECT_EQ(KitLoadFile(path, loaded, 0, 0, 0, &CFileProgressWindow::FileCallback), kit::Ok);
    KitFreeBitmap(&loaded);
}

TEST_F(KitProgressTest, EscDuringALongLoadStopsItWithinTheInterval)
{
    ThrottleScope throttle;
    CFileProgressWindow window(true, "Loading");
    pressEsc(); // the window's first update is done
    KitFileInfo info;
    info.height = 1000;
    QElapsedTimer clock;
    clock.start();
    // row is raised once more after the callback cancels, so a stop at row 99 leaves 100. The
    // limit of 500 rows gives the callback about a quarter of a second to notice the key.
    int row = 0, result = kit::Ok;
    for (; row < info.height && result == kit::Ok; ++row) {
        // A slow file: half a millisecond a row, half a second in all.
        const qint64 until = clock.nsecsElapsed() + 500000;
        // Busy waiting leaves the event queue untouched, so only the callback itself can pick up
        // the key.
        while (clock.nsecsElapsed() < until) {
        }
        result = CFileProgressWindow::FileCallback(info, row);
    }
    EXPECT_EQ(result, kit::ErrUserCancel);
    EXPECT_LT(row, info.height / 2) << "stopped long before the end";
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Operation canceled at your request.");
}

TEST(KitUtilities, SaveFormatEntries)
{
    struct Case {
        int format, bpp, entry;
    } cases[] = {
        {1, 1, 40}, {1, 4, 41}, {1, 8, 42}, {1, 24, 43},
        {2, 4, 22}, {2, 8, 26},
        {3, 1, 56}, {3, 8, 63}, {3, 16, 75}, {3, 24, 76}, {3, 32, 77}, {3, 12, 76},
        {4, 16, 53}, {4, 24, 54}, {4, 32, 55}, {4, 8, 52},
        {6, 1, 67}, {6, 4, 68}, {6, 8, 69}, {6, 16, 70}, {6, 32, 72}, {6, 24, 71},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSaveFormatEntry(c.format, c.bpp), c.entry) << c.format << " " << c.bpp;
}

TEST(KitUtilities, SaveAsProposesTheImagesOwnFormat)
{
    struct Case {
        int format, bpp, entry;
    } cases[] = {
        // Where the table names the format itself, its entry.
        {kit::FormatTiff, 8, 63}, {kit::FormatGif, 4, 22}, {kit::FormatPcx, 24, 43}, {kit::FormatTga, 16, 53},
        {kit::FormatBmp, 8, 69}, {kit::FormatBmp, 24, 71},
        // Formats the table sends to BMP keep their own, at the nearest depth the kit saves.
        {kit::FormatPng, 24, 85}, {kit::FormatPng, 8, 83}, {kit::FormatPng, 1, 81},
        {kit::FormatJpeg, 24, 88}, {kit::FormatJpeg, 8, 87}, {kit::FormatTiffLzw, 16, 79},
        {kit::FormatGif, 24, 26}, {kit::FormatSun, 24, 90},
        // TIFF variants the kit only reads save as TIFF.
        {kit::FormatTiffPackBits, 8, 63}, {kit::FormatTiffDeflate, 24, 76},
        // A format the kit cannot save falls back on the table.
        {kit::FormatDicomGray, 8, 69}, {kit::FormatWmf, 24, 71},
    };
    // GIF shows the nearest-depth rule: asked for 24 bits it answers 26, the same entry
    // GetSaveFormatEntry gives for format 2 at 8 bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " at " << c.bpp);
        EXPECT_EQ(GetProposedSaveEntry(c.format, c.bpp), c.entry);
    }
}

TEST(KitUtilities, ColorPlaneNames)
{
    // code picks the colour model and index the plane within it, so the valid range of index
    // depends on code: 3 is Black for code 1 but Unknown for code 0.
    struct Case {
        int code, index;
        const char* name;
    } cases[] = {
        {0, 0, "Blue"}, {0, 1, "Green"}, {0, 2, "Red"},
        {1, 0, "Cyan"}, {1, 3, "Black"}, {4, 1, "Magenta"}, {4, 2, "Yellow"},
        {2, 0, "Hue"}, {2, 1, "Saturation"}, {2, 2, "Value"},
        {3, 0, "Hue"}, {3, 1, "Luminance"}, {3, 2, "Saturation"},
        {5, 0, "Unknown"}, {-1, 0, "Unknown"}, {0, 3, "Unknown"}, {1, 9, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetColorPlaneName(c.code, c.index), c.name) << c.code << " " << c.index;
}

TEST(KitUtilities, SmallHelpers)
{
    EXPECT_TRUE(IsPaletteDepth(1));
    EXPECT_TRUE(IsPaletteDepth(8));
    EXPECT_FALSE(IsPaletteDepth(16));
    EXPECT_FALSE(IsPaletteDepth(24));

    EXPECT_TRUE(QRegularExpression(R"(^.+ V\d+\.\d+  .* .*\r\n$)").match(GetImagingKitVersionText()).hasMatch())
        << GetImagingKitVersionText().toStdString();

    QList<QRgb> palette;
    EXPECT_EQ(CreateSystemPalette(&palette), 0);
    ASSERT_EQ(palette.size(), 256);
    EXPECT_EQ(palette[0], qRgb(0, 0, 0));
    EXPECT_EQ(palette[200], qRgb(200, 200, 200));

    KitFileOptions before;
    before.page = 3;
    // File options are shared by the whole kit. Asking for a page count may change them on the
    // way, so the test plants page 3, makes the count fail with 0, and expects 3 back; the
    // defaults are then restored for later tests.
    KitSetFileOptions(before);
    EXPECT_EQ(GetFilePageCount("/nonexistent/none.tif"), 0);
    KitFileOptions after;
    KitGetFileOptions(after);
    EXPECT_EQ(after.page, 3) << "the page option is given back";
    KitSetFileOptions(KitFileOptions{});
}
