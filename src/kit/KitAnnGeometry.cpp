// Annotations follow the image: move, scale, turn and mirror, with every result on whole
// pixels so that a recorded macro (which writes whole numbers) rebuilds them exactly.
#include "KitAnnModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace kit;

namespace kitann {

namespace {

// Halves go up whatever the sign: 2.5 becomes 3 and -2.5 becomes -2. The clamp keeps results
// within the range that Parse and the setters accept.
double snap(double v) { return std::clamp(std::floor(v + 0.5), -AnnCoordinateLimit, AnnCoordinateLimit); }

template <typename F>
void eachPoint(KitAnnObject& o, F f)
{
    for (QPointF& p : o.points)
        p = f(p);
}

// Rectangles map by the pixels they cover, so that a box keeps what it boxed.
template <typename F>
void mapExtent(KitAnnObject& o, F f)
{
    const QRectF e = Extent(o.rect);
    // After a turn any of the four corners can be the outermost, so all are mapped and the upright
    // box around them is taken.
    const QPointF corners[4] = {f(e.topLeft()), f(e.topRight()), f(e.bottomLeft()), f(e.bottomRight())};
    double l = corners[0].x(), r = l, t = corners[0].y(), b = t;
    for (const QPointF& c : corners) {
        l = std::min(l, c.x());
        r = std::max(r, c.x());
        t = std::min(t, c.y());
        b = std::max(b, c.y());
    }
    // Goes back from covered area to pixel centres. Pixel 3 alone covers 2.5 to 3.5; scaled by 2
    // about 0 that is 5.5 to 7.5, and so pixels 6 to 7. An area that shrinks below one pixel can
    // put right before left, which normalized swaps back.
    o.rect = QRectF(QPointF(snap(l + 0.5), snap(t + 0.5)), QPointF(snap(r - 0.5), snap(b - 0.5))).normalized();
}

// A container passes the mapping on to its children and keeps its own rectangle. A point type
// without points is mapped by its rectangle, like a box.
template <typename F>
void mapObject(KitAnnObject& o, F f)
{
    if (o.IsContainer()) {
        for (auto& c : o.children)
            mapObject(*c, f);
        return;
    }
    if (KitAnnIsPointType(o.type) && !o.points.empty()) {
        // Points are rounded before the rectangle is fitted, so its edges are whole as well.
        eachPoint(o, [&f](const QPointF& p) { return Snap(f(p)); });
        o.FitRectToPoints();
    } else {
        mapExtent(o, f);
    }
}

} // namespace

QPointF Snap(const QPointF& p) { return {snap(p.x()), snap(p.y())}; }

QRectF Extent(const QRectF& r) { return r.adjusted(-0.5, -0.5, 0.5, 0.5); }

// The result is rounded on every call, so small moves do not add up: an object on whole pixels
// stays where it is under any number of moves by 0.4.
void MoveObject(KitAnnObject& o, double dx, double dy)
{
    mapObject(o, [dx, dy](const QPointF& p) { return p + QPointF(dx, dy); });
}

void ScaleObject(KitAnnObject& o, double fx, double fy, const QPointF& origin)
{
    // Pixel centres move as the pixels they sit in: scaled in corner coordinates.
    mapObject(o, [&](const QPointF& p) {
        // With factor 2 and origin 0, the centre of pixel 3 goes to 3.5 * 2 - 0.5 = 6.5, which
        // Snap turns into 7.
        return QPointF((p.x() + 0.5 - origin.x()) * fx + origin.x() - 0.5, (p.y() + 0.5 - origin.y()) * fy + origin.y() - 0.5);
    });
}

void RotateObject(KitAnnObject& o, double degrees, const QPointF& centre, const QPointF& move)
{
    const double rad = degrees * std::numbers::pi / 180.0;
    const double cs = std::cos(rad), sn = std::sin(rad);
    // Rows grow downwards, so this turns clockwise on the screen, as the bitmap does.
    const auto turn = [&](const QPointF& p) {
        const double x = p.x() - centre.x(), y = p.y() - centre.y();
        return QPointF(centre.x() + cs * x - sn * y + move.x(), centre.y() + sn * x + cs * y + move.y());
    };
    // Containers are walked here and not by mapObject, because each child has to pass the test for
    // text types below.
    if (o.IsContainer()) {
        for (auto& c : o.children)
            RotateObject(*c, degrees, centre, move);
        return;
    }
    // Text stays upright and keeps its size; only its centre turns. A box at (10, 10), 20 wide and
    // 10 high, has its centre at (20, 15); 90 degrees about (0, 0) take that to (-15, 20), so the
    // new top left is (-25, 15).
    if (KitAnnIsTextType(o.type)) {
        const QPointF c = turn(o.rect.center());
        const double w = o.rect.width(), h = o.rect.height();
        const QPointF topLeft = Snap(c - QPointF(w / 2, h / 2));
        o.rect = QRectF(topLeft, QSizeF(w, h));
        return;
    }
    mapObject(o, turn);
}

void MirrorObject(KitAnnObject& o, bool topBottom, const QPointF& centre)
{
    // The centre is given in pixel-centre coordinates: for 100 columns it is 49.5, and column 0
    // goes to 2 * 49.5 - 0 = 99.
    mapObject(o, [&](const QPointF& p) {
        return topBottom ? QPointF(p.x(), 2 * centre.y() - p.y()) : QPointF(2 * centre.x() - p.x(), p.y());
    });
}

} // namespace kitann

namespace {
// Containers pass, and the operation then reaches all their objects; null and AnnAutomation give
// null, which callers report as a bad parameter.
KitAnnObject* geometryTarget(KitAnnObject* o) { return o && o->type != AnnAutomation ? o : nullptr; }
bool finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

int mirror(KitAnnObject* object, const QPointF& centre, bool topToBottom)
{
    KitAnnObject* o = geometryTarget(object);
    if (!o || !finite(centre.x(), centre.y()))
        return ErrBadParameter;
    kitann::MirrorObject(*o, topToBottom, centre);
    return Ok;
}
} // namespace

int KitAnnMove(KitAnnObject* object, double dx, double dy)
{
    KitAnnObject* o = geometryTarget(object);
    if (!o || !finite(dx, dy))
        return ErrBadParameter;
    kitann::MoveObject(*o, dx, dy);
    return Ok;
}

int KitAnnResize(KitAnnObject* object, double fx, double fy, const QPointF& origin)
{
    KitAnnObject* o = geometryTarget(object);
    // A factor of 0 would collapse the object and a negative one would mirror it; mirroring has
    // its own calls, KitAnnFlip and KitAnnReverse.
    if (!o || !finite(fx, fy) || !finite(origin.x(), origin.y()) || fx <= 0 || fy <= 0)
        return ErrBadParameter;
    kitann::ScaleObject(*o, fx, fy, origin);
    return Ok;
}

int KitAnnRotate(KitAnnObject* object, double degrees, const QPointF& centre, const QPointF& move)
{
    KitAnnObject* o = geometryTarget(object);
    if (!o || !std::isfinite(degrees) || !finite(centre.x(), centre.y()) || !finite(move.x(), move.y()))
        return ErrBadParameter;
    kitann::RotateObject(*o, degrees, centre, move);
    return Ok;
}

int KitAnnFlip(KitAnnObject* object, const QPointF& centre) { return mirror(object, centre, true); }
int KitAnnReverse(KitAnnObject* object, const QPointF& centre) { return mirror(object, centre, false); }
