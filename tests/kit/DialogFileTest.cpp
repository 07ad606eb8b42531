// The open and save dialogs, answered through the runner on real files.
#include "DialogTestUtil.h"
#include "KernelTestUtil.h"
#include "TestSupport.h"

#include "kit/KitDlgOpenFile.h"
#include "kit/KitDlgSaveFile.h"
#include "kit/KitFile.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using dialogtest::Click;
using dialogtest::ScopedRunner;

namespace {

// Drives the open and save dialogs on real files in fresh folders, with a runner callback in the
// place of the user. The open tests write a small set of files, pick one and check the record and
// file information that come back. The save tests write no image: they check which name, type
// entry and options the dialog puts in the record for a given type and typed name. Cancelled calls
// are checked too, and must leave the caller's file name as it was.
void Save(const QString& path, int width, int height, int format, int page = 1)
{
    KitBitmap b = kittest::make(width, height, 8, kit::OrderGray);
    KitFileOptions saved, o;
    // KitSaveFile takes no page, so the page number goes through the kit's shared options. The
    // earlier options are put back afterwards, since later loads and saves would see the change.
    KitGetFileOptions(saved);
    o = saved;
    o.page = page;
    KitSetFileOptions(o);
    ASSERT_EQ(KitSaveFile(path, b, format, 0, 0), kit::Ok) << path.toStdString();
    KitSetFileOptions(saved);
}

// A folder with a one-page BMP, a two-page TIFF (pages of different sizes) and a text file.
struct Folder {
    QString dir = testsupport::freshDir("open");
    QString bmp = dir + "/one.bmp";
    QString tif = dir + "/two.tif";
    QString txt = dir + "/notes.txt";
    Folder()
    {
        Save(bmp, 5, 3, kit::FormatBmp);
        Save(tif, 4, 4, kit::FormatTiff);
        // Page 2 is added to the file that the line above created, so the order matters. Its size
        // differs from page 1, which lets a test tell from width and height which page was read.
        Save(tif, 6, 2, kit::FormatTiff, 2);
        QFile f(txt);
        f.open(QIODevice::WriteOnly);
        f.write("not an image\n");
    }
};

KitOpenFileRecord Record(const QString& dir)
{
    KitOpenFileRecord r;
    r.fileTypes = {{"ALL", "*.*"}, {"Exif", "*.tif;*.jpg"}, {"TIF", "*.tif"}};
    // The index counts from 0, so 2 selects the "TIF" entry.
    r.fileTypeIndex = 2;
    r.initialDirectory = dir;
    r.title = "Open Image";
    return r;
}

// Picks a file as a click in the list and the Open button would.
void Choose(CKitOpenFileDialog& d, const QString& path, int page = 1)
{
    d.Files()->selectFile(path);
    // Inspect has to come before the page is set: it gives the page box its maximum, and a spin
    // box clamps to its range, so page 2 set too early could end as page 1.
    d.Inspect(path);
    // Dialogs opened without the page option have no page box.
    if (d.PageBox())
        d.PageBox()->setValue(page);
    dialogtest::PressAccept(d.Files());
}

TEST(DialogOpen, FileTypesBecomeNameFilters)
{
    // Qt separates patterns by spaces where the record uses semicolons. "*.*" becomes "*", which
    // also matches names without a dot.
    EXPECT_EQ(CKitOpenFileDialog::NameFilter({"ALL", "*.*"}), "ALL (*)");
    EXPECT_EQ(CKitOpenFileDialog::NameFilter({"JPEG", "*.jpg;*.jff;*.jtf"}), "JPEG (*.jpg *.jff *.jtf)");
    Folder f;
    QString title, filter;
    ScopedRunner runner([&](QDialog& d) {
        auto& o = dynamic_cast<CKitOpenFileDialog&>(d);
        title = d.windowTitle();
        filter = o.Files()->selectedNameFilter();
        o.Files()->selectNameFilter("ALL (*)");
        // Selecting a filter from code does not emit this signal as a user's pick does, so the
        // test emits it itself.
        emit o.Files()->filterSelected("ALL (*)");
        Choose(o, f.bmp);
    });
    KitOpenFileRecord r = Record(f.dir);
    ASSERT_EQ(KitDlgOpenFile(nullptr, r, nullptr, 0x1E4), kit::Ok);
    EXPECT_EQ(title, "Open Image");
    EXPECT_EQ(filter, "TIF (*.tif)");
    // The record started at index 2; the filter picked in the dialog is written back as its index.
    EXPECT_EQ(r.fileTypeIndex, 0);
}

TEST(DialogOpen, ChosenFileAndPageFillTheRecords)
{
    Folder f;
    // The information text describes the first page whichever page is chosen: the last case shows
    // 4 x 4, while the returned file information holds the 6 x 2 of page 2.
    struct Case {
        QString path;
        int page;
        int width, height, pages;
        const char* info;
    } cases[] = {
        {f.bmp, 1, 5, 3, 1, "5 x 3\n8 bits per pixel\nBMP\n1 page(s)"},
        {f.tif, 1, 4, 4, 2, "4 x 4\n8 bits per pixel\nTIF\n2 page(s)"},
        {f.tif, 2, 6, 2, 2, "4 x 4\n8 bits per pixel\nTIF\n2 page(s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " page " + std::to_string(c.page));
        QString info;
        int pageMax = 0;
        ScopedRunner runner([&](QDialog& d) {
            auto& o = dynamic_cast<CKitOpenFileDialog&>(d);
            // Inspected separately from Choose, so the text and the page limit are read before the
            // dialog is accepted.
            o.Inspect(c.path);
            info = o.InfoText();
            pageMax = o.PageBox()->maximum();
            Choose(o, c.path, c.page);
        });
        KitOpenFileRecord r = Record(f.dir);
        KitFileInfo fi;
        ASSERT_EQ(KitDlgOpenFile(nullptr, r, &fi, 0x1E4), kit::Ok);
        EXPECT_EQ(r.fileName, c.path);
        EXPECT_EQ(r.page, c.page);
        EXPECT_EQ(fi.width, c.width);
        EXPECT_EQ(fi.height, c.height);
        EXPECT_EQ(fi.page, c.page);
        EXPECT_EQ(info, c.info);
        EXPECT_EQ(pageMax, c.pages);
    }
    KitFileOptions o;
    KitGetFileOptions(o);
    EXPECT_EQ(o.page, 1); // the dialog leaves the kit's options as they were
}

TEST(DialogOpen, AFileThatIsNoImageIsRefusedAndTheDialogStaysOpen)
{
    Folder f;
    QString problem;
    // Starts at the opposite of the expected value, so a callback that never ran would fail the
    // test.
    bool browserShown = false;
    ScopedRunner runner([&](QDialog& d) {
        auto& o = dynamic_cast<CKitOpenFileDialog&>(d);
        // A child widget counts as visible only while its window is shown, so without this the
        // check on the file browser would fail.
        d.show();
        Choose(o, f.txt);
        problem = o.Problem();
        browserShown = o.Files()->isVisible();
        EXPECT_NE(d.result(), QDialog::Accepted);
        // The refused file leaves the dialog open, so it has to be closed here, which the caller
        // sees as a cancel.
        o.Files()->reject();
    });
    KitOpenFileRecord r = Record(f.dir);
    // A marker to show that cancelling leaves the record's file name untouched.
    r.fileName = "keep";
    EXPECT_EQ(KitDlgOpenFile(nullptr, r, nullptr, 0x1E4), kit::ErrDialogCancelled);
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_TRUE(browserShown);
    EXPECT_EQ(r.fileName, "keep");
}

TEST(DialogOpen, PreviewShowsTheFileOnlyWhenTicked)
{
    Folder f;
    // Both flags start at the wrong answer, so they pass only if the callback has set them.
    bool before = true, after = false;
    ScopedRunner runner([&](QDialog& d) {
        auto& o = dynamic_cast<CKitOpenFileDialog&>(d);
        ASSERT_NE(o.PreviewBox(), nullptr);
        o.Inspect(f.bmp);
        before = !o.PreviewImage()->pixmap().isNull();
        o.PreviewBox()->setChecked(true);
        after = !o.PreviewImage()->pixmap().isNull();
        o.Files()->reject();
    });
    KitOpenFileRecord r = Record(f.dir);
    EXPECT_EQ(KitDlgOpenFile(nullptr, r, nullptr, 0x1E4), kit::ErrDialogCancelled);
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
    // Without the flags there is neither page choice nor preview.
    ScopedRunner plain([&](QDialog& d) {
        auto& o = dynamic_cast<CKitOpenFileDialog&>(d);
        EXPECT_EQ(o.PageBox(), nullptr);
        EXPECT_EQ(o.PreviewBox(), nullptr);
        // Help does not end the dialog; it calls the handler with the help id, and the reject that
        // follows closes it.
        Click(d, QDialogButtonBox::Help);
        o.Files()->reject();
    });
    int help = 0;
    EXPECT_EQ(KitDlgOpenFile(nullptr, r, nullptr, 0, [&](int id) { help = id; }), kit::ErrDialogCancelled);
    EXPECT_EQ(help, kit::HelpOpenFile);
}

TEST(DialogSave, ProgramEntryNumbersNameTheirFormatAndDepth)
{
    // Pins entry numbers to format and depth, because callers pass and store the bare number in
    // fileTypeEntry. Renumbering the table would change what an existing number means.
    struct Case {
        int entry, format, bpp;
    } cases[] = {{40, kit::FormatPcx, 1}, {43, kit::FormatPcx, 24}, {19, kit::FormatGif, 1}, {26, kit::FormatGif, 8},
                 {63, kit::FormatTiff, 8}, {75, kit::FormatTiff, 16}, {77, kit::FormatTiff, 32},
                 {52, kit::FormatTga, 8},  {55, kit::FormatTga, 32}, {67, kit::FormatBmp, 1}, {71, kit::FormatBmp, 24}};
    for (const Case& c : cases) {
        const KitSaveFileType* t = KitFindSaveFileType(c.entry);
        ASSERT_NE(t, nullptr) << c.entry;
        EXPECT_EQ(t->format, c.format) << c.entry;
        EXPECT_EQ(t->bitsPerPixel, c.bpp) << c.entry;
    }
    EXPECT_EQ(KitFindSaveFileType(999), nullptr);
    // insert() reports false in second for a number already present, so a duplicate entry is named
    // in the failure.
    std::set<int> entries;
    for (const KitSaveFileType& t : KitSaveFileTypes())
        EXPECT_TRUE(entries.insert(t.entry).second) << "entry " << t.entry << " twice";
}

// One save: the first fields are what the user does, those from file on are what the record must
// hold afterwards. outQuality is 50 only where the quality box was enabled and filled, else the
// record's own 2. pageChoice and formatFlag are 1 only where the type takes a page or interlacing;
// a tick under another type is dropped, as in the first row.
struct SaveCase {
    const char* name;
    int entry;
    const char* typed;
    int quality;     // typed into the quality box when enabled
    bool page, interlace;
    const char* file; // expected file name
    int outEntry, format, bpp, outQuality, pageChoice, formatFlag;
};

TEST(DialogSave, ChoicesComeBackInTheRecordAsTheTypeAllows)
{
    // A typed extension wins over the selected type and keeps its depth where it can: "shot.png"
    // under entry 71, 24-bit BMP, gives entry 85, 24-bit PNG. If the format lacks that depth, the
    // next deeper is taken, so 4 bits become 8-bit JPEG, or else the deepest, so 32 bits become
    // 8-bit GIF. An extension that fits the selected type changes nothing, which keeps the LZW
    // entry 78 for ".tiff".
    const SaveCase cases[] = {
        {"jpeg quality, extension added", 88, "out", 50, true, true, "out.jpg", 88, kit::FormatJpeg, 24, 50, 0, 0},
        {"tiff page", 76, "pages", 50, true, true, "pages.tif", 76, kit::FormatTiff, 24, 2, 1, 0},
        {"gif interlaced", 26, "anim.gif", 50, true, true, "anim.gif", 26, kit::FormatGif, 8, 2, 0, 1},
        {"bmp carries neither", 69, "plain", 50, true, true, "plain.bmp", 69, kit::FormatBmp, 8, 2, 0, 0},
        {"tiff without page", 63, "single.tif", 50, false, false, "single.tif", 63, kit::FormatTiff, 8, 2, 0, 0},
        // A typed extension of another format chooses that format at the same depth.
        {"png typed under bmp", 71, "shot.png", 50, false, false, "shot.png", 85, kit::FormatPng, 24, 2, 0, 0},
        {"tif typed under bmp", 69, "x.tif", 50, false, false, "x.tif", 63, kit::FormatTiff, 8, 2, 0, 0},
        {"TIFF in capitals", 69, "y.TIFF", 50, false, false, "y.TIFF", 63, kit::FormatTiff, 8, 2, 0, 0},
        {"jpeg typed under bmp", 71, "p.jpeg", 50, false, false, "p.jpeg", 88, kit::FormatJpeg, 24, 2, 0, 0},
        {"no 32-bit gif: the deepest", 72, "deep.gif", 50, false, false, "deep.gif", 26, kit::FormatGif, 8, 2, 0, 0},
        {"no 4-bit jpeg: the next deeper", 68, "few.jpg", 50, false, false, "few.jpg", 87, kit::FormatJpeg, 8, 2, 0, 0},
        {"tiff keeps an lzw choice", 78, "lzw.tiff", 50, false, false, "lzw.tiff", 78, kit::FormatTiffLzw, 8, 2, 0, 0},
        {"unknown extension keeps the type", 69, "notes.v2", 50, false, false, "notes.v2", 69, kit::FormatBmp, 8, 2, 0,
         0},
    };
    const QString dir = testsupport::freshDir("save");
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedRunner runner([&](QDialog& d) {
            auto& s = dynamic_cast<CKitSaveFileDialog&>(d);
            // The type is selected before the name is entered, so the typed extension has the last
            // word when the dialog is accepted.
            ASSERT_TRUE(s.SelectEntry(c.entry));
            if (s.QualityBox()->isEnabled())
                s.QualityBox()->setValue(c.quality);
            // setChecked also works on a disabled box, so the ticks are made for every type and
            // the dialog must ignore those that do not apply.
            s.PageBox()->setChecked(c.page);
            s.InterlaceBox()->setChecked(c.interlace);
            s.Files()->selectFile(c.typed);
            dialogtest::PressAccept(s.Files());
        });
        KitSaveFileRecord r;
        r.title = "Save Image As";
        r.initialDirectory = dir;
        // Differs on purpose from most selected types: "out" under entry 88 still becomes
        // "out.jpg", so the added extension follows the type and not this default.
        r.defaultExtension = "bmp";
        r.fileTypeEntry = 69;
        r.options.fileOptionWord = 9;
        ASSERT_EQ(KitDlgSaveFile(nullptr, r, 0x36, -1), kit::Ok);
        EXPECT_EQ(r.fileName, dir + "/" + c.file);
        EXPECT_EQ(r.fileTypeEntry, c.outEntry);
        EXPECT_EQ(r.options.format, c.format);
        EXPECT_EQ(r.options.bitsPerPixel, c.bpp);
        EXPECT_EQ(r.options.quality, c.outQuality);
        EXPECT_EQ(r.options.pageChoice, c.pageChoice);
        EXPECT_EQ(r.options.formatFlag, c.formatFlag);
        // Words the dialog does not own pass through.
        EXPECT_EQ(r.options.fileOptionWord, 9);
        EXPECT_EQ(r.options.reserved74, 24);
        EXPECT_EQ(r.options.reserved75, 120);
    }
}

TEST(DialogSave, ChangingTheTypeChangesTheProposedExtension)
{
    const QString dir = testsupport::freshDir("save");
    // Here the type changes and the name is not typed, so the proposed extension gives way, even
    // an unknown one: "notes.txt" becomes "notes.jpg". Only the last suffix is replaced, so
    // "cells.v2.bmp" keeps its ".v2", and a suffix that already fits the new type stays.
    struct Case {
        const char* proposed;
        int entry;
        const char* saved;
    } cases[] = {
        {"cells.tif", 88, "cells.jpg"},
        {"cells.tif", 77, "cells.tif"},
        {"cells.v2.bmp", 83, "cells.v2.png"},
        {"notes.txt", 88, "notes.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        ScopedRunner runner([&](QDialog& d) {
            auto& s = dynamic_cast<CKitSaveFileDialog&>(d);
            ASSERT_TRUE(s.SelectEntry(c.entry));
            dialogtest::PressAccept(s.Files());
        });
        KitSaveFileRecord r;
        r.fileName = dir + "/" + c.proposed;
        r.fileTypeEntry = 67;
        ASSERT_EQ(KitDlgSaveFile(nullptr, r, 0x36, -1), kit::Ok);
        EXPECT_EQ(r.fileName, dir + "/" + c.saved);
    }
}

TEST(DialogSave, InitialEntryProposedNameAndOfferedTypes)
{
    const QString dir = testsupport::freshDir("save");
    // The mask has one bit per format number, and -1 offers everything. An entry that is unknown
    // or masked out falls back to 67, the first BMP entry in these cases. Bit 31 stands for all
    // formats from 31 up, since an int has no bits for them. An offered count of 0 means that the
    // formats are checked one by one instead.
    struct Case {
        int entry, mask;
        int shownEntry;
        std::size_t offered;
    } cases[] = {
        {63, -1, 63, KitSaveFileTypes().size()},
        {999, -1, 67, KitSaveFileTypes().size()},
        {63, 1 << kit::FormatBmp, 67, 6},
        {75, (1 << kit::FormatTiff) | (1 << 31), 75, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const KitSaveFileType* shown = nullptr;
        std::size_t offered = 0;
        std::vector<int> formats;
        QString filter, directory;
        ScopedRunner runner([&](QDialog& d) {
            auto& s = dynamic_cast<CKitSaveFileDialog&>(d);
            shown = s.CurrentType();
            offered = s.Offered().size();
            for (const KitSaveFileType* t : s.Offered())
                formats.push_back(t->format);
            filter = s.Files()->selectedNameFilter();
            directory = s.Files()->directory().absolutePath();
            s.Files()->reject();
        });
        KitSaveFileRecord r;
        // A folder that does not exist, so the directory shown can only have come from the
        // proposed file name.
        r.initialDirectory = "/nonexistent-folder";
        r.fileName = dir + "/cells.tif";
        r.fileTypeEntry = c.entry;
        EXPECT_EQ(KitDlgSaveFile(nullptr, r, 0x36, c.mask), kit::ErrDialogCancelled);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->entry, c.shownEntry);
        EXPECT_EQ(filter, CKitSaveFileDialog::NameFilter(*shown));
        EXPECT_EQ(directory, dir); // the proposed path's folder wins over the initial one
        // Cancelling keeps the name with its ".tif", even in the cases where the dialog fell back
        // to a BMP type.
        EXPECT_EQ(r.fileName, dir + "/cells.tif");
        if (c.offered) {
            EXPECT_EQ(offered, c.offered);
        } else { // TIFF, and the formats above 31 (PNG, PSD...), nothing else
            for (int format : formats)
                EXPECT_TRUE(format == kit::FormatTiff || format >= 31) << format;
            // The loop above would also pass without any format beyond TIFF, so PNG is required by
            // name.
            EXPECT_GT(std::count(formats.begin(), formats.end(), kit::FormatPng), 0);
        }
    }
    ScopedRunner runner([](QDialog& d) {
        Click(d, QDialogButtonBox::Help);
        d.accept(); // OK without a name chosen is no choice
    });
    KitSaveFileRecord r;
    EXPECT_EQ(KitDlgSaveFile(nullptr, r, 0x36, 1 << 30), kit::ErrBadParameter); // nothing to offer
    // With no type to offer the call fails before a dialog is opened, so the runner must not have
    // been called yet. The same runner then answers the next call.
    EXPECT_EQ(runner.calls, 0);
    int help = 0;
    EXPECT_EQ(KitDlgSaveFile(nullptr, r, 0x36, -1, [&](int id) { help = id; }), kit::ErrDialogCancelled);
    EXPECT_EQ(help, kit::HelpSaveFile);
    // Accepting without a chosen file counts as a cancel, so no empty or half-made path reaches
    // the caller as a success.
    EXPECT_TRUE(r.fileName.isEmpty());
}

} // namespace
