// The window-level dialog, answered through the runner: where it opens, what its controls
// let through, the table and colours it hands back and its preview.
#include "DialogTestUtil.h"
#include "KernelTestUtil.h"

#include "kit/KitDlgPreview.h"
#include "kit/KitDlgWindowLevel.h"
#include "kit/KitPaint.h"
#include "kit/KitProcess.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

using dialogtest::Click;
using dialogtest::ScopedRunner;
using dialogtest::Type;

namespace {

// 12-bit values 300..3896 in steps of 4 (bits 2 to 11), as the kit stores them.
KitBitmap Deep12()
{
    KitBitmap b = kittest::make(30, 30, 12, kit::OrderGray);
    // The top left value is 75 * 4 = 300 and the bottom right one (75 + 29 + 870) * 4 = 3896, with
    // no value used twice. The shift by 4 puts the 12 bits at the top of a 16-bit sample.
    kittest::paintRaw(b, [](int x, int y) { return std::uint32_t(((75 + x + 30 * y) * 4) << 4); });
    return b;
}

// Carries the dialog's in and out values through RunDialog. The colours are also its input: red
// below the window and blue above it.
struct Result {
    int rc = 0, first = -1, count = -1;
    KitColorRef under = KitRgb(255, 0, 0), over = KitRgb(0, 0, 255);
    std::vector<KitRgbQuad> table;
};

Result RunDialog(const KitBitmap& b, int options = kit::WindowLevelPreview)
{
    // The bits in use set the size of the table. For Deep12 they are 2 to 11, which makes 1 << 10
    // = 1024 entries.
    int low = 0, high = 0;
    EXPECT_EQ(KitGetMinMaxBits(&b, &low, &high), kit::Ok);
    Result r;
    // The sevens are a marker: an entry that still holds them was not written.
    r.table.assign(std::size_t(1) << (high - low + 1), KitRgbQuad{7, 7, 7, 7});
    // These go in as the lowest bit and the table size, values that a finished dialog overwrites
    // and a cancelled one must leave.
    r.first = low;
    r.count = int(r.table.size());
    r.rc = KitDlgWindowLevel(nullptr, &b, r.table.data(), int(r.table.size()), low, high, &r.first, &r.count, &r.under,
                             &r.over, options);
    return r;
}

// Builds the wanted table with the kit's own fill function, so a comparison tests what the dialog
// passes on and not the fill arithmetic.
std::vector<KitRgbQuad> Expected(const KitWindowLevelChoice& c, KitColorRef under, KitColorRef over, int size, int low)
{
    std::vector<KitRgbQuad> t(static_cast<std::size_t>(size));
    EXPECT_EQ(KitFillWindowLevelTable(t.data(), size, low, c, under, over), kit::Ok);
    return t;
}

TEST(DialogWindowLevel, OpensOnTheImagesValuesAndHandsBackTheTypedWindow)
{
    const KitBitmap b = Deep12();
    QImage after;
    ScopedRunner runner([&](QDialog& d) {
        auto& w = dynamic_cast<CKitWindowLevelDialog&>(d);
        EXPECT_EQ(d.windowTitle(), "Window Level");
        EXPECT_TRUE(w.ByValue()->isChecked());
        EXPECT_EQ(w.StartBox()->value(), 300);
        EXPECT_EQ(w.EndBox()->value(), 3896);
        EXPECT_FALSE(w.LowBitBox()->isEnabled());
        // RunDialog asks for a preview by default; with options 0 this pointer is null.
        ASSERT_TRUE(w.Preview());
        Type(w.StartBox(), "1000");
        Type(w.EndBox(), "2000");
        // Type sends no Enter key, so the sliders have to follow the typed digits by themselves.
        EXPECT_EQ(w.StartSlider()->value(), 1000);
        EXPECT_EQ(w.EndSlider()->value(), 2000);
        // Copied while the dialog is there, after both limits are set and before OK.
        after = w.Preview()->After();
        Click(d, QDialogButtonBox::Ok);
    });
    const Result r = RunDialog(b);
    ASSERT_EQ(r.rc, kit::Ok);
    KitWindowLevelChoice c;
    c.start = 1000;
    c.end = 2000;
    EXPECT_EQ(r.table, Expected(c, KitRgb(255, 0, 0), KitRgb(0, 0, 255), 1024, 2));
    // Entry i stands for value 4i.
    EXPECT_EQ(r.first, 250);
    // Entries 250 to 500 stand for 1000 to 2000 with both ends counted: 500 - 250 + 1 = 251.
    EXPECT_EQ(r.count, 251);
    EXPECT_EQ(r.under, KitRgb(255, 0, 0));
    EXPECT_EQ(r.over, KitRgb(0, 0, 255));
    // The thumbnail of a 30 x 30 picture is the picture itself.
    KitBitmap copy = b;
    ASSERT_EQ(KitWindowLevelBitmap(&copy, 2, 11, r.table.data(), 1024, kit::WindowLevelLimit), kit::Ok);
    QImage expected;
    ASSERT_EQ(KitConvertToDDB(&copy, &expected), kit::Ok);
    EXPECT_EQ(after, expected);
}

TEST(DialogWindowLevel, StartStaysBelowEndWhicheverMoves)
{
    const KitBitmap b = Deep12();
    ScopedRunner runner([&](QDialog& d) {
        auto& w = dynamic_cast<CKitWindowLevelDialog&>(d);
        // The steps build on one another, so their order matters: End is 500 for the next step,
        // and 100 after the one that follows.
        Type(w.EndBox(), "500");
        w.StartBox()->setValue(900); // beyond End: held at End - 1
        EXPECT_EQ(w.StartBox()->value(), 499);
        w.EndSlider()->setValue(100); // below Start: Start gives way
        EXPECT_EQ(w.EndBox()->value(), 100);
        EXPECT_EQ(w.StartBox()->value(), 99);
        w.StartSlider()->setValue(4095); // at the top: End cannot pass it
        EXPECT_EQ(w.EndBox()->value(), 4095);
        EXPECT_EQ(w.StartBox()->value(), 4094);
        EXPECT_EQ(w.StartSlider()->value(), 4094);
        Click(d, QDialogButtonBox::Ok);
    });
    const Result r = RunDialog(b);
    ASSERT_EQ(r.rc, kit::Ok);
    // No stored value (multiples of 4) lies in 4094..4095.
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.count, 0);
    // Entries 1022 and 1023 stand for 4088 and 4092, both below the start of 4094, so they take
    // the under colour. That is red, written 0, 0, 255 because a KitRgbQuad holds blue first.
    EXPECT_EQ(r.table[1022], (KitRgbQuad{0, 0, 255, 0}));
    EXPECT_EQ(r.table[1023], (KitRgbQuad{0, 0, 255, 0}));
}

TEST(DialogWindowLevel, BitsWithoutMarksGiveAGreyTable)
{
    const KitBitmap b = Deep12();
    ScopedRunner runner([&](QDialog& d) {
        auto& w = dynamic_cast<CKitWindowLevelDialog&>(d);
        // Switching to bits enables the bit boxes and disables the value boxes, so this click must
        // come before the typing below.
        QTest::mouseClick(w.ByBits(), Qt::LeftButton);
        EXPECT_TRUE(w.LowBitBox()->isEnabled());
        EXPECT_FALSE(w.StartBox()->isEnabled());
        // Bits the image has: 2 (the lowest in 300 + 2n) to 11, shown as its top eight.
        EXPECT_EQ(w.LowBitBox()->minimum(), 2);
        EXPECT_EQ(w.HighBitBox()->maximum(), 11);
        EXPECT_EQ(w.LowBitBox()->value(), 4);
        // The high bit goes down to 9 first, which gives the next line a limit to run into. The
        // final choice is bits 3 to 9.
        Type(w.HighBitBox(), "9");
        w.LowBitBox()->setValue(10); // above the high bit: held there
        EXPECT_EQ(w.LowBitBox()->value(), 9);
        Type(w.LowBitBox(), "3");
        QTest::mouseClick(w.MarkBox(), Qt::LeftButton);
        Click(d, QDialogButtonBox::Ok);
    });
    const Result r = RunDialog(b, 0);
    ASSERT_EQ(r.rc, kit::Ok);
    // With the marks off, black and white replace the red and blue that RunDialog passed in.
    EXPECT_EQ(r.under, KitRgb(0, 0, 0));
    EXPECT_EQ(r.over, KitRgb(255, 255, 255));
    // Lowest bit 2: entry i stands for i << 2. Bits 3..9 make 127 steps up to 1023.
    ASSERT_EQ(r.table.size(), 1024u);
    EXPECT_EQ(r.table[0], (KitRgbQuad{0, 0, 0, 0}));
    // 8 >> 3 is step 1, and 1 * 255 / 127 rounds to 2. Entry 255 stands for 1020, and 1020 >> 3 =
    // 127 is the full 255.
    EXPECT_EQ(r.table[2], (KitRgbQuad{2, 2, 2, 0})); // value 8: step 1 of 127
    EXPECT_EQ(r.table[255], (KitRgbQuad{255, 255, 255, 0}));
    EXPECT_EQ(r.table[256], (KitRgbQuad{255, 255, 255, 0})); // value 1024: past bit 9
    // Entries 0 to 255 stand for 0 to 1020, which are the multiples of 4 up to 1023.
    EXPECT_EQ(r.count, 256);
}

TEST(DialogWindowLevel, CancelAndBadArgumentsLeaveEverything)
{
    const KitBitmap b = Deep12();
    ScopedRunner runner([&](QDialog& d) {
        auto& w = dynamic_cast<CKitWindowLevelDialog&>(d);
        EXPECT_EQ(w.Preview(), nullptr);
        // A change is made first, so that Cancel has something to discard.
        Type(w.StartBox(), "1000");
        Click(d, QDialogButtonBox::Cancel);
    });
    const Result r = RunDialog(b, 0);
    EXPECT_EQ(r.rc, kit::ErrDialogCancelled);
    EXPECT_EQ(r.table, std::vector<KitRgbQuad>(r.table.size(), KitRgbQuad{7, 7, 7, 7}));
    // Still the lowest bit, 2, as RunDialog set it before the call.
    EXPECT_EQ(r.first, 2);
    EXPECT_EQ(r.under, KitRgb(255, 0, 0));
    EXPECT_EQ(runner.calls, 1);
    std::vector<KitRgbQuad> table(16);
    int first = 0, count = 0;
    KitColorRef under = 0, over = 0;
    // Bits 0 to 3 need 1 << 4 = 16 entries, so 15 is one short. The calls after it have the right
    // size but a null first pointer, then a null table.
    EXPECT_EQ(KitDlgWindowLevel(nullptr, &b, table.data(), 15, 0, 3, &first, &count, &under, &over, 0),
              kit::ErrBadParameter);
    EXPECT_EQ(KitDlgWindowLevel(nullptr, &b, table.data(), 16, 0, 3, nullptr, &count, &under, &over, 0),
              kit::ErrBadParameter);
    EXPECT_EQ(KitDlgWindowLevel(nullptr, &b, nullptr, 16, 0, 3, &first, &count, &under, &over, 0), kit::ErrBadParameter);
    // The count from the cancelled dialog has not moved, so all three calls were refused before a
    // dialog was run.
    EXPECT_EQ(runner.calls, 1);
}

} // namespace
