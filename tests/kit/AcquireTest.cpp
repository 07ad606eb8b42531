// Acquisition from SANE's virtual "test" device, configured through a folder of our own.
#include "KernelTestUtil.h"
#include "TestSupport.h"

#include "kit/Kit.h"
#include "kit/KitAcquire.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdlib>
#include <dlfcn.h>

// The test device loses a read buffer when it reports a failure status. Keeping it loaded
// lets the leak checker name it, so that its own leak can be told from ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace {

// Points SANE at our dll.conf and the given test-device settings. SANE reads its folder
// list once per process, so the folder stays and only test.conf is rewritten.
void Configure(const QString& testConf)
{
    static const QString dir = [] {
        const QString d = testsupport::freshDir("sane");
        QFile::copy(QString(TESK_TEST_DATA) + "/sane/dll.conf", d + "/dll.conf");
        setenv("SANE_CONFIG_DIR", QFile::encodeName(d).constData(), 1);
        dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE); // pinned
        return d;
    }();
    QFile f(dir + "/test.conf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The device keeps what an earlier configuration set, so every setting is named.
    const QString defaults = "resolution 25\nmode Gray\ndepth 8\nhand-scanner false\nthree-pass false\n"
                             "number_of_devices 2\nread-status-code \"Default\"\ntest-picture \"Solid black\"\n";
    f.write((defaults + testConf).toUtf8());
}

// What scanimage makes of the same device: a PNM image.
struct Pnm {
    char kind = 0;
    int width = 0, height = 0, maxValue = 1;
    QByteArray data;
};

Pnm Scan(const QString& device)
{
    QProcess p;
    p.start("scanimage", {"-d", device, "--format=pnm"});
    EXPECT_TRUE(p.waitForFinished(60000));
    const QByteArray all = p.readAllStandardOutput();
    Pnm pnm;
    int at = 0, field = 0;
    int values[3] = {0, 0, 1};
    pnm.kind = all.size() > 1 ? all[1] : 0;
    at = 2;
    const int fields = pnm.kind == '4' ? 2 : 3;
    while (field < fields && at < all.size()) {
        if (all[at] == '#') {
            while (at < all.size() && all[at] != '\n')
                ++at;
        } else if (all[at] >= '0' && all[at] <= '9') {
            int v = 0;
            while (at < all.size() && all[at] >= '0' && all[at] <= '9')
                v = v * 10 + (all[at++] - '0');
            values[field++] = v;
            continue;
        }
        ++at;
    }
    ++at; // the one blank after the header
    pnm.width = values[0];
    pnm.height = values[1];
    pnm.maxValue = values[2];
    pnm.data = all.mid(at);
    return pnm;
}

class Acquire : public ::testing::Test {
protected:
    void SetUp() override { KitTwainSetSource(nullptr, {"test:0", {}, {}, {}}, 0x20); }
};

struct PictureCase {
    const char* conf;
    int bpp;
};

class AcquirePicture : public Acquire, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(AcquirePicture, MatchesWhatScanimageReads)
{
    Configure(GetParam().conf);
    KitBitmap b;
    ASSERT_EQ(KitTwainAcquire(nullptr, b, 0), kit::Ok);
    const Pnm pnm = Scan("test:0");
    ASSERT_GT(pnm.width, 0);
    ASSERT_EQ(b.width, pnm.width);
    ASSERT_EQ(b.height, pnm.height);
    ASSERT_EQ(b.bitsPerPixel, GetParam().bpp);
    ASSERT_EQ(b.bytesPerLine, KitBytesPerLine(b.width, b.bitsPerPixel));
    const auto* in = reinterpret_cast<const std::uint8_t*>(pnm.data.constData());
    int differences = 0;
    for (int y = 0; y < b.height; ++y) {
        const std::uint8_t* r = b.row(y);
        for (int x = 0; x < b.width; ++x) {
            switch (b.bitsPerPixel) {
            case 1: { // PNM sets a bit for black, our plane for white
                const int stride = (b.width + 7) / 8;
                const int black = (in[y * stride + x / 8] >> (7 - x % 8)) & 1;
                differences += int((r[x >> 3] >> (7 - (x & 7))) & 1) == black ? 1 : 0;
                break;
            }
            case 8:
                differences += r[x] != in[y * b.width + x];
                break;
            case 16: { // PNM is big-endian
                const unsigned want = (unsigned(in[2 * (y * b.width + x)]) << 8) | in[2 * (y * b.width + x) + 1];
                differences += (unsigned(r[2 * x]) | (unsigned(r[2 * x + 1]) << 8)) != want;
                break;
            }
            default: // 16-bit samples keep their high (first) byte
                for (int c = 0; c < 3; ++c) {
                    const int sample = 3 * (y * b.width + x) + 2 - c;
                    differences += r[3 * x + c] != (pnm.maxValue > 255 ? in[2 * sample] : in[sample]);
                }
            }
        }
    }
    EXPECT_EQ(differences, 0);
    if (b.bitsPerPixel == 8) {
        EXPECT_TRUE(b.gray);
    }
    if (b.bitsPerPixel == 16) {
        EXPECT_TRUE(b.gray);
        EXPECT_EQ(b.significantBits, 16);
    }
    if (b.bitsPerPixel == 1) {
        EXPECT_TRUE((b.palette == std::vector<KitRgbQuad>{{0, 0, 0, 0}, {255, 255, 255, 0}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, AcquirePicture,
                         ::testing::Values(PictureCase{"mode Color\ntest-picture \"Color pattern\"\n", 24},
                                           PictureCase{"mode Gray\ntest-picture \"Color pattern\"\n", 8},
                                           PictureCase{"mode Gray\ndepth 16\ntest-picture \"Color pattern\"\n", 16},
                                           PictureCase{"mode Gray\ndepth 1\ntest-picture \"Grid\"\n", 1},
                                           PictureCase{"mode Color\ndepth 16\ntest-picture \"Color pattern\"\n", 24},
                                           // height unknown until the end
                                           PictureCase{"mode Gray\nhand-scanner true\ntest-picture \"Grid\"\n", 8}));

TEST_F(Acquire, ThreePassColourEqualsOnePass)
{
    Configure("mode Color\ntest-picture \"Color pattern\"\n");
    KitBitmap one, three;
    ASSERT_EQ(KitTwainAcquire(nullptr, one, 0), kit::Ok);
    Configure("mode Color\nthree-pass true\nthree-pass-order BGR\ntest-picture \"Color pattern\"\n");
    ASSERT_EQ(KitTwainAcquire(nullptr, three, 0), kit::Ok);
    ASSERT_EQ(three.bitsPerPixel, 24);
    EXPECT_TRUE(one.data == three.data);
}

TEST_F(Acquire, DeviceStatusesBecomeKitCodesAndKeepTheBitmap)
{
    const struct {
        const char* status;
        int code;
    } cases[] = {
        {"SANE_STATUS_JAMMED", kit::ErrScannerJammed},     {"SANE_STATUS_NO_DOCS", kit::ErrScannerNoPage},
        {"SANE_STATUS_COVER_OPEN", kit::ErrScannerCoverOpen}, {"SANE_STATUS_DEVICE_BUSY", kit::ErrScannerBusy},
        {"SANE_STATUS_IO_ERROR", kit::ErrTwainFailure},     {"SANE_STATUS_NO_MEM", kit::ErrTwainNoMemory},
        {"SANE_STATUS_ACCESS_DENIED", kit::ErrFileAccess},  {"SANE_STATUS_CANCELLED", kit::ErrTwainCancelled},
        {"SANE_STATUS_INVAL", kit::ErrTwainBadValue},       {"SANE_STATUS_UNSUPPORTED", kit::ErrNotSupported},
    };
    for (const auto& c : cases) {
        Configure(QString("mode Gray\nread-status-code \"%1\"\n").arg(c.status));
        KitBitmap b;
        b.width = 3; // a stand-in for what the caller held before
        EXPECT_EQ(KitTwainAcquire(nullptr, b, 0), c.code) << c.status;
        EXPECT_EQ(b.width, 3) << c.status;
        EXPECT_FALSE(b.allocated());
    }
}

TEST_F(Acquire, ProgressRisesToCompletionAndCancels)
{
    Configure("mode Gray\n");
    std::vector<int> seen;
    KitBitmap b;
    ASSERT_EQ(KitTwainAcquire(nullptr, b, kit::AcquireStatus, [&](int p) { seen.push_back(p); return 1; }), kit::Ok);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);

    // Without the status flag nobody is asked.
    seen.clear();
    ASSERT_EQ(KitTwainAcquire(nullptr, b, 0, [&](int p) { seen.push_back(p); return 1; }), kit::Ok);
    EXPECT_TRUE(seen.empty());

    // Without a callback of its own the kernel's status callback hears of it.
    {
        // Scoped: a failed assertion must not leave a callback to a dead vector behind.
        kittest::ScopedCallback scope([&](int p) { seen.push_back(p); return 1; });
        ASSERT_EQ(KitTwainAcquire(nullptr, b, kit::AcquireStatus), kit::Ok);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);

    KitBitmap kept;
    EXPECT_EQ(KitTwainAcquire(nullptr, kept, kit::AcquireStatus, [](int) { return kit::ErrUserCancel; }),
              kit::ErrUserCancel);
    EXPECT_FALSE(kept.allocated());
}

TEST_F(Acquire, SourcesAreListedChosenAndKeptWhole)
{
    Configure("number_of_devices 3\n");
    EXPECT_EQ(KitTwainIsAvailable(nullptr), 1);
    std::vector<KitTwainSource> sources;
    ASSERT_EQ(KitTwainListSources(sources), kit::Ok);
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].name, "test:0");
    EXPECT_EQ(sources[2].name, "test:2");
    EXPECT_FALSE(sources[0].vendor.empty());

    ASSERT_EQ(KitTwainSetSource(nullptr, sources[2], 0x20), kit::Ok);
    KitTwainSource current;
    ASSERT_EQ(KitTwainGetSource(current), kit::Ok);
    EXPECT_EQ(current.name, "test:2");

    // Network device names run past 35 characters; nothing cuts them.
    const std::string longName = "net:scanner-room-3.lab.example.org:test:0";
    ASSERT_EQ(KitTwainSetSource(nullptr, {longName, {}, {}, {}}, 0x20), kit::Ok);
    ASSERT_EQ(KitTwainGetSource(current), kit::Ok);
    EXPECT_EQ(current.name, longName);
    KitBitmap b;
    EXPECT_EQ(KitTwainAcquire(nullptr, b, 0), kit::ErrTwainNoSource);
    EXPECT_EQ(KitTwainSetSource(nullptr, {}, 0x20), kit::ErrBadParameter);

    // The source dialog: none installed, cancelled, and a choice.
    KitTwainSetSourceChooser({});
    EXPECT_EQ(KitTwainSelectSourceDialog(nullptr), kit::ErrDialog);
    KitTwainSetSourceChooser([](QWidget*, const std::vector<KitTwainSource>&, int&) { return kit::ErrDialogCancelled; });
    EXPECT_EQ(KitTwainSelectSourceDialog(nullptr), kit::ErrDialogCancelled);
    ASSERT_EQ(KitTwainGetSource(current), kit::Ok);
    EXPECT_EQ(current.name, longName);
    KitTwainSetSourceChooser([](QWidget*, const std::vector<KitTwainSource>& list, int& chosen) {
        chosen = int(list.size()) - 2;
        return kit::Ok;
    });
    ASSERT_EQ(KitTwainSelectSourceDialog(nullptr), kit::Ok);
    ASSERT_EQ(KitTwainGetSource(current), kit::Ok);
    EXPECT_EQ(current.name, "test:1");
    ASSERT_EQ(KitTwainAcquire(nullptr, b, 0), kit::Ok);
    EXPECT_TRUE(b.allocated());
    KitTwainSetSourceChooser({});
}

} // namespace
