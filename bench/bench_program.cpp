// The running program against its own engine and against peers, side by side in one run:
// the whole program (main window, image and worksheet windows, menus, progress windows,
// locks) on the offscreen platform, driven as a macro drives it.
//
// Each comparison times both sides in every iteration, alternately; the benchmark's time
// is ours, and the counters give the other side ("peer_ms"), the ratio ours / peer over
// all iterations ("ratio") and that of the best iteration of each ("ratio_best").
//
// - Open: an 8000 x 8000 16-bit grey TIFF and an 8000 x 8000 colour JPEG through the
//   Application object (the document, its window and its first paint) against the kit's
//   own load of the same file.
// - Measure Objects through the image object against the same measurement called directly
//   (an object map over the same image, writing into a worksheet without a window), on
//   about 90 discs of 500 to 5,000 pixels, 400 ellipses of 20,000 to 40,000 pixels on
//   8000 x 8000, and 8000 x 8000 with about 14,000 ellipses; with all 55 measurements and
//   with the axes alone.
// - Coins: scikit-image's coins.png opened, thresholded at 120..255, seven measurements
//   with the axes, the worksheet saved, from `tesk -RunMacro` against ImageJ's batch macro
//   doing the same (open, setThreshold, Analyze Particles with area, centroid, perimeter,
//   fit and Feret, results saved), each as a process of its own from start to end. Skipped
//   where ImageJ, java, coins.png or an X server for ImageJ cannot be had.
#include "analysis/Measurement.h"
#include "analysis/MeasurementCatalogue.h"
#include "analysis/ObjectMap.h"
#include "analysis/Threshold.h"
#include "app/Application.h"
#include "app/TeskApp.h"
#include "core/OptionTable.h"
#include "core/Prompter.h"
#include "image/ImageAutomation.h"
#include "image/ImageDoc.h"
#include "image/ImageDocMeasuredImage.h"
#include "image/MeasureCommands.h"
#include "kit/Kit.h"
#include "kit/KitFile.h"
#include "sheet/SheetModel.h"
#include "worksheet/WorksheetDoc.h"

#include "BenchImages.h"
#include "ProgramBench.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <random>

namespace {

using programbench::Compare;
using programbench::g_app;

QString rootPath() { return programbench::RootPath(); }
void processEvents() { programbench::ProcessEvents(); }

// ---- files ----

KitBitmap greyFromMat(const cv::Mat& m)
{
    KitBitmap b;
    KitCreateBitmap(&b, 0, m.cols, m.rows, 8, kit::OrderGray);
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(b.row(y), m.ptr<std::uint8_t>(y), std::size_t(m.cols));
    return b;
}

QString saveOnce(const QString& name, const std::function<int(const QString&)>& write)
{
    const QString path = rootPath() + "/" + name;
    if (!QFileInfo::exists(path) && write(path) != kit::Ok)
        return {};
    return path;
}

QString tiff16Path()
{
    return saveOnce("big16.tif", [](const QString& path) {
        return KitSaveFile(path, GreyRamp16(8000), kit::FormatTiff, 16, 0);
    });
}

QString jpegPath()
{
    return saveOnce("big.jpg", [](const QString& path) {
        constexpr int size = 8000;
        KitBitmap colour;
        KitCreateBitmap(&colour, 0, size, size, 24, kit::OrderBgr);
        for (int y = 0; y < size; ++y) {
            std::uint8_t* p = colour.row(y);
            for (int x = 0; x < size; ++x, p += 3) {
                p[0] = std::uint8_t(x / 32);
                p[1] = std::uint8_t(y / 32);
                p[2] = std::uint8_t((x ^ y) & 255);
            }
        }
        return KitSaveFile(path, colour, kit::FormatJpeg, 24, 0);
    });
}

// Bright ellipses on a dark, noisy ground; the ellipses never touch, so each is an object.
struct Scene {
    const char* name;
    int width, height, count;
    int minArea, maxArea;
};

QString scenePath(const Scene& s)
{
    return saveOnce(QString("%1.tif").arg(s.name), [&s](const QString& path) {
        std::mt19937 rng(7);
        cv::Mat img(s.height, s.width, CV_8U);
        cv::randu(img, 10, 60);
        cv::Mat taken = cv::Mat::zeros(s.height, s.width, CV_8U);
        std::uniform_real_distribution<double> area(s.minArea, s.maxArea), ratio(1.0, 2.5), angle(0, 180);
        std::uniform_int_distribution<int> px(0, s.width - 1), py(0, s.height - 1);
        int placed = 0;
        for (int attempt = 0; placed < s.count && attempt < s.count * 200; ++attempt) {
            // A little under the target area: the pixels of the drawn ellipse, not its formula.
            const double a = area(rng), r = ratio(rng);
            const int major = int(std::sqrt(a * r / CV_PI)), minor = std::max(1, int(std::sqrt(a / r / CV_PI)));
            const cv::Point c(px(rng), py(rng));
            const int reach = major + 3;
            if (c.x < reach || c.y < reach || c.x >= s.width - reach || c.y >= s.height - reach)
                continue;
            const cv::Rect box(c.x - reach, c.y - reach, 2 * reach + 1, 2 * reach + 1);
            if (cv::countNonZero(taken(box)) > 0)
                continue;
            cv::ellipse(taken, c, {major + 2, major + 2}, 0, 0, 360, 255, cv::FILLED);
            cv::ellipse(img, c, {major, minor}, angle(rng), 0, 360, cv::Scalar(200), cv::FILLED);
            ++placed;
        }
        cv::Mat noise(s.height, s.width, CV_8U);
        cv::randu(noise, 0, 40);
        img += noise;
        return KitSaveFile(path, greyFromMat(img), kit::FormatTiff, 8, 0);
    });
}

constexpr Scene kDiscs{"discs", 1024, 1024, 90, 500, 5000};
// 400 ellipses need room around them: on 5000 x 5000 only some 260 find a place.
constexpr Scene kLarge{"large", 8000, 8000, 400, 20000, 40000};
constexpr Scene kMany{"many", 8000, 8000, 14000, 200, 3000};

// ---- the program ----

CImageDoc* openImage(const QString& path)
{
    QObject* object = CApplication::Instance().OpenImage(path);
    return object ? CImageAutomation::DocumentOf(object) : nullptr;
}

void closeDocument(CDocument* doc)
{
    if (!doc)
        return;
    doc->SetModifiedFlag(false);
    doc->OnCloseDocument();
    processEvents();
}

void BM_OpenVersusKit(benchmark::State& state, const QString& path)
{
    if (path.isEmpty()) {
        state.SkipWithError("no file");
        return;
    }
    CImageDoc* doc = nullptr;
    KitBitmap loaded;
    Compare(
        state,
        [&] {
            closeDocument(std::exchange(doc, nullptr));
            KitFreeBitmap(&loaded);
        },
        [&] {
            doc = openImage(path);
            processEvents(); // the window's first paint
        },
        [&] {
            if (KitLoadFile(path, loaded, 0, 4, 3) != kit::Ok)
                state.SkipWithError("kit load failed");
        });
    if (!state.error_occurred() && !doc)
        state.SkipWithError("open failed");
    closeDocument(doc);
    KitFreeBitmap(&loaded);
}

void BM_OpenTiff16(benchmark::State& state) { BM_OpenVersusKit(state, tiff16Path()); }
void BM_OpenJpeg(benchmark::State& state) { BM_OpenVersusKit(state, jpegPath()); }

CWorksheetDoc* programWorksheet() { return qobject_cast<CWorksheetDoc*>(g_app->GetWorksheetDoc()); }

void clearSheet(CWorksheetDoc* sheet)
{
    sheet->GetBook().clear(CWorksheetCells::kDataSheet, SheetRange::Rows(0, SheetModel::kRows - 1));
    sheet->SetModifiedFlag(false);
}

// The catalogue entries of a run: all 55, or the twelve axis entries.
void selectMeasurements(bool all)
{
    MeasurementCatalogue& cat = TheMeasurementContext().Catalogue();
    for (int i = 0; i < cat.Count(); ++i) {
        const bool axis = i >= kMeasFirstAxis && i <= kMeasLastAxis;
        cat[i].selected = all || axis;
        cat[i].column = cat[i].selected ? i : -1;
    }
    MaxTraceKind(TheMeasurementContext());
    if (CWorksheetDoc* sheet = programWorksheet())
        sheet->BuildColumnLabels();
}

void BM_MeasureVersusDirect(benchmark::State& state, const Scene& scene, bool all)
{
    const QString path = scenePath(scene);
    CImageDoc* doc = path.isEmpty() ? nullptr : openImage(path);
    if (!doc) {
        state.SkipWithError("no image");
        return;
    }
    Opt(IntOpt::DrawObjNumbers) = 0;
    Opt(IntOpt::DrawMajMinAxes) = 0;
    const CThresholdRange range{120, 0, 255, 0};
    ApplyIntensityThreshold(*doc, 0, 1, &range);
    selectMeasurements(all);
    CWorksheetDoc* sheet = programWorksheet();
    sheet->Show();
    processEvents();

    // The same work without the program around it: an object map of its own over the same
    // image, writing into a worksheet that has no window.
    CWorksheetDoc bare;
    bare.columnLabels = [] { return std::vector<ColumnLabel>{}; };
    CMeasurementContext ctx;
    ctx.sheetProvider = [&bare](bool) { return bare.MeasurementSink(); };
    for (int i = 0; i < ctx.Catalogue().Count(); ++i) {
        ctx.Catalogue()[i].selected = TheMeasurementContext().Catalogue()[i].selected;
        ctx.Catalogue()[i].column = TheMeasurementContext().Catalogue()[i].column;
    }
    CObjectMap direct(&ctx);
    direct.SetDocument(&CImageDocMeasuredImage::For(*doc));

    int ours = 0, theirs = 0;
    Compare(
        state,
        [&] {
            clearSheet(sheet);
            clearSheet(&bare);
            processEvents();
        },
        // As a macro calls it: the windows paint the result once the macro lets them.
        [&] { ours = qobject_cast<CImageAutomation*>(doc->AutomationObject())->MeasureObjects(1); },
        [&] {
            int error = 0;
            theirs = direct.FindObjects(0, false, &error);
        });
    state.counters["objects"] = ours;
    if (ours != theirs)
        state.SkipWithError("the two roads found different objects");
    clearSheet(sheet);
    closeDocument(doc);
}

void BM_MeasureDiscsAll(benchmark::State& s) { BM_MeasureVersusDirect(s, kDiscs, true); }
void BM_MeasureDiscsAxes(benchmark::State& s) { BM_MeasureVersusDirect(s, kDiscs, false); }
void BM_MeasureLargeAll(benchmark::State& s) { BM_MeasureVersusDirect(s, kLarge, true); }
void BM_MeasureLargeAxes(benchmark::State& s) { BM_MeasureVersusDirect(s, kLarge, false); }
void BM_MeasureManyAll(benchmark::State& s) { BM_MeasureVersusDirect(s, kMany, true); }
void BM_MeasureManyAxes(benchmark::State& s) { BM_MeasureVersusDirect(s, kMany, false); }

// ---- coins, end to end ----

const QString kCoins = QStringLiteral("/usr/lib/python3/dist-packages/skimage/data/coins.png");

QString writeText(const QString& name, const QString& text)
{
    const QString path = rootPath() + "/" + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(text.toUtf8());
    return path;
}

// Seven measurements as ImageJ's set: area, centroid (x, y), perimeter, Feret's diameter
// and the two axes of a fitted shape.
QString coinsMacro(const QString& results, const QString& done)
{
    QString m = "Sub Main\n"
                "    Dim App As Object\n"
                "    Set App = CreateObject(\"Velmora.Application\")\n"
                "    Dim Img As Object\n"
                "    Set Img = App.OpenImage(\"" + kCoins + "\")\n"
                "    Dim Left1(0) As Long\n"
                "    Dim Right1(0) As Long\n"
                "    Left1(0) = 120\n"
                "    Right1(0) = 255\n"
                "    ResultCode = Img.IntensityThreshold(1, 1, Left1, Right1)\n"
                "    Dim i As Integer\n"
                "    For i = 0 To 54\n"
                "        ResultCode = App.DoNotCollectMeasurement(i)\n"
                "    Next i\n";
    // Area, CM Binary X and Y, Perimeter, Feret Diameter, Major and Minor Axis Length.
    const std::pair<int, const char*> picks[] = {{kMeasArea, "A"}, {13, "B"}, {14, "C"}, {33, "D"},
                                                 {19, "E"}, {24, "F"}, {30, "G"}};
    for (const auto& [index, column] : picks)
        m += QString("    ResultCode = App.CollectMeasurement(%1, \"%2\")\n").arg(index).arg(column);
    m += "    ResultCode = Img.MeasureObjects(1)\n"
         "    Dim Worksheet As Object\n"
         "    Set Worksheet = App.GetWorksheet()\n"
         "    ResultCode = Worksheet.SaveAs(\"" + results + "\", 6, 1)\n"
         "    MkDir \"" + done + "\"\n"
         "End Sub\n";
    return m;
}

QString imageJMacro(const QString& results)
{
    return "open(\"" + kCoins + "\");\n"
           "setThreshold(120, 255);\n"
           "run(\"Set Measurements...\", \"area centroid perimeter fit feret's redirect=None decimal=3\");\n"
           "run(\"Analyze Particles...\", \"display clear\");\n"
           "saveAs(\"Results\", \"" + results + "\");\n";
}

// An X server for ImageJ, whose batch mode still builds its menus.
struct XServer {
    QProcess process;
    QString display;
    bool Start()
    {
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            display = qEnvironmentVariable("DISPLAY");
            return true;
        }
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            return false;
        for (int n = 70; n < 90; ++n) {
            if (QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(n)) || QFileInfo::exists(QString("/tmp/.X%1-lock").arg(n)))
                continue;
            process.start(xvfb, {QString(":%1").arg(n), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
            for (int i = 0; i < 100 && !QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(n)); ++i)
                QThread::msleep(20);
            if (QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(n))) {
                display = QString(":%1").arg(n);
                return true;
            }
            process.kill();
            process.waitForFinished();
        }
        return false;
    }
    ~XServer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished();
        }
    }
};

QString teskExecutable()
{
    // bench/ beside src/ in the build tree.
    const QString built = QCoreApplication::applicationDirPath() + "/../src/tesk";
    return QFileInfo::exists(built) ? QFileInfo(built).canonicalFilePath() : QString();
}

// The program from start until the results are saved, then ended: it has no way to quit
// on its own after a macro, so the benchmark ends it as soon as the macro's last step is
// done (the macro makes a folder once the worksheet is written).
double runTesk(const QString& exe, const QString& macro, const QString& done)
{
    QDir(done).removeRecursively();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", rootPath() + "/tesk-config");
    env.insert("XDG_DATA_HOME", rootPath() + "/tesk-data");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    QDir(rootPath() + "/tesk-config").removeRecursively();
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(exe, {"-RunMacro", macro});
    while (!QFileInfo::exists(done) && t.elapsed() < 120000)
        QThread::usleep(500);
    p.terminate();
    p.waitForFinished();
    return double(t.nsecsElapsed()) * 1e-9;
}

double runImageJ(const QString& java, const QString& jar, const QString& macro, const QString& display)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(java, {"-jar", jar, "-batch", macro});
    p.waitForFinished(120000);
    return double(t.nsecsElapsed()) * 1e-9;
}

void BM_CoinsEndToEndVersusImageJ(benchmark::State& state)
{
    const QString java = QStandardPaths::findExecutable("java");
    const QString jar = "/usr/share/java/ij.jar";
    const QString exe = teskExecutable();
    if (java.isEmpty() || !QFileInfo::exists(jar) || QStandardPaths::findExecutable("imagej").isEmpty()) {
        state.SkipWithError("ImageJ is not installed (scripts/install-deps installs it)");
        return;
    }
    if (!QFileInfo::exists(kCoins) || exe.isEmpty()) {
        state.SkipWithError("coins.png or the program is missing");
        return;
    }
    XServer x;
    if (!x.Start()) {
        state.SkipWithError("no X server for ImageJ");
        return;
    }
    const QString ours = rootPath() + "/coins-tesk.txt", theirs = rootPath() + "/coins-imagej.csv";
    const QString done = rootPath() + "/coins-done";
    const QString bas = writeText("coins.bas", coinsMacro(ours, done));
    const QString ijm = writeText("coins.ijm", imageJMacro(theirs));
    double oursTotal = 0, peerTotal = 0;
    for (auto _ : state) {
        QFile::remove(ours);
        QFile::remove(theirs);
        peerTotal += runImageJ(java, jar, ijm, x.display);
        const double t = runTesk(exe, bas, done);
        oursTotal += t;
        state.SetIterationTime(t);
        if (!QFileInfo::exists(ours) || !QFileInfo::exists(theirs))
            state.SkipWithError("a side wrote no results");
    }
    const double n = double(state.iterations());
    state.counters["peer_ms"] = peerTotal / n * 1e3;
    state.counters["ratio"] = peerTotal > 0 ? oursTotal / peerTotal : 0;
}

#define COMPARE(fn, reps) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(reps)
COMPARE(BM_OpenTiff16, 3);
COMPARE(BM_OpenJpeg, 3);
COMPARE(BM_MeasureDiscsAll, 20);
COMPARE(BM_MeasureDiscsAxes, 20);
COMPARE(BM_MeasureLargeAll, 3);
COMPARE(BM_MeasureLargeAxes, 3);
COMPARE(BM_MeasureManyAll, 3);
COMPARE(BM_MeasureManyAxes, 3);
COMPARE(BM_CoinsEndToEndVersusImageJ, 3);

} // namespace

int main(int argc, char** argv) { return programbench::RunProgramBenchmarks(argc, argv); }
