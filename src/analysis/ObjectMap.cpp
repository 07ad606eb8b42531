#include "ObjectMap.h"

#include "Calibration.h"
#include "MeasuredImage.h"
#include "MeasurementCatalogue.h"
#include "MeasurementSink.h"

#include "core/ErrorReport.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/StringTable.h"
#include "pixels/ColorArithmetic.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>

namespace {

constexpr int kProgressDiscerning = 20985;
constexpr int kProgressAdding = 4050;
constexpr int kProgressStoring = 20845;
constexpr int kProgressNumbers = 20509;
constexpr int kProgressAxes = 20025;

struct Run {
    int x0, x1; // x1 exclusive
    std::uint32_t label;
};

// Union-find over provisional labels in which a root is always the smallest label of its
// set, so that roots come in raster order of their objects' first pixels.
struct Equivalences {
    std::vector<std::uint32_t> parent;

    std::uint32_t find(std::uint32_t a)
    {
        while (parent[a] != a) {
            parent[a] = parent[parent[a]];
            a = parent[a];
        }
        return a;
    }
    std::uint32_t unite(std::uint32_t a, std::uint32_t b)
    {
        a = find(a);
        b = find(b);
        if (a == b)
            return a;
        if (a < b) {
            parent[b] = a;
            return a;
        }
        parent[a] = b;
        return b;
    }
};

std::uint64_t loadWord(const std::uint8_t* row, int byteIndex, int bytesInRow)
{
    std::uint64_t w = 0;
    if (byteIndex + 8 <= bytesInRow) {
        std::memcpy(&w, row + byteIndex, 8);
        return __builtin_bswap64(w);
    }
    for (int i = 0; i < 8; ++i)
        w = (w << 8) | (byteIndex + i < bytesInRow ? row[byteIndex + i] : 0);
    return w;
}

// The runs of set pixels of one packed row, within the width.
void findRuns(const std::uint8_t* row, int width, std::vector<Run>& runs)
{
    runs.clear();
    const int bytes = (width + 7) / 8;
    bool inRun = false;
    int start = 0;
    for (int base = 0; base < width; base += 64) {
        std::uint64_t bits = loadWord(row, base / 8, bytes);
        const int valid = std::min(64, width - base);
        if (valid < 64)
            bits &= ~std::uint64_t(0) << (64 - valid);
        if (!inRun && bits == 0)
            continue;
        if (inRun && bits == ~std::uint64_t(0))
            continue;
        int pos = 0;
        while (pos < 64) {
            if (!inRun) {
                if (bits == 0)
                    break;
                const int z = __builtin_clzll(bits);
                pos += z;
                bits <<= z;
                inRun = true;
                start = base + pos;
            } else {
                const std::uint64_t inv = ~bits;
                const int o = inv == 0 ? 64 - pos : std::min(__builtin_clzll(inv), 64 - pos);
                pos += o;
                bits = o >= 64 ? 0 : bits << o;
                if (pos < 64) {
                    inRun = false;
                    runs.push_back({start, base + pos, 0});
                }
            }
        }
    }
    if (inRun)
        runs.push_back({start, width, 0});
}

} // namespace

int LabelPlane(const KitBitmap& plane, std::uint32_t* labels, std::uint32_t* count, bool provisionalOnly,
               const AnalysisProgress& progress)
{
    *count = 0;
    const int w = plane.width, h = plane.height;
    if (w <= 0 || h <= 0)
        return 0;
    if (!IsWholeRecord(plane, 1))
        return ReportError(kMsgNoMemory);
    Equivalences eq;
    std::vector<Run> previous, current;
    try {
        // A new label needs a run touching no earlier one, so at most a quarter of the
        // pixels get one; the reservation is only committed as labels are given out.
        eq.parent.reserve((std::size_t(w) + 1) / 2 * ((std::size_t(h) + 1) / 2) + 2);
        eq.parent.push_back(0);
        previous.reserve(std::size_t(w / 2 + 1));
        current.reserve(std::size_t(w / 2 + 1));
    } catch (const std::bad_alloc&) {
        return ReportError(kMsgNoMemory);
    }
    const QString progressText = progress ? StringTable::Get(kProgressDiscerning) : QString();
    try {
        for (int y = 0; y < h; ++y) {
            if (progress && y > 0 && y % 5 == 0 && !progress(y, h, progressText))
                return kMsgCancelled;
            findRuns(plane.row(y), w, current);
            std::size_t j = 0;
            std::uint32_t* out = labels + std::size_t(y) * std::size_t(w);
            for (Run& r : current) {
                // Runs of the row above that touch this one, corners included.
                while (j < previous.size() && previous[j].x1 < r.x0)
                    ++j;
                std::uint32_t label = 0;
                std::size_t k = j;
                while (k < previous.size() && previous[k].x0 <= r.x1) {
                    label = label ? eq.unite(label, previous[k].label) : eq.find(previous[k].label);
                    ++k;
                }
                // The last touching run may also touch the next run of this row.
                if (k > j)
                    j = k - 1;
                if (!label) {
                    label = std::uint32_t(eq.parent.size());
                    eq.parent.push_back(label);
                }
                r.label = label;
                std::fill(out + r.x0, out + r.x1, label);
            }
            std::swap(previous, current);
        }
    } catch (const std::bad_alloc&) {
        return ReportError(kMsgNoMemory);
    }
    // Parents always point to smaller labels, so one rising pass resolves every label.
    std::vector<std::uint32_t>& t = eq.parent;
    std::uint32_t n = 0;
    for (std::size_t i = 1; i < t.size(); ++i)
        t[i] = t[i] == i ? ++n : t[t[i]];
    *count = n;
    if (provisionalOnly)
        return 0;
    // A run carries one label throughout, so only the runs are rewritten.
    const std::uint32_t* table = t.data();
    for (int y = 0; y < h; ++y) {
        findRuns(plane.row(y), w, current);
        std::uint32_t* out = labels + std::size_t(y) * std::size_t(w);
        for (const Run& r : current)
            std::fill(out + r.x0, out + r.x1, table[out[r.x0]]);
    }
    return 0;
}

CObjectMap::CObjectMap(CMeasurementContext* context) : m_context(context) {}

CObjectMap::~CObjectMap() { releaseContext(); }

// The context outlives the map: it must not keep pointing at what the map frees.
void CObjectMap::releaseRecords()
{
    CMeasurementContext& ctx = context();
    const CObjectStatistics* first = m_records.data();
    if (ctx.currentRecord && first && ctx.currentRecord >= first && ctx.currentRecord < first + m_records.size())
        ctx.currentRecord = nullptr;
    m_records.clear();
}

void CObjectMap::releaseContext()
{
    releaseRecords();
    CMeasurementContext& ctx = context();
    if (m_document && ctx.measuredDocument == m_document)
        ctx.measuredDocument = nullptr;
}

CMeasurementContext& CObjectMap::context() const
{
    return m_context ? *m_context : TheMeasurementContext();
}

void CObjectMap::SetDocument(IMeasuredImage* document)
{
    FreeLabels();
    releaseContext();
    m_document = document;
    m_width = m_height = 0;
    m_examined = {};
    m_firstRow = -1;
}

bool CObjectMap::reportProgress(int position, int range, int textId, int index) const
{
    if (!m_progress)
        return true;
    QString text = StringTable::Get(textId);
    if (index >= 0)
        text = FormatMessageText(text, {index + 1, m_objectCount});
    return m_progress(position, range, text);
}

void LabelMapDeleter::operator()(std::uint32_t* p) const
{
    if (mapped)
        munmap(p, bytes);
    else
        std::free(p);
}

LabelMapPtr AllocateLabelMap(std::size_t count)
{
    const std::size_t bytes = count * sizeof(std::uint32_t);
    if (count == 0 || bytes / sizeof(std::uint32_t) != count)
        return {};
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    if (bytes >= 2 * kHuge) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            madvise(p, bytes, MADV_HUGEPAGE);
            return LabelMapPtr(static_cast<std::uint32_t*>(p), LabelMapDeleter{bytes, true});
        }
        return {};
    }
    return LabelMapPtr(static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t))), LabelMapDeleter{bytes, false});
}

int CObjectMap::allocateLabels()
{
    m_labels.reset();
    const std::size_t n = std::size_t(m_width) * std::size_t(m_height);
    if (n == 0)
        return 0;
    m_labels = AllocateLabelMap(n);
    if (!m_labels)
        return ReportError(kMsgNoMemory);
    return 0;
}

int CObjectMap::BuildFromOverlay(int planeIndex, bool fill, const KitRect* examined)
{
    m_sourcePlane = planeIndex;
    m_ownPlane = nullptr;
    return buildFrom(m_document ? m_document->Plane(planeIndex) : nullptr, fill, examined, true);
}

int CObjectMap::BuildFromPlane(const KitBitmap& plane, const KitRect* examined)
{
    if (m_document && (plane.width != m_document->Width() || plane.height != m_document->Height()))
        return ReportError(kMsgInternal);
    m_sourcePlane = -1;
    // Such a plane holds its pixels inside the examined rectangle, and only that much of a
    // large image is touched.
    const int r = buildFrom(&plane, true, examined, false);
    m_ownPlane = r == 0 ? &plane : nullptr;
    return r;
}

const KitBitmap* CObjectMap::sourceBits() const
{
    if (m_ownPlane)
        return m_ownPlane;
    return m_document ? m_document->Plane(m_sourcePlane) : nullptr;
}

int CObjectMap::buildFrom(const KitBitmap* plane, bool fill, const KitRect* examined, bool wholePlane)
{
    if (!plane || !IsWholeRecord(*plane, 1))
        return ReportError(kMsgNoMemory);
    m_width = plane->width;
    m_height = plane->height;
    m_examined = examined ? *examined : KitRect{0, 0, m_width, m_height};
    m_examined.left = std::clamp(m_examined.left, 0, m_width);
    m_examined.right = std::clamp(m_examined.right, m_examined.left, m_width);
    m_examined.top = std::clamp(m_examined.top, 0, m_height);
    m_examined.bottom = std::clamp(m_examined.bottom, m_examined.top, m_height);
    m_filledFromPlane = fill;
    if (const int r = allocateLabels())
        return r;
    if (fill && m_labels) {
        const KitRect all{0, 0, m_width, m_height};
        const KitRect& rc = wholePlane ? all : m_examined;
        for (int y = rc.top; y < rc.bottom; ++y) {
            const std::uint8_t* row = plane->row(y);
            std::uint32_t* out = m_labels.get() + std::size_t(y) * std::size_t(m_width);
            for (int x = rc.left; x < rc.right; ++x)
                out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
    }
    return 0;
}

int CObjectMap::FindObjects(int planeIndex, bool countOnly, int* error)
{
    *error = 0;
    CMeasurementContext& ctx = context();
    if (int r = BuildFromOverlay(planeIndex, false, nullptr)) {
        *error = r;
        return -1;
    }
    std::uint32_t count = 0;
    if (m_labels) {
        KitBitmap* plane = m_document->Plane(planeIndex);
        const int r = LabelPlane(*plane, m_labels.get(), &count, countOnly, m_progress);
        if (r != 0) {
            FreeLabels();
            *error = r;
            return -1;
        }
    }
    ctx.ClearTracePoints();
    ctx.SetMeasuredDocument(m_document);
    ctx.objectCount = int(count);
    m_objectCount = int(count);
    const int row = LastUsedMeasurementRow(ctx);
    if (countOnly) {
        CMeasurement& objects = ctx.Catalogue()[kMeasObjectCount];
        if (objects.selected)
            objects.MeasureObject(ctx, row);
        return int(count);
    }
    if (int r = MeasureObjects(int(count), row)) {
        *error = r;
        return -1;
    }
    m_document->InvalidateView();
    return int(count);
}

int CObjectMap::MeasureObjects(int count, int firstRow)
{
    m_numbersDrawn = m_axesDrawn = false;
    m_objectCount = count;
    releaseRecords();
    if (count <= 0)
        return 0;
    try {
        m_records.assign(std::size_t(count), CObjectStatistics());
    } catch (const std::bad_alloc&) {
        FreeLabels();
        return ReportError(kMsgNoMemory);
    }
    addObjectPixels();
    int r = computeShapes();
    if (!r)
        r = storeMeasurements(firstRow);
    if (!r)
        r = drawObjectNumbers();
    if (!r)
        r = drawObjectAxes();
    if (r)
        FreeLabels();
    return r;
}

void CObjectMap::addObjectPixels()
{
    if (!m_labels || !m_document)
        return;
    CCalibration& cal = m_document->Calibration();
    const CIntensityWeights weights = CIntensityWeights::Current();
    const int w = m_width, h = m_height;
    const KitRect& rc = m_examined;
    const int span = rc.right - rc.left;
    std::vector<std::uint16_t> red(std::size_t(std::max(span, 1))), green(red.size()), blue(red.size());
    // Labelled pixels are the plane's set pixels: its runs lead straight to them.
    const KitBitmap* plane = sourceBits();
    if (plane && (plane->width != w || plane->height != h || !IsWholeRecord(*plane, 1)))
        plane = nullptr;
    std::vector<Run> runs, nextRuns;
    const QString text = m_progress ? StringTable::Get(kProgressAdding) : QString();
    for (int y = rc.top; y < rc.bottom; ++y) {
        if (m_progress && (y - rc.top) % 5 == 0)
            m_progress(y - rc.top, rc.bottom - rc.top, text);
        const std::uint32_t* row = m_labels.get() + std::size_t(y) * std::size_t(w);
        const std::uint32_t* above = y > 0 ? row - w : nullptr;
        const std::uint32_t* below = y < h - 1 ? row + w : nullptr;
        const std::uint8_t* bitsRow = plane ? plane->row(y) : nullptr;
        const std::uint8_t* bitsAbove = plane && y > 0 ? plane->row(y - 1) : nullptr;
        const std::uint8_t* bitsBelow = plane && y < h - 1 ? plane->row(y + 1) : nullptr;
        if (plane) {
            // This row's runs were found one row ahead, and their labels asked for then.
            if (y == rc.top)
                findRuns(bitsRow, w, nextRuns);
            std::swap(runs, nextRuns);
            if (y + 1 < rc.bottom) {
                findRuns(plane->row(y + 1), w, nextRuns);
                for (const Run& run : nextRuns)
                    __builtin_prefetch(row + w + run.x0);
            }
        } else {
            runs.clear();
            for (int x = rc.left; x < rc.right; ++x)
                if (row[x]) {
                    const int x0 = x;
                    while (x < rc.right && row[x])
                        ++x;
                    runs.push_back({x0, x, 0});
                }
        }
        for (const Run& run : runs) {
            const int x0 = std::max(run.x0, rc.left), x1 = std::min(run.x1, rc.right);
            if (x0 >= x1)
                continue;
            m_document->GetRowRgb(y, x0, x1, red.data(), green.data(), blue.data());
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t label = row[x];
                if (!label)
                    continue;
                const std::size_t i = std::size_t(x - x0);
                CObjectStatistics& s = m_records[label - 1];
                const double intensity = cal.GetCalibratedIntensity(weights.Apply(red[i], green[i], blue[i]));
                s.AddPixel(x, y, intensity, red[i], green[i], blue[i]);
                int code = 0;
                if (plane) {
                    // A set four-neighbour always belongs to the same object, and the
                    // plane's bits stay in cache where the label rows would not.
                    const auto bit = [x](const std::uint8_t* r, int dx) { return (r[(x + dx) >> 3] >> (7 - ((x + dx) & 7))) & 1; };
                    code = (x > 0 && bit(bitsRow, -1) ? 8 : 0) | (bitsBelow && bit(bitsBelow, 0) ? 4 : 0)
                         | (x < w - 1 && bit(bitsRow, 1) ? 2 : 0) | (bitsAbove && bit(bitsAbove, 0) ? 1 : 0);
                } else {
                    if (x > 0 && row[x - 1] == label)
                        code |= 8;
                    if (below && below[x] == label)
                        code |= 4;
                    if (x < w - 1 && row[x + 1] == label)
                        code |= 2;
                    if (above && above[x] == label)
                        code |= 1;
                }
                s.AddEdgeCode(code);
            }
        }
    }
}

int CObjectMap::computeShapes()
{
    CMeasurementContext& ctx = context();
    const bool axes = AxesNeeded(ctx.Catalogue());
    if (axes)
        prefetchLabels(0);
    for (int i = 0; i < m_objectCount; ++i) {
        if (axes) {
            prefetchLabels(i + 1);
            if (const int r = FindAxes(i))
                return r;
        }
        m_records[std::size_t(i)].ComputeCalibrated(m_document->Calibration());
    }
    return 0;
}

int CObjectMap::storeMeasurements(int firstRow)
{
    CMeasurementContext& ctx = context();
    if (firstRow < 0)
        firstRow = LastUsedMeasurementRow(ctx);
    m_firstRow = firstRow;
    MeasurementCatalogue& cat = ctx.Catalogue();
    const QString text = m_progress ? StringTable::Get(kProgressStoring) : QString();
    bool full = false;
    for (int n = 1; n <= m_objectCount && !full; ++n) {
        if (m_progress && (n - 1) % 5 == 0)
            m_progress(n - 1, m_objectCount, text);
        ctx.currentRecord = &m_records[std::size_t(n - 1)];
        const int row = firstRow + n - 1;
        for (int i = 0; i < cat.Count(); ++i) {
            if (!cat[i].selected)
                continue;
            // A sheet without room stops the storing, once, instead of losing rows unseen.
            if (cat[i].MeasureObject(ctx, row) == kMsgBadRow) {
                ReportError(kMsgBadRow);
                full = true;
                break;
            }
        }
    }
    if (IMeasurementSink* sheet = ctx.Sheet(false))
        sheet->ScrollToRow(firstRow + m_objectCount);
    return 0;
}

int CObjectMap::drawIntoPlane(IntOpt enable, IntOpt planeOption, int textId, bool* drawn,
                              const std::function<int(int n, int plane)>& draw)
{
    if (!Opt(enable))
        return 0;
    const int index = OptClamped(planeOption, 0, 4);
    if (!m_document->Plane(index))
        return kMsgNoMemory;
    m_document->PlaneChanged(index);
    for (int n = 1; n <= m_objectCount; ++n) {
        if (m_progress && (n - 1) % 5 == 0)
            reportProgress(n - 1, m_objectCount, textId, -1);
        if (const int r = draw(n, index))
            return r;
    }
    *drawn = true;
    return 0;
}

int CObjectMap::drawNumber(int n, int plane, bool set)
{
    // The one-based worksheet row, centred on the object's integer centre.
    const CObjectStatistics& s = m_records[std::size_t(n - 1)];
    const int x = s.pixelCount ? int(s.sumX / s.pixelCount) : 0;
    const int y = s.pixelCount ? int(s.sumY / s.pixelCount) : 0;
    return m_document->DrawPlaneText(plane, x, y, QString::number(m_firstRow + n), set);
}

void CObjectMap::drawAxes(int n, int plane, bool set)
{
    const CObjectStatistics& s = m_records[std::size_t(n - 1)];
    m_document->DrawPlaneLine(plane, s.majorEnd1, s.majorEnd2, set);
    m_document->DrawPlaneLine(plane, s.minorEnd1, s.minorEnd2, set);
}

int CObjectMap::drawObjectNumbers()
{
    return drawIntoPlane(IntOpt::DrawObjNumbers, IntOpt::LabelingOverlay, kProgressNumbers, &m_numbersDrawn,
                         [this](int n, int plane) {
                             const int r = drawNumber(n, plane, true);
                             return r ? ReportError(r) : 0;
                         });
}

int CObjectMap::drawObjectAxes()
{
    return drawIntoPlane(IntOpt::DrawMajMinAxes, IntOpt::MajMinLabelOverlay, kProgressAxes, &m_axesDrawn,
                         [this](int n, int plane) {
                             drawAxes(n, plane, true);
                             return 0;
                         });
}

std::uint32_t CObjectMap::GetLabelAt(int x, int y) const
{
    if (!m_labels || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_labels.get()[std::size_t(y) * std::size_t(m_width) + std::size_t(x)];
}

bool CObjectMap::IsObjectAt(int x, int y) const
{
    if (m_document && !m_document->IsPointInImage(x, y))
        return false;
    const std::uint32_t label = GetLabelAt(x, y);
    if (!label)
        return false;
    return label > m_records.size() || !m_records[label - 1].IsEliminated();
}

int CObjectMap::EliminateObject(int n)
{
    if (!m_labels)
        return ReportError(kMsgObjectsNotMeasured);
    if (n < 1 || n > m_objectCount || std::size_t(n) > m_records.size())
        return ReportErrorWithNumber(kMsgBadObjectNumber, n);
    CMeasurementContext& ctx = context();
    if (IMeasurementSink* sheet = ctx.Sheet(true))
        sheet->ClearRow(m_firstRow + n - 1);
    CObjectStatistics& s = m_records[std::size_t(n - 1)];
    KitBitmap* plane = m_document->Plane(m_sourcePlane);
    if (plane && plane->width == m_width && plane->height == m_height && IsWholeRecord(*plane, 1)) {
        const auto label = std::uint32_t(n);
        for (int y = std::max(s.minY, 0); y <= s.maxY && y < m_height; ++y) {
            const std::uint32_t* row = m_labels.get() + std::size_t(y) * std::size_t(m_width);
            std::uint8_t* bits = plane->row(y);
            for (int x = std::max(s.minX, 0); x <= s.maxX && x < m_width; ++x)
                if (row[x] == label)
                    bits[x >> 3] &= std::uint8_t(~(0x80 >> (x & 7)));
        }
        m_document->PlaneChanged(m_sourcePlane);
    }
    ctx.currentRecord = &s;
    if (m_numbersDrawn)
        drawNumber(n, OptClamped(IntOpt::LabelingOverlay, 0, 4), false);
    if (m_axesDrawn)
        drawAxes(n, OptClamped(IntOpt::MajMinLabelOverlay, 0, 4), false);
    s.eliminated = true;
    m_document->InvalidateView();
    return 0;
}

int CObjectMap::EliminateObjectAt(int x, int y)
{
    if (!m_labels)
        return ReportError(kMsgObjectsNotMeasured);
    const std::uint32_t label = GetLabelAt(x, y);
    if (!label) {
        ShowAndLogError(FormatMessageText(StringTable::Get(kMsgNoObjectAt), {x, y}), kMsgNoObjectAt);
        return kMsgNoObjectAt;
    }
    return EliminateObject(int(label));
}
