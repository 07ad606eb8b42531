/*
 * Carries out the commands and automation methods that count, measure and eliminate objects,
 * threshold an image into an overlay plane and read or write single pixels. Callers number
 * overlays from 1 to 5, while the code beneath works with planes 0 to 4, so the entry points
 * subtract one. Methods that are recorded check their arguments first, then record, then change
 * the document, so a refused call leaves both macro and image as they were. Object lookups depend
 * on the labels that a measuring run leaves in the document's object map.
 */
#include "MeasureCommands.h"

#include "ImageDoc.h"
#include "ImageDocMeasuredImage.h"

#include "analysis/MeasurementCatalogue.h"
#include "analysis/MeasurementSink.h"
#include "analysis/ObjectMap.h"
#include "core/AutomationUtil.h"
#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/KitErrors.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/Prompter.h"
#include "core/Recorder.h"
#include "core/StringTable.h"
#include "framework/FrameworkHost.h"
#include "framework/Guards.h"
#include "framework/ProgressWnd.h"
#include "kit/KitStatus.h"
#include "pixels/WaitCursor.h"
#include "worksheet/WorksheetDoc.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int kLabelOverlay = kTextOverlay;
constexpr int kLabelPlane = 20979;
constexpr int kMouseModeMeasuring = 9;

// Labels the plane and counts or measures, with progress that Esc cancels.
int findObjects(CImageDoc& doc, int plane, bool countOnly)
{
    CImageDocMeasuredImage::For(doc);
    CObjectMap& map = doc.ObjectMap();
    CProgressWnd progress(true);
    map.SetProgress([&progress](int position, int range, const QString& text) {
        return !progress.SetProgress(position, range, text, false);
    });
    int error = 0;
    const int count = map.FindObjects(plane, countOnly, &error);
    // The callback refers to the local progress window, while the map belongs to the document and
    // lives on, so it must be removed before returning.
    map.SetProgress({});
    return count;
}

// The work of both methods; *refused tells a refused argument or recording from a count.
int countOrMeasure(CImageDoc& doc, int overlay, bool countOnly, bool* refused)
{
    *refused = true;
    if (const int r = CheckRange(kLabelOverlay, 1, 5, overlay))
        return r;
    if (const int r = RecordCallInt(doc.GetAutomationName(), countOnly ? "CountObjects" : "MeasureObjects", overlay))
        return r;
    *refused = false;
    if (countOnly) {
        const int count = findObjects(doc, overlay - 1, true);
        // A count keeps no labels, so looking up or eliminating an object by its position
        // afterwards needs a measuring run first.
        doc.ObjectMap().FreeLabels();
        return count;
    }
    // Holds the measuring mouse mode until the function returns; a mere count does without it.
    CMouseModeScope mode(kMouseModeMeasuring);
    return findObjects(doc, overlay - 1, false);
}

void runCommand(CImageDoc& doc, bool countOnly)
{
    // The option holds a plane from 0 to 4: plane 0 becomes overlay 1, and countOrMeasure turns it
    // back.
    const int overlay = OptClamped(IntOpt::SourceOverlay, 0, 4) + 1;
    bool refused = false;
    const int count = countOrMeasure(doc, overlay, countOnly, &refused);
    // Neither a refusal nor a negative count gets the result message.
    if (refused || count < 0)
        return;
    Prompter().MessageBox(CountMessageText(doc, count, overlay), QString(), CPrompter::Buttons::Ok,
                          CPrompter::Icon::Information, false);
}

// Long arrays read from automation variants, left unfilled until read: a count larger
// than the arrays ends at the read without touching memory it never uses.
struct RangeArrays {
    std::vector<std::unique_ptr<std::int32_t[]>> arrays;

    // Needs a count of at least 1, which both callers check, since a negative one would turn into
    // a huge size. The first array that cannot be read ends the work with its error.
    int Read(const std::vector<const QVariant*>& variants, int count)
    {
        for (std::size_t n = 0; n < variants.size(); ++n) {
            std::unique_ptr<std::int32_t[]> a(new (std::nothrow) std::int32_t[std::size_t(count)]);
            if (!a)
                return ReportError(kMsgNoMemory);
            arrays.push_back(std::move(a));
        }
        for (std::size_t i = 0; i < variants.size(); ++i)
            if (const int r = GetValuesFromArray(*variants[i], arrays[i].get(), count))
                return r;
        return 0;
    }
    std::int32_t At(std::size_t array, int i) const { return arrays[array][std::size_t(i)]; }
};

// Runs after the arrays have been read, so a count they cannot fill has already been turned away.
int allocateRanges(std::vector<CThresholdRange>& ranges, int count)
{
    try {
        ranges.resize(std::size_t(count));
    } catch (const std::bad_alloc&) {
        return ReportError(kMsgNoMemory);
    }
    return 0;
}

// Null ranges give an empty list; the count is passed to the recorder separately.
std::vector<RecordRange> recordRanges(int count, const CThresholdRange* ranges)
{
    std::vector<RecordRange> out;
    for (int i = 0; i < count && ranges; ++i)
        out.push_back({ranges[i].left, ranges[i].top, ranges[i].right, ranges[i].bottom});
    return out;
}

// Rewrites the plane from the image; the image itself never changes.
int applyThreshold(CImageDoc& doc, int plane, bool intensityMode, bool includeMono, int count,
                   const CThresholdRange* ranges)
{
    CWaitCursor wait;
    CTeskOverlay* target = doc.GetOverlay(plane);
    CTeskBitmap* image = doc.GetBitmap();
    if (!target || !image)
        return kMsgNoMemory;
    CThresholder thresholder(intensityMode);
    thresholder.SetRanges(ranges, count, includeMono);
    const KitBitmap* source = image->Record();
    // Declared outside the branch because source may point into it until the threshold has been
    // applied.
    CTeskBitmap copy;
    const int bpp = image->BitsPerPixel();
    // The thresholder is given 8, 24 or 32 bits per pixel. Deep gray and other depths go through a
    // 24-bit copy, so a 1-bit image is converted while an 8-bit one is used as it is.
    if (image->IsDeepGray() || (bpp != 8 && bpp != 24 && bpp != 32)) {
        int rc = copy.Copy(image);
        if (rc == kit::Ok)
            rc = copy.ChangeBitsPerPixel(24);
        if (rc != kit::Ok)
            return ReportKitError(rc);
        source = copy.Record();
    }
    CProgressWnd progress(false);
    const int r = thresholder.ApplyThreshold(*source, *target->Record(),
                                             [&progress](int position, int range, const QString& text) {
                                                 progress.SetProgress(position, range, text, false);
                                                 // The window's answer is dropped and true is
                                                 // returned each time, so thresholding runs to its
                                                 // end.
                                                 return true;
                                             });
    if (r)
        return ReportError(r);
    // Reached on success alone, so a failed run does not mark the plane as modified.
    target->OnModified();
    target->SetModified(true);
    return 0;
}

int thresholdOperation(CImageDoc& doc, int plane, bool intensityMode, bool includeMono, int count,
                       const CThresholdRange* ranges)
{
    // Held for the whole operation, including the recording.
    CMenuLockGuard lock;
    if (const int r = CheckRange(kLabelPlane, 0, 4, plane))
        return r;
    const std::vector<RecordRange> recorded = recordRanges(count, ranges);
    // The intensity call is recorded without includeMono, because ApplyIntensityThreshold always
    // passes true for it.
    const int rec = intensityMode
                        ? RecordIntensityThreshold(doc.GetAutomationName(), "IntensityThreshold", plane, count, recorded)
                        : RecordColorThreshold(doc.GetAutomationName(), "ColorThreshold", plane, includeMono, count,
                                               recorded);
    if (rec)
        return rec;
    doc.BeginOperation(false);
    const int r = applyThreshold(doc, plane, intensityMode, includeMono, count, ranges);
    // Follows BeginOperation on success and failure alike, so the two stay paired.
    doc.EndOperation(kit::Ok);
    if (r == 0)
        doc.UpdateDocument(0);
    return r;
}

} // namespace

// Gives the measurement context its worksheet and its selection. The assignment string is parsed
// before MaxTraceKind, which works from the measurements selected by then.
void InitializeMeasurements()
{
    CMeasurementContext& ctx = TheMeasurementContext();
    ctx.sheetProvider = [](bool create) -> IMeasurementSink* {
        CFrameworkHost* app = FrameworkHost();
        if (!app)
            return nullptr;
        // With create false an existing worksheet is looked up and none is made. A null result
        // means there is no sheet to write to, and callers must expect it.
        auto* sheet = qobject_cast<CWorksheetDoc*>(create ? app->GetWorksheetDoc() : app->FindWorksheetDoc());
        return sheet ? sheet->MeasurementSink() : nullptr;
    };
    ParseAssignmentString(ctx.Catalogue(), Opt(StrOpt::MeasurementsList));
    MaxTraceKind(ctx);
}

// The result is a count or, for a refused call, a message id; the flag that separates them is not
// passed on.
int MeasureObjects(CImageDoc& doc, int overlay)
{
    bool refused = false;
    return countOrMeasure(doc, overlay, false, &refused);
}

int CountObjects(CImageDoc& doc, int overlay)
{
    bool refused = false;
    return countOrMeasure(doc, overlay, true, &refused);
}

QString CountMessageText(const CImageDoc& doc, int count, int overlay)
{
    const QString path = doc.GetPathName();
    // An image never saved is named by its title.
    const QString name = path.isEmpty() ? doc.GetImageName() : GetPathFileName(path);
    // The values go in the order count, overlay, name, folder, which the placeholders of the
    // message text must follow.
    return FormatMessageText(StringTable::Get(kMsgCountDone), {count, overlay, name, GetPathDirectory(path)});
}

void OnCountObjectsCommand(CImageDoc& doc) { runCommand(doc, true); }
void OnMeasureObjectsCommand(CImageDoc& doc) { runCommand(doc, false); }

void OnEliminateObjectCommand(CImageDoc& doc)
{
    // ContextObject holds a pixel position, not an object number.
    EliminateObjectAt(doc, doc.ContextObject().x(), doc.ContextObject().y());
}

int GetNumberOfObjectAt(CImageDoc& doc, int x, int y)
{
    CImageDocMeasuredImage::For(doc);
    CObjectMap& map = doc.ObjectMap();
    if (!map.HasLabels()) {
        ReportError(kMsgObjectsNotMeasured);
        return 0;
    }
    // Rows count from 0 and object numbers from 1, so row 0 is object 1. That leaves 0 for a pixel
    // without an object, and for missing labels, which are also reported.
    return map.IsObjectAt(x, y) ? map.GetObjectRowAt(x, y) + 1 : 0;
}

// Takes an object number instead of a position and leaves checking it to the object map.
int EliminateObject(CImageDoc& doc, int n)
{
    CImageDocMeasuredImage::For(doc);
    return doc.ObjectMap().EliminateObject(n);
}

int EliminateObjectAt(CImageDoc& doc, int x, int y)
{
    CImageDocMeasuredImage::For(doc);
    CObjectMap& map = doc.ObjectMap();
    if (!map.HasLabels())
        return ReportError(kMsgObjectsNotMeasured);
    // Both tests come before the recording, so a macro does not pick up a click that hit nothing.
    if (!map.IsObjectAt(x, y))
        return ShowAndLogError(FormatMessageText(StringTable::Get(kMsgNoObjectAt), {x, y}), kMsgNoObjectAt);
    if (const int r = RecordCall2Int(doc.GetAutomationName(), "EliminateObjectAt", x, y))
        return r;
    doc.BeginOperation(false);
    const int r = map.EliminateObjectAt(x, y);
    doc.EndOperation(kit::Ok);
    return r;
}

int SetPixelIntensity(CImageDoc& doc, int x, int y, int value)
{
    CTeskBitmap* image = doc.GetBitmap();
    if (!image || !doc.IsPointInImage(x, y))
        return ReportError(kMsgOutsideImage);
    // Values outside the 16-bit range are pulled to its ends: -5 becomes 0 and 70000 becomes
    // 65535. The same value goes into all three channels, giving a gray.
    const auto v = std::uint16_t(std::clamp(value, 0, 65535));
    const int r = ReportKitError(image->SetPixel(x, y, v, v, v));
    // A changed pixel must not be lost on close without the question.
    doc.UpdateDocument(imagedoc::UpdatePixels);
    return r;
}

int GetPixelIntensity(CImageDoc& doc, int x, int y)
{
    CTeskBitmap* image = doc.GetBitmap();
    if (!image || !doc.IsPointInImage(x, y)) {
        ReportError(kMsgOutsideImage);
        // Cannot be mistaken for an intensity, because the mask below keeps real values between 0
        // and 65535.
        return -1;
    }
    return image->GetIntensity(x, y) & 0xFFFF;
}

// Works without a document: it returns 2 and stores 3 through the pointer, or skips the store when
// the pointer is null.
int TestFunc(int* value)
{
    if (value)
        *value = 3;
    return 2;
}

// Takes a plane from 0 to 4 and passes the count on unchecked; the variant form below requires at
// least one range.
int ApplyIntensityThreshold(CImageDoc& doc, int plane, int count, const CThresholdRange* ranges)
{
    return thresholdOperation(doc, plane, true, true, count, ranges);
}

int ApplyColorThreshold(CImageDoc& doc, int plane, bool includeMono, int count, const CThresholdRange* ranges)
{
    return thresholdOperation(doc, plane, false, includeMono, count, ranges);
}

int IntensityThreshold(CImageDoc& doc, int overlay, int count, const QVariant& left, const QVariant& right)
{
    if (const int r = CheckRange(kLabelOverlay, 1, 5, overlay))
        return r;
    // Must come before the arrays are allocated, since their size is taken from the count.
    if (count < 1)
        return ReportError(kMsgNoThreshold);
    RangeArrays a;
    if (const int r = a.Read({&left, &right}, count))
        return r;
    std::vector<CThresholdRange> ranges;
    if (const int r = allocateRanges(ranges, count))
        return r;
    // An intensity range uses just left and right: 10 and 50 become {10, 0, 50, 0}, with top and
    // bottom left at 0.
    for (int i = 0; i < count; ++i)
        ranges[std::size_t(i)] = {a.At(0, i), 0, a.At(1, i), 0};
    return ApplyIntensityThreshold(doc, overlay - 1, count, ranges.data());
}

int ColorThreshold(CImageDoc& doc, int overlay, bool includeMono, int count, const QVariant& left,
                   const QVariant& top, const QVariant& right, const QVariant& bottom)
{
    if (const int r = CheckRange(kLabelOverlay, 1, 5, overlay))
        return r;
    if (count < 1)
        return ReportError(kMsgNoThreshold);
    RangeArrays a;
    // The order of this list fixes the indexes used below: 0 is left, 1 top, 2 right and 3 bottom.
    if (const int r = a.Read({&left, &top, &right, &bottom}, count))
        return r;
    std::vector<CThresholdRange> ranges;
    if (const int r = allocateRanges(ranges, count))
        return r;
    for (int i = 0; i < count; ++i)
        ranges[std::size_t(i)] = {a.At(0, i), a.At(1, i), a.At(2, i), a.At(3, i)};
    return ApplyColorThreshold(doc, overlay - 1, includeMono, count, ranges.data());
}
