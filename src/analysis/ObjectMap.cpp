#include "ObjectMap.h"

#include "AnalysisThreads.h"
#include "Calibration.h"
#include "MeasuredImage.h"
#include "MeasurementCatalogue.h"
#include "MeasurementSink.h"
#include "PlaneRuns.h"

#include "core/ErrorReport.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/StringTable.h"
#include "kit/Kit.h"
#include "pixels/ColorArithmetic.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <sys/mman.h>

namespace {

constexpr int kProgressDiscerning = 20985;
constexpr int kProgressAdding = 4050;
constexpr int kProgressStoring = 20845;
constexpr int kProgressNumbers = 20509;
constexpr int kProgressAxes = 20025;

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

struct LabelledRun {
    int x0, x1;
    std::uint32_t label;
};

} // namespace

namespace {

// Strips of at least this many rows and pixels are labelled on threads of their own.
constexpr int kStripRows = 64;
constexpr long long kStripPixels = 1 << 20;

// Rows first .. last - 1 labelled as if the plane began at `first`: provisional labels of
// the strip's own, 1 upwards, with their equivalences. False when stopped.
bool labelStrip(const KitBitmap& plane, std::uint32_t* labels, int first, int last, Equivalences& eq,
                const std::function<bool(int y)>& rowDone)
{
    const int w = plane.width, bytes = (w + 7) / 8;
    std::vector<PlaneRun> runs, previous;
    std::vector<std::uint32_t> previousLabels, currentLabels;
    // A new label needs a run touching no earlier one, so at most a quarter of the
    // pixels get one; the reservation is only committed as labels are given out.
    eq.parent.reserve((std::size_t(w) + 1) / 2 * ((std::size_t(last - first) + 1) / 2) + 2);
    eq.parent.push_back(0);
    for (auto* v : {&runs, &previous})
        v->reserve(std::size_t(w / 2 + 1));
    for (auto* v : {&previousLabels, &currentLabels})
        v->reserve(std::size_t(w / 2 + 1));
    for (int y = first; y < last; ++y) {
        if (!rowDone(y))
            return false;
        FindPlaneRuns(plane.row(y), bytes, 0, w, runs);
        currentLabels.clear();
        std::size_t j = 0;
        std::uint32_t* out = labels + std::size_t(y) * std::size_t(w);
        int written = 0;
        for (const PlaneRun& r : runs) {
            // Runs of the row above that touch this one, corners included.
            while (j < previous.size() && previous[j].x1 < r.x0)
                ++j;
            std::uint32_t label = 0;
            std::size_t k = j;
            while (k < previous.size() && previous[k].x0 <= r.x1) {
                label = label ? eq.unite(label, previousLabels[k]) : eq.find(previousLabels[k]);
                ++k;
            }
            // The last touching run may also touch the next run of this row.
            if (k > j)
                j = k - 1;
            if (!label) {
                label = std::uint32_t(eq.parent.size());
                eq.parent.push_back(label);
            }
            currentLabels.push_back(label);
            // Every pixel is written, so that a map used before needs no clearing.
            std::fill(out + written, out + r.x0, 0u);
            std::fill(out + r.x0, out + r.x1, label);
            written = r.x1;
        }
        std::fill(out + written, out + w, 0u);
        std::swap(previous, runs);
        std::swap(previousLabels, currentLabels);
    }
    return true;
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
    const int bytes = (w + 7) / 8;
    // Strips are labelled at once; their labels, numbered on after those of the strips
    // above, come in raster order of their runs as one pass gives them, and the runs that
    // meet across the strips' edges join their sets afterwards.
    const int parts = PartsOf(h, std::max<long long>(kStripRows, kStripPixels / w));
    const auto stripStart = [&](int part) { return int((long long)h * part / parts); };
    std::vector<Equivalences> strips(static_cast<std::size_t>(parts));
    std::atomic<bool> stop{false}, noMemory{false}, cancelled{false};
    std::atomic<int> rowsDone{0};
    RunInParts(h, parts, [&](int part, int first, int last) {
        const auto rowDone = [&, part](int y) {
            if (stop.load(std::memory_order_relaxed))
                return false;
            const int done = rowsDone.fetch_add(1, std::memory_order_relaxed);
            if (part == 0 && y > 0 && y % 5 == 0
                && !OfferProgress(progress, done, h, [] { return StringTable::Get(kProgressDiscerning); })) {
                cancelled = true;
                stop = true;
                return false;
            }
            return true;
        };
        try {
            labelStrip(plane, labels, first, last, strips[std::size_t(part)], rowDone);
        } catch (const std::bad_alloc&) {
            noMemory = true;
            stop = true;
        }
    });
    if (cancelled)
        return kMsgCancelled;
    if (noMemory)
        return ReportError(kMsgNoMemory);
    Equivalences eq;
    std::vector<std::uint32_t> offsets(std::size_t(parts), 0);
    try {
        std::size_t total = 1;
        for (int p = 0; p < parts; ++p) {
            offsets[std::size_t(p)] = std::uint32_t(total - 1);
            total += strips[std::size_t(p)].parent.size() - 1;
        }
        eq.parent.resize(total);
        for (int p = 0; p < parts; ++p) {
            std::vector<std::uint32_t>& local = strips[std::size_t(p)].parent;
            const std::uint32_t o = offsets[std::size_t(p)];
            for (std::size_t l = 1; l < local.size(); ++l)
                eq.parent[o + l] = o + local[l];
            std::vector<std::uint32_t>().swap(local);
        }
        std::vector<PlaneRun> above, below;
        for (int p = 1; p < parts; ++p) {
            const int y = stripStart(p);
            FindPlaneRuns(plane.row(y - 1), bytes, 0, w, above);
            FindPlaneRuns(plane.row(y), bytes, 0, w, below);
            const std::uint32_t* upper = labels + std::size_t(y - 1) * std::size_t(w);
            const std::uint32_t* lower = labels + std::size_t(y) * std::size_t(w);
            std::size_t j = 0;
            for (const PlaneRun& r : below) {
                while (j < above.size() && above[j].x1 < r.x0)
                    ++j;
                for (std::size_t k = j; k < above.size() && above[k].x0 <= r.x1; ++k)
                    eq.unite(offsets[std::size_t(p - 1)] + upper[above[k].x0], offsets[std::size_t(p)] + lower[r.x0]);
            }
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
    RunInParts(h, parts, [&](int part, int first, int last) {
        const std::uint32_t* table = t.data() + offsets[std::size_t(part)];
        std::vector<PlaneRun> runs;
        for (int y = first; y < last; ++y) {
            FindPlaneRuns(plane.row(y), bytes, 0, w, runs);
            std::uint32_t* out = labels + std::size_t(y) * std::size_t(w);
            for (const PlaneRun& r : runs)
                std::fill(out + r.x0, out + r.x1, table[out[r.x0]]);
        }
    });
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
    return OfferProgress(m_progress, position, range, [&] {
        const QString text = StringTable::Get(textId);
        return index >= 0 ? FormatMessageText(text, {index + 1, m_objectCount}) : text;
    });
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

void CObjectMap::FreeLabels()
{
    m_labelBitsFresh = false;
    m_ownPlane = nullptr;
    if (m_labels)
        m_spareLabels = std::move(m_labels);
}

int CObjectMap::allocateLabels(LabelStart start)
{
    const std::size_t n = std::size_t(m_width) * std::size_t(m_height);
    FreeLabels();
    if (n == 0)
        return 0;
    // A map of the same size is taken again: a fresh one costs a page fault per page.
    if (m_spareLabels && m_spareLabels.get_deleter().bytes == n * sizeof(std::uint32_t)) {
        m_labels = std::move(m_spareLabels);
        if (start == LabelStart::Zeros)
            std::memset(m_labels.get(), 0, n * sizeof(std::uint32_t));
        return 0;
    }
    m_spareLabels.reset();
    m_labels = AllocateLabelMap(n);
    if (!m_labels)
        return ReportError(kMsgNoMemory);
    return 0;
}

int CObjectMap::BuildFromOverlay(int planeIndex, bool fill, const KitRect* examined)
{
    return buildFromOverlay(planeIndex, fill ? LabelStart::Fill : LabelStart::Zeros, examined);
}

int CObjectMap::buildFromOverlay(int planeIndex, LabelStart start, const KitRect* examined)
{
    m_sourcePlane = planeIndex;
    m_ownPlane = nullptr;
    return buildFrom(m_document ? m_document->Plane(planeIndex) : nullptr, start, examined, true);
}

int CObjectMap::BuildFromPlane(const KitBitmap& plane, const KitRect* examined)
{
    if (m_document && (plane.width != m_document->Width() || plane.height != m_document->Height()))
        return ReportError(kMsgInternal);
    m_sourcePlane = -1;
    // Such a plane holds its pixels inside the examined rectangle, and only that much of a
    // large image is touched.
    const int r = buildFrom(&plane, LabelStart::Fill, examined, false);
    m_ownPlane = r == 0 ? &plane : nullptr;
    return r;
}

int CObjectMap::buildFrom(const KitBitmap* plane, LabelStart start, const KitRect* examined, bool wholePlane)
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
    m_filledFromPlane = start == LabelStart::Fill;
    m_components = false;
    // Filled only inside the rectangle, the map must be clear around it.
    if (const int r = allocateLabels(start == LabelStart::Fill && !wholePlane ? LabelStart::Zeros : start))
        return r;
    if (start == LabelStart::Fill && m_labels) {
        const KitRect all{0, 0, m_width, m_height};
        const KitRect& rc = wholePlane ? all : m_examined;
        for (int y = rc.top; y < rc.bottom; ++y) {
            const std::uint8_t* row = plane->row(y);
            std::uint32_t* out = m_labels.get() + std::size_t(y) * std::size_t(m_width);
            for (int x = rc.left; x < rc.right; ++x)
                out[x] = PlaneBit(row, x);
        }
    }
    return 0;
}

int CObjectMap::FindObjects(int planeIndex, bool countOnly, int* error)
{
    *error = 0;
    CMeasurementContext& ctx = context();
    if (int r = buildFromOverlay(planeIndex, LabelStart::Labelled, nullptr)) {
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
        m_components = !countOnly;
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

const KitBitmap* CObjectMap::labelledPixels()
{
    const KitBitmap* plane = m_ownPlane ? m_ownPlane : m_document ? m_document->Plane(m_sourcePlane) : nullptr;
    if (plane && plane->width == m_width && plane->height == m_height && IsWholeRecord(*plane, 1))
        return plane;
    // Without the plane its bits come from the labels: a labelled four-neighbour of a
    // labelled pixel always belongs to the same object.
    if (!m_labels)
        return nullptr;
    if (m_labelBitsFresh)
        return &m_labelBits;
    KitCreateBitmap(&m_labelBits, 0, m_width, m_height, 1);
    if (!IsWholeRecord(m_labelBits, 1))
        return nullptr;
    m_labelBitsFresh = true;
    for (int y = 0; y < m_height; ++y) {
        const std::uint32_t* row = m_labels.get() + std::size_t(y) * std::size_t(m_width);
        std::uint8_t* bits = m_labelBits.row(y);
        for (int x = 0; x < m_width; ++x)
            if (row[x])
                bits[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
    }
    return &m_labelBits;
}

namespace {

constexpr std::uint8_t kDiagonal[16] = {2, 1, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0};
constexpr std::uint8_t kHorizontal[16] = {0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 2, 1, 0, 0, 1, 0};
constexpr std::uint8_t kVertical[16] = {0, 1, 0, 0, 1, 2, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0};

// sum of x^2 for x = 0 .. m (0 for m < 0).
std::uint64_t sumOfSquares(std::int64_t m)
{
    if (m < 0)
        return 0;
    const auto u = std::uint64_t(m);
    return u * (u + 1) * (2 * u + 1) / 6;
}

// The counts a run of pixels a .. b - 1 of row y adds to its object's record: every pixel
// of a run has the same label, so the sums have closed forms, and a pixel inside the run
// has its left and right neighbours, which leaves only the rows above and below to count.
struct RunRows {
    const std::uint8_t* row;
    const std::uint8_t* above; // null on the first row
    const std::uint8_t* below; // null on the last row
    int bytes, width;
};

void addRunShape(CObjectStatistics& s, const RunRows& rows, int y, int a, int b)
{
    const int n = b - a;
    const std::uint64_t xs = std::uint64_t(std::int64_t(a) + b - 1) * std::uint64_t(n) / 2;
    const auto uy = std::uint64_t(y);
    s.pixelCount += std::uint32_t(n);
    s.sumX += xs;
    s.sumY += uy * std::uint64_t(n);
    s.sumXX += sumOfSquares(b - 1) - sumOfSquares(a - 1);
    s.sumYY += uy * uy * std::uint64_t(n);
    s.sumXY += uy * xs;
    s.minX = std::min(s.minX, a);
    s.maxX = std::max(s.maxX, b - 1);
    s.minY = std::min(s.minY, y);
    s.maxY = std::max(s.maxY, y);

    // Four-neighbour codes: left 8, below 4, right 2, above 1. A run cut by the examined
    // rectangle still has its neighbours beyond the cut.
    const auto vertical = [&](int x) {
        return (rows.below && PlaneBit(rows.below, x) ? 4 : 0) | (rows.above && PlaneBit(rows.above, x) ? 1 : 0);
    };
    const bool left = a > 0 && PlaneBit(rows.row, a - 1);
    const bool right = b < rows.width && PlaneBit(rows.row, b);
    unsigned h = 0, v = 0, d = 0;
    const auto add = [&](int code) {
        h += kHorizontal[code];
        v += kVertical[code];
        d += kDiagonal[code];
    };
    if (n == 1) {
        add((left ? 8 : 0) | (right ? 2 : 0) | vertical(a));
    } else {
        add((left ? 8 : 0) | 2 | vertical(a));
        add(8 | (right ? 2 : 0) | vertical(b - 1));
        // Inside the run the codes are 10, 11, 14 and 15: horizontal counts 2, 1, 1, 0.
        if (n > 2) {
            const int inside = n - 2;
            const int up = rows.above ? CountPlaneBits(rows.above, rows.bytes, a + 1, b - 1) : 0;
            const int down = rows.below ? CountPlaneBits(rows.below, rows.bytes, a + 1, b - 1) : 0;
            h += unsigned(2 * inside - up - down);
        }
    }
    s.horizontalEdges += h;
    s.verticalEdges += v;
    s.diagonalEdges += d;
    s.maxHorizontalEdges += h + d;
    s.maxVerticalEdges += v + d;
}

// The whole intensity sums of an object's runs, kept in integers while the pixels are
// added: exact, so that the strips of several threads give the one-thread doubles.
struct WholeSums {
    std::int64_t intensity = 0, xIntensity = 0, yIntensity = 0;
};

// The intensity and colour sums of a run; `colour` (pixel i of the run, channel sums)
// adds a pixel's channels and gives its intensity. `whole` is null for calibrated
// intensities, which are not whole and are summed pixel by pixel in raster order.
template <class Colour>
void addRunIntensities(CObjectStatistics& s, WholeSums* whole, CCalibration& cal, int y, int a, int b,
                       Colour&& colour)
{
    std::uint64_t rgb[3] = {0, 0, 0};
    if (!whole) {
        for (int x = a; x < b; ++x) {
            const double intensity = cal.GetCalibratedIntensity(colour(x - a, rgb));
            s.intensitySum += intensity;
            s.sumXI += x * intensity;
            s.sumYI += y * intensity;
        }
    } else {
        std::int64_t sumI = 0, sumXI = 0;
        for (int x = a; x < b; ++x) {
            const int v = colour(x - a, rgb);
            sumI += v;
            sumXI += std::int64_t(x) * v;
        }
        whole->intensity += sumI;
        whole->xIntensity += sumXI;
        whole->yIntensity += sumI * y;
    }
    s.redSum += double(rgb[0]);
    s.greenSum += double(rgb[1]);
    s.blueSum += double(rgb[2]);
}

} // namespace

namespace {

// The part of another strip's object that a strip saw, added to the object's record once
// every strip is done; its intensity sums are whole and come apart.
void addPart(CObjectStatistics& s, const CObjectStatistics& part)
{
    s.pixelCount += part.pixelCount;
    s.sumX += part.sumX;
    s.sumY += part.sumY;
    s.sumXX += part.sumXX;
    s.sumYY += part.sumYY;
    s.sumXY += part.sumXY;
    s.redSum += part.redSum;
    s.greenSum += part.greenSum;
    s.blueSum += part.blueSum;
    s.horizontalEdges += part.horizontalEdges;
    s.verticalEdges += part.verticalEdges;
    s.diagonalEdges += part.diagonalEdges;
    s.maxHorizontalEdges += part.maxHorizontalEdges;
    s.maxVerticalEdges += part.maxVerticalEdges;
    s.minX = std::min(s.minX, part.minX);
    s.minY = std::min(s.minY, part.minY);
    s.maxX = std::max(s.maxX, part.maxX);
    s.maxY = std::max(s.maxY, part.maxY);
}

// Strips of at least this many rows and pixels add their pixels on threads of their own.
constexpr long long kPixelStripPixels = 1 << 20;

} // namespace

void CObjectMap::addObjectPixels()
{
    if (!m_labels || !m_document)
        return;
    const KitRect& rc = m_examined;
    const KitBitmap* plane = labelledPixels();
    if (!plane || rc.left >= rc.right || rc.top >= rc.bottom)
        return;
    CCalibration& cal = m_document->Calibration();
    const CIntensityWeights weights = CIntensityWeights::Current();
    const int w = m_width, h = m_height;
    const int bytes = (w + 7) / 8;
    // Palette and deep grey images: intensities and colours per index, not per pixel.
    std::vector<std::array<std::uint16_t, 3>> table;
    std::vector<int> intensityOf;
    const bool indexed = m_document->GetColorTable(table);
    if (indexed) {
        intensityOf.resize(table.size());
        for (std::size_t i = 0; i < table.size(); ++i)
            intensityOf[i] = weights.Apply(table[i][0], table[i][1], table[i][2]);
    }
    const int rows = rc.bottom - rc.top;
    const auto span = std::size_t(rc.right - rc.left);
    // Whole intensities are summed exactly, so strips may add at once. Calibrated ones are
    // summed pixel by pixel in raster order, on this thread; so are labels that did not
    // come from labelling the whole plane, whose objects need not meet every strip they
    // lie in at its first row.
    const bool whole = !cal.IsIntensityCalibrated();
    const bool components = m_components && rc.left == 0 && rc.right == w && rc.top == 0 && rc.bottom == h;
    const int parts = whole && components
        ? PartsOf(rows, std::max<long long>(kStripRows, kPixelStripPixels / (long long)span))
        : 1;
    std::atomic<int> rowsDone{0};
    std::atomic<bool> noMemory{false};
    std::vector<WholeSums> wholeSums;
    // A strip's objects that began above it, by label: they meet its first row.
    std::vector<std::vector<std::uint32_t>> partLabels(static_cast<std::size_t>(parts));
    std::vector<std::vector<CObjectStatistics>> partRecords(static_cast<std::size_t>(parts));
    std::vector<std::vector<WholeSums>> partSums(static_cast<std::size_t>(parts));
    try {
        if (whole)
            wholeSums.resize(m_records.size());
    } catch (const std::bad_alloc&) {
        ReportError(kMsgNoMemory);
        return;
    }

    const auto addStrip = [&](int part, int first, int last) {
        std::vector<std::uint16_t> red(span), green(span), blue(span), index(span);
        std::vector<PlaneRun> runs, nextRuns;
        std::vector<std::uint32_t>& foreign = partLabels[std::size_t(part)];
        std::vector<CObjectStatistics>& foreignRecords = partRecords[std::size_t(part)];
        std::vector<WholeSums>& foreignSums = partSums[std::size_t(part)];
        const auto findRuns = [&](int y, std::vector<PlaneRun>& into) {
            FindPlaneRuns(plane->row(y), bytes, rc.left, rc.right, into);
            // The labels of a row are long out of cache: asked for a row ahead.
            const std::uint32_t* labels = m_labels.get() + std::size_t(y) * std::size_t(w);
            for (const PlaneRun& run : into)
                __builtin_prefetch(labels + run.x0);
        };
        findRuns(rc.top + first, nextRuns);
        if (part > 0) {
            const std::uint32_t* labels = m_labels.get() + std::size_t(rc.top + first) * std::size_t(w);
            for (const PlaneRun& run : nextRuns)
                foreign.push_back(labels[run.x0]);
            std::sort(foreign.begin(), foreign.end());
            foreign.erase(std::unique(foreign.begin(), foreign.end()), foreign.end());
            foreignRecords.assign(foreign.size(), CObjectStatistics());
            foreignSums.assign(foreign.size(), WholeSums());
        }
        // The record a label's pixels go to, and its whole sums (null when calibrated).
        const auto record = [&](std::uint32_t label) -> std::pair<CObjectStatistics*, WholeSums*> {
            if (!foreign.empty() && label <= foreign.back()) {
                const auto at = std::lower_bound(foreign.begin(), foreign.end(), label);
                if (at != foreign.end() && *at == label) {
                    const auto k = std::size_t(at - foreign.begin());
                    return {&foreignRecords[k], &foreignSums[k]};
                }
            }
            return {&m_records[label - 1], whole ? &wholeSums[label - 1] : nullptr};
        };
        for (int y = rc.top + first; y < rc.top + last; ++y) {
            const int done = rowsDone.fetch_add(1, std::memory_order_relaxed);
            if (part == 0 && (y - rc.top) % 5 == 0)
                OfferProgress(m_progress, done, rows, [] { return StringTable::Get(kProgressAdding); });
            const RunRows rowBits{plane->row(y), y > 0 ? plane->row(y - 1) : nullptr,
                                  y < h - 1 ? plane->row(y + 1) : nullptr, bytes, w};
            std::swap(runs, nextRuns);
            if (y + 1 < rc.top + last)
                findRuns(y + 1, nextRuns);
            const std::uint32_t* labels = m_labels.get() + std::size_t(y) * std::size_t(w);
            for (const PlaneRun& run : runs) {
                const int a = run.x0, b = run.x1;
                const std::uint32_t label = labels[a];
                if (!label || label > m_records.size())
                    continue;
                const auto [s, sums] = record(label);
                addRunShape(*s, rowBits, y, a, b);
                if (indexed) {
                    m_document->GetRowIndexes(y, a, b, index.data());
                    addRunIntensities(*s, sums, cal, y, a, b, [&](int i, std::uint64_t* rgb) {
                        const std::uint16_t k = index[std::size_t(i)];
                        const std::size_t at = k < table.size() ? k : 0;
                        rgb[0] += table[at][0];
                        rgb[1] += table[at][1];
                        rgb[2] += table[at][2];
                        return intensityOf[at];
                    });
                } else {
                    m_document->GetRowRgb(y, a, b, red.data(), green.data(), blue.data());
                    addRunIntensities(*s, sums, cal, y, a, b, [&](int i, std::uint64_t* rgb) {
                        const auto k = std::size_t(i);
                        rgb[0] += red[k];
                        rgb[1] += green[k];
                        rgb[2] += blue[k];
                        return weights.Apply(red[k], green[k], blue[k]);
                    });
                }
            }
        }
    };
    RunInParts(rows, parts, [&](int part, int first, int last) {
        try {
            addStrip(part, first, last);
        } catch (const std::bad_alloc&) {
            noMemory = true;
        }
    });
    for (int part = 1; part < parts; ++part)
        for (std::size_t k = 0; k < partLabels[std::size_t(part)].size(); ++k) {
            const std::size_t at = partLabels[std::size_t(part)][k] - 1;
            addPart(m_records[at], partRecords[std::size_t(part)][k]);
            const WholeSums& from = partSums[std::size_t(part)][k];
            wholeSums[at].intensity += from.intensity;
            wholeSums[at].xIntensity += from.xIntensity;
            wholeSums[at].yIntensity += from.yIntensity;
        }
    for (std::size_t k = 0; k < wholeSums.size(); ++k) {
        m_records[k].intensitySum += double(wholeSums[k].intensity);
        m_records[k].sumXI += double(wholeSums[k].xIntensity);
        m_records[k].sumYI += double(wholeSums[k].yIntensity);
    }
    if (noMemory)
        ReportError(kMsgNoMemory);
}

int CObjectMap::computeShapes()
{
    CMeasurementContext& ctx = context();
    if (AxesNeeded(ctx.Catalogue()))
        if (const int r = findAllAxes())
            return r;
    for (CObjectStatistics& s : m_records)
        s.ComputeCalibrated(m_document->Calibration());
    return 0;
}

int CObjectMap::storeMeasurements(int firstRow)
{
    CMeasurementContext& ctx = context();
    if (firstRow < 0)
        firstRow = LastUsedMeasurementRow(ctx);
    m_firstRow = firstRow;
    MeasurementCatalogue& cat = ctx.Catalogue();
    bool full = false;
    ctx.BeginStoring();
    for (int n = 1; n <= m_objectCount && !full; ++n) {
        if ((n - 1) % 5 == 0 && ProgressThrottle::Due()) {
            // Events run in the report and may close the sheet: it is asked for afresh.
            ctx.EndStoring();
            reportProgress(n - 1, m_objectCount, kProgressStoring, -1);
            ctx.BeginStoring();
        }
        ctx.currentRecord = &m_records[std::size_t(n - 1)];
        const int row = firstRow + n - 1;
        for (int i = 0; i < cat.Count(); ++i) {
            if (!cat[i].selected)
                continue;
            if (cat[i].MeasureObject(ctx, row) == kMsgBadRow) {
                full = true;
                break;
            }
        }
    }
    ctx.EndStoring();
    // A sheet without room stops the storing, once, instead of losing rows unseen.
    if (full)
        ReportError(kMsgBadRow);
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
        if ((n - 1) % 5 == 0)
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
