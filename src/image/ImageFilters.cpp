// The image's filters: the standard filters, the user's kernel, and the two commands that
// show their dialogs. Each filter is one undoable operation that Esc cancels.
#include "ImageDoc.h"

#include "CustomFilterDialog.h"
#include "FilterDialog.h"
#include "FilterTable.h"

#include "core/AutomationUtil.h"
#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/MessageIds.h"
#include "core/Recorder.h"
#include "framework/CommandIds.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"
#include "kit/KitProcess.h"
#include "pixels/BitmapPixelOps.h"
#include "pixels/KitProgress.h"

#include <QDialog>
#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <span>

namespace {

using namespace filtertext;

// Bounds the filters that use checkIterations; Oilify and AddNoise only raise a count below 1.
constexpr int kMaxIterations = 1000;
constexpr int kMinKernelWidth = 2;
constexpr int kMaxKernelWidth = 9;

// A non-zero result means the count was refused, and the filters return it as their own result.
int checkIterations(int iterations) { return CheckRange(Iterations, 1, kMaxIterations, iterations); }

} // namespace

// Applies kitCall to the document's bitmap the given number of times inside one operation, each
// pass working on the result of the one before. The count must be at least 1, since it is a
// divisor here; callers see to that. The first failing pass ends the loop, and the document is
// updated only on success.
int CImageDoc::RunFilter(int iterations, const std::function<int(KitBitmap*)>& kitCall)
{
    CKitProgress progress(true, Filtering);
    BeginOperation(false);
    // Whole percent for each pass: 3 iterations give 33, so the passes cover 0 to 33, 33 to 66 and
    // 66 to 99. With 200 iterations it is 0, and the other formula gives the second pass 0 to 1
    // and the last 99 to 100.
    const int step = 100 / iterations;
    int rc = kit::Ok;
    for (int i = 0; i < iterations && rc == kit::Ok; ++i) {
        // Beyond 100 iterations a whole step is less than one percent: each gets its share.
        if (step > 0)
            progress.SetSubRange(i * step, i * step + step);
        else
            progress.SetSubRange(int(i * 100LL / iterations), int((i + 1) * 100LL / iterations));
        // Kept in rc so that the loop condition sees a failure or a cancel before the next pass
        // starts.
        rc = kitCall(m_pBitmap->Record());
    }
    const int id = EndOperation(rc);
    if (id == 0)
        UpdateDocument(imagedoc::UpdatePalette | imagedoc::UpdatePixels);
    return id;
}

// A count of 0 or less runs once, and the recording holds that corrected count. The size goes to
// the kit as given, and its result code comes back through RunFilter.
int CImageDoc::Oilify(int iterations, int size)
{
    CMenuLockGuard lock;
    iterations = std::max(1, iterations);
    if (const int r = RecordCall2Int(m_strAutomationName, QStringLiteral("Oilify"), iterations, size))
        return r;
    return RunFilter(iterations, [size](KitBitmap* b) { return KitOilify(b, size); });
}

// The kit takes tenths of a percent, so 25 becomes 250, while the recording keeps 25. A percent of
// 300000000 would give 3000000000 and is held at INT_MAX.
int CImageDoc::AddNoise(int iterations, int percent, int channel)
{
    CMenuLockGuard lock;
    iterations = std::max(1, iterations);
    if (const int r = RecordCall3Int(m_strAutomationName, QStringLiteral("AddNoise"), iterations, percent, channel))
        return r;
    // The kit refuses what no percentage can be; the product must not wrap on its way there.
    const int permille = int(std::clamp<long long>(percent * 10LL, INT_MIN, INT_MAX));
    return RunFilter(iterations, [permille, channel](KitBitmap* b) { return KitAddNoise(b, permille, channel); });
}

// Checks come before the recording, and the recording before the operation, so a refused value
// leaves neither a recorded call nor an undo step. The other range-checked filters keep the same
// order.
int CImageDoc::Average(int iterations, int size)
{
    CMenuLockGuard lock;
    if (const int r = checkIterations(iterations))
        return r;
    if (const int r = CheckRange(Neighborhood, 3, 30, size))
        return r;
    if (const int r = RecordCall2Int(m_strAutomationName, QStringLiteral("Average"), iterations, size))
        return r;
    return RunFilter(iterations, [size](KitBitmap* b) { return KitAverageFilter(b, size); });
}

// Depth is handed on unscaled. The direction has no range check here, so a value the kit refuses
// shows up as the result of the first pass.
int CImageDoc::Emboss(int iterations, int direction, int depth)
{
    CMenuLockGuard lock;
    if (const int r = checkIterations(iterations))
        return r;
    if (const int r = CheckRange(Depth, 0, 1000, depth))
        return r;
    if (const int r = RecordCall3Int(m_strAutomationName, QStringLiteral("Emboss"), iterations, direction, depth))
        return r;
    return RunFilter(iterations, [direction, depth](KitBitmap* b) { return KitEmboss(b, direction, depth); });
}

int CImageDoc::Despeckle(int iterations)
{
    CMenuLockGuard lock;
    if (const int r = checkIterations(iterations))
        return r;
    if (const int r = RecordCallInt(m_strAutomationName, QStringLiteral("Despeckle"), iterations))
        return r;
    return RunFilter(iterations, [](KitBitmap* b) { return KitDespeckle(b); });
}

// Takes the same neighbourhood sizes as Average, 3 to 30.
int CImageDoc::MedianFilter(int iterations, int size)
{
    CMenuLockGuard lock;
    if (const int r = checkIterations(iterations))
        return r;
    if (const int r = CheckRange(Neighborhood, 3, 30, size))
        return r;
    if (const int r = RecordCall2Int(m_strAutomationName, QStringLiteral("MedianFilter"), iterations, size))
        return r;
    return RunFilter(iterations, [size](KitBitmap* b) { return KitMedianFilter(b, size); });
}

// The smallest tile is 2, as one of a single pixel would have nothing to merge.
int CImageDoc::Mosaic(int iterations, int tile)
{
    CMenuLockGuard lock;
    if (const int r = checkIterations(iterations))
        return r;
    if (const int r = CheckRange(Tile, 2, 100, tile))
        return r;
    if (const int r = RecordCall2Int(m_strAutomationName, QStringLiteral("Mosaic"), iterations, tile))
        return r;
    return RunFilter(iterations, [tile](KitBitmap* b) { return KitMosaic(b, tile); });
}

int CImageDoc::Posterize(int iterations, int levels)
{
    CMenuLockGuard lock;
    if (const int r = checkIterations(iterations))
        return r;
    if (const int r = CheckRange(Levels, 1, 100, levels))
        return r;
    if (const int r = RecordCall2Int(m_strAutomationName, QStringLiteral("Posterize"), iterations, levels))
        return r;
    return RunFilter(iterations, [levels](KitBitmap* b) { return KitPosterize(b, levels); });
}

// The kit's value is ten times the caller's: -100 becomes -1000 and 100 becomes 1000. The
// recording keeps the unscaled number, so a replay multiplies once.
int CImageDoc::Sharpen(int iterations, int sharpness)
{
    CMenuLockGuard lock;
    if (const int r = checkIterations(iterations))
        return r;
    if (const int r = CheckRange(Sharpness, -100, 100, sharpness))
        return r;
    if (const int r = RecordCall2Int(m_strAutomationName, QStringLiteral("Sharpen"), iterations, sharpness))
        return r;
    return RunFilter(iterations, [sharpness](KitBitmap* b) { return KitSharpen(b, sharpness * 10); });
}

int CImageDoc::SpatialFilter(int iterations, int filter)
{
    CMenuLockGuard lock;
    if (const int r = checkIterations(iterations))
        return r;
    // An unknown number is told once and changes nothing: no recording, no undo taken.
    if (const int r = CheckSpatialFilterNumber(filter))
        return r;
    if (const int r = RecordCall2Int(m_strAutomationName, QStringLiteral("SpatialFilter"), iterations, filter))
        return r;
    // The bitmap pointer is ignored because BitmapSpatialFilter wants the whole bitmap object; it
    // works on the same m_pBitmap whose record RunFilter passes.
    return RunFilter(iterations, [this, filter](KitBitmap*) { return BitmapSpatialFilter(*m_pBitmap, filter); });
}

// Turns the macro's array into plain integers for ApplyCustomFilter. A bad width is passed on with
// no values, so that the worker reports it in its usual order, after the iterations.
int CImageDoc::CustomFilter(int iterations, int width, int divisor, int offset, const QVariant& kernel)
{
    // A width the worker refuses is never squared: a huge one would wrap or take all memory.
    if (width < kMinKernelWidth || width > kMaxKernelWidth)
        return ApplyCustomFilter(iterations, width, divisor, offset, nullptr);
    const int n = width * width;
    // The width is 2 to 9 by now, so this is 4 to 81 values. With nothrow a failed allocation
    // gives null and becomes a message, not an exception.
    std::unique_ptr<std::int32_t[]> values(new (std::nothrow) std::int32_t[std::size_t(n)]);
    if (!values)
        return ReportError(kMsgNoMemory);
    if (const int r = GetValuesFromArray(kernel, values.get(), n))
        return r;
    return ApplyCustomFilter(iterations, width, divisor, offset, values.get());
}

// The values must hold width times width numbers. They stay the caller's and are needed only
// during this call.
int CImageDoc::ApplyCustomFilter(int iterations, int width, int divisor, int offset, const std::int32_t* values)
{
    CMenuLockGuard lock;
    if (const int r = checkIterations(iterations))
        return r;
    // The width must be settled before the null test: CustomFilter passes null along with a bad
    // width, which should give the range message and not the internal one. It also keeps the
    // square below at 81 or less.
    if (const int r = CheckRange(KernelWidth, kMinKernelWidth, kMaxKernelWidth, width))
        return r;
    // Starting at 1 rules out a division by zero.
    if (const int r = CheckRange(Divisor, 1, 1000, divisor))
        return r;
    if (const int r = CheckRange(Offset, -1000, 1000, offset))
        return r;
    if (!values)
        return ReportError(kMsgInternal);
    const std::span<const std::int32_t> kernel(values, std::size_t(width * width));
    if (const int r = RecordCall4IntLongArray(m_strAutomationName, QStringLiteral("CustomFilter"), iterations, width,
                                              divisor, offset, kernel))
        return r;
    // The record has its own copy of the kernel. The filter call may hold it by reference because
    // RunFilter finishes before it goes out of scope.
    const KitSpatialFilterRecord record{divisor, offset, width, {kernel.begin(), kernel.end()}};
    return RunFilter(iterations, [&record](KitBitmap* b) { return KitSpatialFilter(b, &record); });
}

void CImageDoc::RegisterFilterCommands()
{
    // When a modal function is set in Dialogs it runs the dialog in place of exec. The lambda
    // captures nothing, so the commands can keep copies of it.
    auto run = [](QDialog& dialog) { return Dialogs().modal ? Dialogs().modal(dialog) : dialog.exec(); };
    // The dialog is built anew for each command, and its result is not used here.
    OnCommand(kCmdImageFilterStandard, [run] {
        CFilterDialog dialog(MainFrame());
        run(dialog);
    });
    OnCommand(kCmdImageFilterCustom, [run] {
        CCustomFilterDialog dialog(MainFrame());
        run(dialog);
    });
}
