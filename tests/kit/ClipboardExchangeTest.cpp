// Images on the desktop's clipboard between two programs: what the kit copies, another Qt
// program pastes with the same pixels, and what another Qt program copies, the kit pastes.
// Both sides are processes of their own on an X server started for the test.
#include "kit/Kit.h"
#include "kit/KitFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include <memory>

namespace {

// Sends four pixel layouts through an X clipboard in both directions and compares the pixels as
// flat lists of values. A test draws a picture, saves it, lets one peer process put it on the
// clipboard and a second one paste it into another file, then loads that file. An X selection is
// served by the program that owns it, so the putting process has to stay alive until the paste is
// over: Put returns it running, Get blocks until the reader ends, and only then does Release let
// the owner go. The peers share the private display that SetUp starts.
struct Fixture {
    const char* name;
    std::function<QImage()> make;
};

QImage Colour()
{
    // An odd width, so that row padding shows.
    QImage img(37, 23, QImage::Format_RGB32);
    // The masks wrap each channel on its own, so swapped channels or flipped rows change the
    // values: pixel (10, 7) has red 290 & 255 = 34, green 287 & 255 = 31 and blue 70.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 29) & 255, (y * 41) & 255, (x * y) & 255));
    return img;
}

QImage Palette()
{
    QImage img(19, 11, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table << qRgb(255 - i, (i * 3) & 255, (i * 7) & 255);
    // The table has to be in place before the pixels: for an indexed image setPixel takes an index
    // and refuses one beyond the table. Pixel (18, 10) gets 284 & 255 = 28, which shows as (227,
    // 84, 196).
    img.setColorTable(table);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, uint((x * 13 + y * 5) & 255));
    return img;
}

QImage Plane()
{
    QImage img(21, 9, QImage::Format_Mono);
    // Index 1 is red and not white, so a paste that keeps the bits but loses the palette shows
    // different colours.
    img.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, uint((x + y) % 3 == 0));
    return img;
}

QImage DeepGrey()
{
    // Twelve significant bits, stored in the high bits of each word.
    QImage img(17, 7, QImage::Format_Grayscale16);
    // Pixel (16, 6) is 6838 % 4096 = 2742, stored as 2742 << 4 = 43872. The largest word possible
    // is 4095 << 4 = 65520, so the shift never overflows sixteen bits.
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<quint16*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            row[x] = quint16(((x * 211 + y * 577) % 4096) << 4);
    }
    return img;
}

const Fixture kFixtures[] = {
    {"24-bit colour", Colour},
    {"8-bit palette", Palette},
    {"1-bit plane", Plane},
    {"deep grey", DeepGrey},
};

// What a pixel shows: its colour, or the raw word of deep grey.
std::vector<quint32> Shown(const QImage& img)
{
    std::vector<quint32> out;
    // pixel() resolves a palette index to its colour, so indexed and true-colour images compare
    // alike. The mask drops the alpha byte. The size is not part of the list, which is why the
    // tests check width and height separately.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out.push_back(img.format() == QImage::Format_Grayscale16
                              ? reinterpret_cast<const quint16*>(img.constScanLine(y))[x]
                              : img.pixel(x, y) & 0xFFFFFFu);
    return out;
}

// Walks the rows in the same order as the QImage overload, so the two lists compare element by
// element. KitGetPixel takes the row before the column, and its colour is repacked through qRgb to
// match QImage's channel order.
std::vector<quint32> Shown(const KitBitmap& b)
{
    std::vector<quint32> out;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const KitColorRef c = KitGetPixel(&b, y, x);
            out.push_back(b.gray && b.bitsPerPixel == 16 ? c : quint32(qRgb(KitRed(c), KitGreen(c), KitBlue(c))) & 0xFFFFFFu);
        }
    return out;
}

class ClipboardExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            GTEST_SKIP() << "no X server to share a clipboard on";
        // The server picks a free display and tells its number.
        m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "320x240x24", "-nolisten", "tcp"});
        ASSERT_TRUE(m_server.waitForStarted(10000));
        QByteArray number;
        // The number can arrive in pieces, so reading goes on to the newline; a display 12 cut
        // after its first digit would otherwise pass as display 1.
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        // toInt() gives 0 for unreadable text as well as for "0", so display 0 is recognised by
        // its text.
        ASSERT_TRUE(number.trimmed().toInt() > 0 || number.trimmed() == "0") << number.toStdString();
        m_env = QProcessEnvironment::systemEnvironment();
        // Only the peers get this environment; the test process itself keeps its own display and
        // platform.
        m_env.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        m_dir = testsupport::freshDir("clipboard");
    }
    // GoogleTest also calls this after a skipped SetUp, when no server was started.
    void TearDown() override
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    // Starts a side that puts `file` on the clipboard and keeps it there.
    std::unique_ptr<QProcess> Put(const QString& role, const QString& file)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(m_env);
        p->start(TESK_CLIPBOARD_PEER, {role, file});
        EXPECT_TRUE(p->waitForStarted(10000));
        QByteArray said;
        // Waiting for "ready" keeps a reader from starting before the clipboard is filled. The
        // loop also ends when the peer exits or stays silent for 15 seconds, and the check below
        // then reports it.
        while (!said.contains("ready") && p->waitForReadyRead(15000))
            said += p->readAllStandardOutput();
        EXPECT_TRUE(said.contains("ready")) << role.toStdString() << " exited " << p->exitCode();
        return p;
    }
    // Runs a reader to its end and returns its exit code, or -1 when it fails to start or takes
    // longer than 20 seconds.
    int Get(const QString& role, const QString& file)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(TESK_CLIPBOARD_PEER, {role, file});
        if (!p.waitForFinished(20000))
            return -1;
        return p.exitCode();
    }
    // Ends a side started by Put by closing its standard input, then waits up to ten seconds for
    // it to leave. Call it after Get, not before.
    static void Release(QProcess& p)
    {
        p.closeWriteChannel();
        p.waitForFinished(10000);
    }

    QProcess m_server;
    QProcessEnvironment m_env;
    QString m_dir;
};

TEST_F(ClipboardExchangeTest, WhatTheKitCopiesAnotherProgramPastesWithTheSamePixels)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const QImage original = f.make();
        const QString source = m_dir + "/source.png", pasted = m_dir + "/pasted.png";
        // The name is reused for every fixture; without the removal, a reader that writes nothing
        // would be judged on the previous picture.
        QFile::remove(pasted);
        ASSERT_TRUE(original.save(source));
        KitBitmap loaded;
        ASSERT_EQ(KitLoadFile(source, loaded, 0, 1, 3), kit::Ok);
        const std::vector<quint32> expected = Shown(loaded);
        // Settles first that saving and loading keep the pixels, so that a later difference comes
        // from the clipboard.
        ASSERT_EQ(expected, Shown(original)) << "the fixture loads as it was made";

        auto copier = Put("put-kit", source);
        ASSERT_EQ(Get("get-qt", pasted), 0);
        Release(*copier);
        QImage got(pasted);
        ASSERT_FALSE(got.isNull());
        EXPECT_EQ(got.size(), original.size());
        // Brings whatever format the pasted file loads as to plain colour. Deep grey is left
        // alone, because the conversion would cut its words to eight bits a channel.
        if (original.format() != QImage::Format_Grayscale16)
            got = got.convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(Shown(got), expected);
    }
}

TEST_F(ClipboardExchangeTest, WhatAnotherProgramCopiesTheKitPastesWithTheSamePixels)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const QImage original = f.make();
        // The kit writes what it pastes as TIFF and loads it again here, so the comparison is made
        // on a KitBitmap against the pixels first drawn.
        const QString source = m_dir + "/other.png", pasted = m_dir + "/pasted.tif";
        QFile::remove(pasted);
        ASSERT_TRUE(original.save(source));

        auto copier = Put("put-qt", source);
        ASSERT_EQ(Get("get-kit", pasted), 0);
        Release(*copier);
        KitBitmap got;
        ASSERT_EQ(KitLoadFile(pasted, got, 0, 1, 3), kit::Ok);
        EXPECT_EQ(got.width, original.width());
        EXPECT_EQ(got.height, original.height());
        EXPECT_EQ(Shown(got), Shown(original));
    }
}

TEST_F(ClipboardExchangeTest, TextOnTheClipboardIsNoImageForTheKit)
{
    // For this role the second argument is the text itself and not a file name.
    auto writer = Put("put-text", "not a picture");
    // No image: the reader gives up, pasting nothing.
    EXPECT_EQ(Get("get-kit", m_dir + "/none.tif"), 4);
    Release(*writer);
    EXPECT_FALSE(QFile::exists(m_dir + "/none.tif"));
}

} // namespace
