/*
 * Rasterises lines, frames, fills and text straight into one borrowed one-bit overlay plane, which
 * must outlive the drawing object because the destructor still calls it. Sets first reduces a
 * colour to a single bit, set or clear, and shapes then reach the plane as horizontal spans or
 * single bits. Usable guards the drawing, and Changed follows writes made through Span and PutBit.
 * When memory runs out during a fill, m_status records it and the bits already drawn stay.
 */
#include "OverlayDC.h"

#include "core/MessageIds.h"
#include "pixels/TeskOverlay.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Beyond this the exact integer pen test could overflow; such lines are first cut down
// to the part near the plane.
constexpr std::int64_t kExactLimit = std::int64_t(1) << 27;

int Distance2(KitColorRef a, int r, int g, int b)
{
    const int dr = KitRed(a) - r, dg = KitGreen(a) - g, db = KitBlue(a) - b;
    return dr * dr + dg * dg + db * db;
}

// Whether pixel (px, py) lies under a pen of `width` drawn from a to b. Work is done in
// doubled coordinates so that all of it is exact: pixel centres at even numbers, and an
// even-width pen shifted up and left by half a pixel so that it covers exactly `width`
// rows or columns and a dot is a square-ish disc. Points exactly on the pen's edge count
// on its top and left side only.
struct CPen {
    std::int64_t ax, ay, bx, by, dx, dy, len2, w2;

    CPen(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int width)
    {
        // With width 2 and y0 = 5, ay is 9: rows 4 and 5 lie 1 away and are covered, rows 3 and 6
        // lie 3 away and are not.
        const int s = width % 2 == 0 ? 1 : 0;
        ax = 2 * x0 - s;
        ay = 2 * y0 - s;
        bx = 2 * x1 - s;
        by = 2 * y1 - s;
        dx = bx - ax;
        dy = by - ay;
        len2 = dx * dx + dy * dy;
        // In doubled units the pen's radius equals its width, so the squared distances in Covers
        // compare directly with width * width.
        w2 = std::int64_t(width) * width;
    }

    static bool TopLeft(__int128 ox, __int128 oy) { return oy < 0 || (oy == 0 && ox < 0); }

    bool Covers(std::int64_t px, std::int64_t py) const
    {
        const std::int64_t qx = 2 * px - ax, qy = 2 * py - ay;
        const __int128 dot = __int128(qx) * dx + __int128(qy) * dy;
        std::int64_t ox, oy;
        // Outside the segment the distance to the nearer end counts, which makes the round caps. A
        // zero-length line takes the first branch and becomes a disc.
        if (len2 == 0 || dot <= 0) {
            ox = qx;
            oy = qy;
        } else if (dot >= len2) {
            ox = 2 * px - bx;
            oy = 2 * py - by;
        } else {
            // The distance to the axis is |cross| / sqrt(len2); comparing squares avoids division
            // and root. With ends within kExactLimit, the doubled differences stay within 2^29 and
            // the squared cross fits 128 bits.
            const __int128 cross = __int128(qx) * dy - __int128(qy) * dx;
            const __int128 lhs = cross * cross, rhs = __int128(w2) * len2;
            if (lhs != rhs)
                return lhs < rhs;
            // (dy, -dx) is normal to the line, and cross times it points from the axis to the
            // pixel. Its length does not matter, since TopLeft reads only signs.
            return TopLeft(cross * dy, -cross * dx);
        }
        const __int128 d2 = __int128(ox) * ox + __int128(oy) * oy;
        if (d2 != w2)
            return d2 < w2;
        return TopLeft(ox, oy);
    }
};

// Cuts the segment to the rectangle (Liang-Barsky); false when nothing is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top, double right, double bottom)
{
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        // Negative p enters the rectangle and raises t0, positive p leaves it and lowers t1. From
        // x0 = -10 to x1 = 10 with left 0, t is -10 / -20 = 0.5, so the start moves to x = 0.
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy, nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
    x0 = nx0;
    y0 = ny0;
    x1 = nx1;
    y1 = ny1;
    return true;
}

} // namespace

COverlayDC::COverlayDC(CTeskOverlay* plane) : m_plane(plane)
{
    if (!m_plane || !m_plane->Exists() || m_plane->Record()->bitsPerPixel != 1) {
        m_status = kMsgNoResources;
        return;
    }
    m_color = m_plane->GetColor();
}

COverlayDC::~COverlayDC()
{
    if (m_plane)
        m_plane->OnModified();
}

bool COverlayDC::Usable() const { return m_status == 0 || (m_plane && m_plane->Exists()); }

bool COverlayDC::Sets(KitColorRef color) const
{
    // The nearer of the plane's two palette entries, black winning a tie.
    const int r = KitRed(color), g = KitGreen(color), b = KitBlue(color);
    // For a plane colour of (255, 0, 0), (200, 0, 0) is 3025 from it and 40000 from black, so it
    // sets; (100, 0, 0) is 24025 against 10000 and clears.
    return Distance2(m_color, r, g, b) < r * r + g * g + b * b;
}

void COverlayDC::Changed()
{
    m_plane->OnModified();
    m_plane->SetModified(true);
}

void COverlayDC::Span(int y, int x0, int x1, bool set) { m_plane->PutSpan(y, x0, x1, set); }

void COverlayDC::DrawLine(const QPoint* from, const QPoint* to, int width, KitColorRef color)
{
    if (!from || !to || !Usable())
        return;
    const bool set = Sets(color);
    if (width <= 1) {
        m_plane->DrawLine(from, to, set);
        return;
    }
    std::int64_t x0 = from->x(), y0 = from->y(), x1 = to->x(), y1 = to->y();
    const int w = m_plane->Width(), h = m_plane->Height();
    const double margin = width + 2.0;
    // A cut end lies about width + 2 outside the plane, further than the pen's radius, so its
    // round cap cannot show. Rounding then gives CPen the integers it needs.
    if (std::max({std::llabs(x0), std::llabs(y0), std::llabs(x1), std::llabs(y1)}) > kExactLimit) {
        double fx0 = double(x0), fy0 = double(y0), fx1 = double(x1), fy1 = double(y1);
        if (!ClipSegment(fx0, fy0, fx1, fy1, -margin, -margin, w + margin, h + margin))
            return;
        x0 = std::llround(fx0);
        y0 = std::llround(fy0);
        x1 = std::llround(fx1);
        y1 = std::llround(fy1);
    }
    const CPen pen(x0, y0, x1, y1, width);
    const double r = width / 2.0 + 1;
    const int rowFirst = int(std::max<double>(0, std::floor(std::min(y0, y1) - r)));
    const int rowLast = int(std::min<double>(h - 1, std::ceil(std::max(y0, y1) + r)));
    for (int y = rowFirst; y <= rowLast; ++y) {
        // The segment's x range over the rows a pen can reach from y, widened by the pen.
        double lo, hi;
        if (y0 == y1) {
            lo = double(std::min(x0, x1));
            hi = double(std::max(x0, x1));
        } else {
            // Rows y - r and y + r become fractions of the segment. For (0, 0) to (100, 50) at
            // width 4, r is 3 and row 20 gives 0.34 and 0.46, hence x 34 to 46 and a search from
            // 31 to 49.
            const double t0 = std::clamp((y - r - y0) / double(y1 - y0), 0.0, 1.0);
            const double t1 = std::clamp((y + r - y0) / double(y1 - y0), 0.0, 1.0);
            const double xa = x0 + t0 * double(x1 - x0), xb = x0 + t1 * double(x1 - x0);
            lo = std::min(xa, xb);
            hi = std::max(xa, xb);
        }
        const int first = int(std::max<double>(0, std::floor(lo - r)));
        const int last = int(std::min<double>(w - 1, std::ceil(hi + r)));
        // The pen's shape is convex, so its pixels in a row form one run and finding the two ends
        // is enough.
        int x = first;
        while (x <= last && !pen.Covers(x, y))
            ++x;
        int end = last;
        while (end >= x && !pen.Covers(end, y))
            --end;
        if (x <= end)
            Span(y, x, end, set);
    }
    Changed();
}

void COverlayDC::FrameRect(const KitRect& rect, KitColorRef color)
{
    if (!Usable())
        return;
    // Swapped edges are put in order, and right and bottom are exclusive: left 0 and right 10 give
    // columns 0 to 9. An empty rectangle draws nothing.
    const int l = std::min(rect.left, rect.right), r = std::max(rect.left, rect.right) - 1;
    const int t = std::min(rect.top, rect.bottom), b = std::max(rect.top, rect.bottom) - 1;
    if (l > r || t > b)
        return;
    const bool set = Sets(color);
    Span(t, l, r, set);
    Span(b, l, r, set);
    const int h = m_plane->Height();
    for (int y = std::max(t, 0); y <= std::min(b, h - 1); ++y) {
        m_plane->PutBit(l, y, set);
        m_plane->PutBit(r, y, set);
    }
    Changed();
}

void COverlayDC::FloodFill(int x, int y, KitColorRef surface, KitColorRef color, int connectivity)
{
    if (!Usable() || !m_plane->PackedRow(y) || x < 0 || x >= m_plane->Width())
        return;
    const bool target = Sets(surface);
    const bool set = Sets(color);
    // If painting left the surface bit unchanged, filled runs would still match and be seeded
    // again without end.
    if (m_plane->IsPixelSet(x, y) != target || target == set)
        return;
    const int w = m_plane->Width(), h = m_plane->Height();
    const int reach = connectivity == 8 ? 1 : 0;
    // Whole bytes of the surface colour, or of none of it, are passed over at once.
    const std::uint8_t flip = target ? 0 : 0xFF;
    // The flip makes surface pixels read 1 whichever colour they have. The leftmost pixel is the
    // top bit: px 10 is byte 1, shift 5.
    auto bit = [&](const std::uint8_t* row, int px) { return ((row[px >> 3] ^ flip) >> (7 - (px & 7))) & 1; };
    // The first pixel in [from, to] that is (want true) or is not (want false) of the surface.
    auto next = [&](const std::uint8_t* row, int from, int to, bool want) {
        const std::uint8_t skip = want ? 0 : 0xFF;
        int px = from;
        while (px <= to) {
            // A byte is skipped only from a byte boundary and when all its 8 pixels lie within the
            // range. A result of to + 1 means not found.
            if ((px & 7) == 0 && px + 7 <= to && std::uint8_t(row[px >> 3] ^ flip) == skip) {
                px += 8;
                continue;
            }
            if (bool(bit(row, px)) == want)
                return px;
            ++px;
        }
        return to + 1;
    };
    auto last = [&](const std::uint8_t* row, int from, int to) { // end of the run starting at from
        return next(row, from, to, false) - 1;
    };
    auto first = [&](const std::uint8_t* row, int from) { // start of the run ending at from
        int px = from;
        while (px > 0) {
            if ((px & 7) == 0 && px >= 8 && std::uint8_t(row[(px >> 3) - 1] ^ flip) == 0xFF) {
                px -= 8;
                continue;
            }
            if (!bit(row, px - 1))
                break;
            --px;
        }
        return px;
    };
    struct Seed {
        int x, y;
    };
    try {
        std::vector<Seed> stack;
        stack.push_back({x, y});
        while (!stack.empty()) {
            const Seed s = stack.back();
            stack.pop_back();
            const std::uint8_t* row = m_plane->PackedRow(s.y);
            // Several seeds can fall in one run; whichever is popped first paints it, and the rest
            // are dropped here.
            if (!bit(row, s.x))
                continue;
            const int l = first(row, s.x), r = last(row, s.x, w - 1);
            Span(s.y, l, r, set);
            for (int ny : {s.y - 1, s.y + 1}) {
                if (ny < 0 || ny >= h)
                    continue;
                const std::uint8_t* near = m_plane->PackedRow(ny);
                // 8-connection widens the search by one pixel on each side for diagonal contact: a
                // run from 5 to 9 looks at 4 to 10 in the adjoining rows, against 5 to 9 for
                // 4-connection.
                const int to = std::min(w - 1, r + reach);
                int px = next(near, std::max(0, l - reach), to, true);
                while (px <= to) {
                    stack.push_back({px, ny});
                    // The inner call finds the end of this run and the outer one the start of the
                    // next, so each neighbouring run gets one seed.
                    px = next(near, next(near, px, to, false), to, true);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        m_status = kMsgNoResources;
    }
    Changed();
}

void COverlayDC::FillPolygon(const QPoint* points, int count, KitColorRef color)
{
    if (!points || count < 3 || !Usable())
        return;
    const bool set = Sets(color);
    const int w = m_plane->Width(), h = m_plane->Height();
    std::int64_t top = points[0].y(), bottom = points[0].y();
    for (int i = 1; i < count; ++i) {
        top = std::min<std::int64_t>(top, points[i].y());
        bottom = std::max<std::int64_t>(bottom, points[i].y());
    }
    try {
        std::vector<double> xs;
        // Rows are sampled through pixel centres, which never meet a vertex, so every
        // crossing counts once.
        for (std::int64_t y = std::max<std::int64_t>(top, 0); y < std::min<std::int64_t>(bottom, h); ++y) {
            const double cy = double(y) + 0.5;
            xs.clear();
            for (int i = 0; i < count; ++i) {
                const QPoint& a = points[i];
                const QPoint& b = points[(i + 1) % count];
                if (a.y() == b.y())
                    continue;
                // An edge counts when its ends lie on opposite sides of cy. The index (i + 1) %
                // count closes the polygon, so xs holds an even number of crossings.
                if ((cy > a.y()) != (cy > b.y()))
                    xs.push_back(a.x() + (cy - a.y()) * double(b.x() - a.x()) / double(b.y() - a.y()));
            }
            std::sort(xs.begin(), xs.end());
            for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
                // Centres from the left crossing up to, not including, the right one.
                const double first = std::ceil(xs[k] - 0.5);
                // Crossings at 2.0 and 5.0 give first 2 and last 4, the pixels with centres 2.5 to
                // 4.5.
                const double last = std::ceil(xs[k + 1] - 0.5) - 1;
                if (last < 0 || first > w - 1 || first > last)
                    continue;
                Span(int(y), int(std::max(first, 0.0)), int(std::min(last, double(w - 1))), set);
            }
        }
    } catch (const std::bad_alloc&) {
        m_status = kMsgNoResources;
    }
    Changed();
}

void COverlayDC::Polyline(const QPoint* points, int count, KitColorRef color)
{
    if (!points || count < 1 || !Usable())
        return;
    const bool set = Sets(color);
    if (count == 1)
        m_plane->DrawLine(&points[0], &points[0], set);
    for (int i = 0; i + 1 < count; ++i)
        m_plane->DrawLine(&points[i], &points[i + 1], set);
}

void COverlayDC::Polygon(const QPoint* points, int count, KitColorRef brush, KitColorRef pen)
{
    // The outline goes last so that the fill cannot cover it. FillPolygon joins the last point to
    // the first; Polyline does not.
    FillPolygon(points, count, brush);
    Polyline(points, count, pen);
}

void COverlayDC::TextOut(int x, int y, const QString& text, KitColorRef color, int pixelSize)
{
    if (text.isEmpty() || !Usable())
        return;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, pixelSize));
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics metrics(font);
    const int advance = metrics.horizontalAdvance(text);
    // The box is relative to the base line's origin, so left and top may be negative.
    const QRect box = metrics.boundingRect(text).adjusted(-2, -2, 2, 2);
    // The glyphs go through a small scratch image, then into the plane bit by bit: the
    // same text in the same place always covers the same pixels.
    QImage scratch(box.size(), QImage::Format_Grayscale8);
    if (scratch.isNull()) {
        m_status = kMsgNoResources;
        return;
    }
    scratch.fill(0);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&scratch);
        if (!painter.isActive()) {
            m_status = kMsgNoResources;
            return;
        }
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPoint(-box.left(), -box.top()), text);
    }
    const bool set = Sets(color);
    // Half the advance centres the text: x = 100, advance 40 and box.left() = -2 give originX 78.
    const int originX = x - advance / 2 + box.left(), originY = y + box.top();
    for (int sy = 0; sy < scratch.height(); ++sy) {
        const uchar* line = scratch.constScanLine(sy);
        for (int sx = 0; sx < scratch.width(); ++sx)
            if (line[sx] >= 128)
                m_plane->PutBit(originX + sx, originY + sy, set);
    }
    Changed();
}
