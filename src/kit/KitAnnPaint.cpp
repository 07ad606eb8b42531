// Drawing annotations over the image and burning them into its pixels. Both go through
// PaintObject, so an image burnt in shows at zoom 1 what the window showed.
#include "KitAnnModel.h"
#include "KitPaint.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>

using namespace kit;

namespace {

// Paints annotation objects with a QPainter, either onto a window or into a bitmap's pixels.
// KitAnnDraw and KitAnnRealize each set up a transform, drop the children whose PaintedBounds miss
// the area, and pass the rest to PaintObject, which picks a painter by object type.
// KitAnnSetTransform stores the scale and offset that KitAnnDraw reads through ImageToPainter,
// while KitAnnRealize works at scale 1 and ignores them. Both paths add half a pixel, so whole
// object coordinates fall on pixel centres.
constexpr char kFallbackFamily[] = "DejaVu Sans";
constexpr int kDefaultPoints = 12;
// With a head length of 8, each barb lies about 7.2 back along the shaft and 3.5 to the side.
constexpr double kHeadAngle = 0.45; // radians either side of the shaft

QColor colorOf(int ref) { return QColor(KitRed(KitColorRef(ref)), KitGreen(KitColorRef(ref)), KitBlue(KitColorRef(ref))); }

// Any value outside 1 to 4, including 0 and negative ones, draws solid.
Qt::PenStyle styleOf(int style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

QPen penOf(const KitAnnObject& o, bool roundEnds)
{
    // A width of 0 or less means no outline. Callers test the pen's style for this before they
    // stroke.
    if (o.props.common2 <= 0)
        return Qt::NoPen;
    QPen pen(colorOf(o.props.common1), o.props.common2, styleOf(o.props.shape3), roundEnds ? Qt::RoundCap : Qt::SquareCap,
             roundEnds ? Qt::RoundJoin : Qt::MiterJoin);
    return pen;
}

double headLength(const KitAnnObject& o)
{
    // Without a positive length of its own the head grows with the pen: width 1 gives the minimum
    // of 8, width 3 gives 12.
    return o.props.shapeReal > 0 ? o.props.shapeReal : std::max(8.0, 4.0 * std::max(1, o.props.common2));
}

// The head of an arrow at `tip`, coming from `from`; the shaft ends where the head begins.
QPolygonF arrowHead(const QPointF& from, const QPointF& tip, double length)
{
    const double angle = std::atan2(tip.y() - from.y(), tip.x() - from.x());
    // `length` is measured along the slanted edge of the head, so its depth along the shaft is
    // only length * cos(kHeadAngle).
    const QPointF a = tip - length * QPointF(std::cos(angle - kHeadAngle), std::sin(angle - kHeadAngle));
    const QPointF b = tip - length * QPointF(std::cos(angle + kHeadAngle), std::sin(angle + kHeadAngle));
    return QPolygonF({tip, a, b});
}

void paintLines(QPainter& p, const KitAnnObject& o)
{
    const QPen pen = penOf(o, true);
    if (pen.style() == Qt::NoPen || o.points.empty())
        return;
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A polyline needs two points to show anything; the round cap turns a single point into a dot
    // as wide as the pen.
    if (o.points.size() == 1) {
        p.drawPoint(o.points[0]);
        return;
    }
    p.drawPolyline(o.points.data(), int(o.points.size()));
}

void paintArrow(QPainter& p, const KitAnnObject& o)
{
    // One point gives no direction for a head, and without a pen width paintLines draws nothing.
    if (o.points.size() < 2 || o.props.common2 <= 0) {
        paintLines(p, o);
        return;
    }
    const QPointF tip = o.points.back(), from = o.points[o.points.size() - 2];
    // Coinciding end points give no direction either, and `len` below would be a zero divisor.
    if (tip == from) {
        paintLines(p, o);
        return;
    }
    const double length = headLength(o);
    const QPolygonF head = arrowHead(from, tip, length);
    std::vector<QPointF> shaft(o.points.begin(), o.points.end());
    // The shaft stops inside the head, so that a wide pen does not poke through its tip.
    const QPointF d = tip - from;
    const double len = std::hypot(d.x(), d.y());
    // Pulls the end back by 80% of the head's depth: a head of 8 gives about 5.8. Limiting it to
    // `len` keeps the shaft from running backwards past `from` when the last segment is shorter
    // than that.
    const double back = std::min(len, length * std::cos(kHeadAngle) * 0.8);
    shaft.back() = tip - d * (back / len);
    QPen pen = penOf(o, true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(shaft.data(), int(shaft.size()));
    // The head gets a thin solid outline whatever the shaft's style, so a dashed arrow still has
    // an unbroken, pointed head.
    pen.setStyle(Qt::SolidLine);
    pen.setWidthF(1);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(colorOf(o.props.common1));
    p.drawPolygon(head);
}

void paintPolygon(QPainter& p, const KitAnnObject& o)
{
    if (o.points.empty())
        return;
    // Pen and brush are independent here: a polygon without an outline is still filled when shape2
    // is 1.
    p.setPen(penOf(o, true));
    p.setBrush(o.props.shape2 == 1 ? QBrush(colorOf(o.props.shape1)) : QBrush(Qt::NoBrush));
    p.drawPolygon(o.points.data(), int(o.points.size()));
}

void paintShape(QPainter& p, const KitAnnObject& o)
{
    const QRectF r = o.rect;
    const bool ellipse = o.type == AnnEllipse;
    if (o.type == AnnHighlight) {
        // A highlighter: the image shows through in its colour, dark stays dark.
        p.save();
        // Multiplying yellow (255, 255, 0) over grey 200 gives (200, 200, 0). The save and restore
        // keep this mode from reaching the border drawn below.
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        p.fillRect(kitann::Extent(r), colorOf(o.props.shape1));
        p.restore();
    } else if (o.props.shape2 == 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(o.props.shape1));
        if (ellipse)
            p.drawEllipse(kitann::Extent(r));
        else
            p.drawRect(kitann::Extent(r));
    }
    // The border comes after the fill so that the fill cannot cover its inner half. It follows the
    // rectangle itself, not its Extent.
    const QPen pen = penOf(o, false);
    if (pen.style() == Qt::NoPen)
        return;
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (ellipse)
        p.drawEllipse(r);
    else
        p.drawRect(r);
}

void paintText(QPainter& p, const KitAnnObject& o, const KitAnnObject& container)
{
    const QRectF extent = kitann::Extent(o.rect);
    // Background, border and text are painted in this order, each over the one before.
    if (o.props.textInt2 & AnnTextOpaque)
        p.fillRect(extent, colorOf(o.props.textInt4));
    const QPen border = penOf(o, false);
    if (border.style() != Qt::NoPen) {
        p.setPen(border);
        p.setBrush(Qt::NoBrush);
        p.drawRect(o.rect);
    }
    if (o.props.text.isEmpty())
        return;
    p.save();
    // Text that does not fit is cut at the extent; intersecting keeps the clip the caller has set.
    p.setClipRect(extent, Qt::IntersectClip);
    // The scale is 1.0 because the painter's transform already does the zooming; passing the zoom
    // here would apply it twice.
    p.setFont(kitann::TextFont(o, container, 1.0));
    p.setPen(colorOf(o.props.textInt3));
    p.drawText(kitann::TextArea(o), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, o.props.text);
    p.restore();
}

} // namespace

namespace kitann {

// Qt applies the last call to a point first: half a pixel, then scale, then offset. With scale 2
// and offset 10, image x 3 becomes (3 + 0.5) * 2 + 10 = 17, the middle of the two window pixels
// from 16 to 18.
QTransform ImageToPainter(const KitAnnObject& c)
{
    QTransform t;
    t.translate(c.offsetX, c.offsetY);
    t.scale(c.scaleX, c.scaleY);
    t.translate(0.5, 0.5);
    return t;
}

QFont TextFont(const KitAnnObject& o, const KitAnnObject& container, double scale)
{
    QFont f(o.props.text2.isEmpty() ? QString(kFallbackFamily) : o.props.text2);
    const int points = o.props.textInt1 > 0 ? o.props.textInt1 : kDefaultPoints;
    // Whole pixels in the image, so the text lays out alike at every zoom.
    const int pixels = std::max(1, int(std::lround(std::min(points, 2000) * container.dpiY / 72.0)));
    // Rounding happens twice on purpose of the rule above: 11 points at 96 dpi are 14.67, so 15
    // pixels, and scale 2 gives 30, not the 29 of a single rounding.
    f.setPixelSize(std::max(1, int(std::lround(pixels * scale))));
    f.setBold(o.props.textInt2 & AnnTextBold);
    f.setItalic(o.props.textInt2 & AnnTextItalic);
    f.setUnderline(o.props.textInt2 & AnnTextUnderline);
    f.setStrikeOut(o.props.textInt2 & AnnTextStrikeOut);
    // Unhinted glyphs keep their widths at every scale; grey edges burn into any image.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return f;
}

QRectF TextArea(const KitAnnObject& o)
{
    // The margin and the border width both keep text away from the edge; negative values count as
    // 0.
    const double inset = std::max(0.0, o.props.textReal) + std::max(0, o.props.common2);
    const QRectF e = Extent(o.rect);
    // Half the size is the limit, so a box 10 wide with an inset of 7 ends up with width 0 instead
    // of a negative one.
    const double dx = std::min(inset, e.width() / 2), dy = std::min(inset, e.height() / 2);
    return e.adjusted(dx, dy, -dx, -dy);
}

QRectF PaintedBounds(const KitAnnObject& o)
{
    // This must cover whatever the painters draw, because objects are skipped and the burnt area
    // is chosen by it. An arrow with pen width 3 and no head length of its own grows by 1 + 3 + 12
    // = 16 on each side.
    double grow = 1 + std::max(0, o.props.common2);
    if (o.type == AnnArrow)
        grow += headLength(o);
    return Extent(o.rect).adjusted(-grow, -grow, grow, grow);
}

void PaintObject(QPainter& p, const KitAnnObject& o, const KitAnnObject& container)
{
    // An object being edited is left out of the window and of the burnt image alike. The painters
    // below change pen and brush without putting them back, so callers save the painter around
    // this call.
    if (!o.visible || o.editing)
        return;
    switch (o.type) {
    case AnnLine:
    case AnnPolyline:
    case AnnFreehand: paintLines(p, o); break;
    case AnnArrow: paintArrow(p, o); break;
    case AnnPolygon: paintPolygon(p, o); break;
    case AnnRectangle:
    case AnnEllipse:
    case AnnHighlight: paintShape(p, o); break;
    case AnnNote:
    case AnnText: paintText(p, o, container); break;
    default: break;
    }
}

} // namespace kitann

namespace {

void prepare(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

// Paints the container's objects whose painting may reach `area` (image coordinates).
void paintObjects(QPainter& p, const KitAnnObject& c, const QRectF& area)
{
    // Children are painted in list order, so later ones cover earlier ones.
    for (const auto& o : c.children)
        if (o->visible && kitann::PaintedBounds(*o).intersects(area)) {
            p.save();
            kitann::PaintObject(p, *o, c);
            p.restore();
        }
}

} // namespace

int KitAnnSetTransform(KitAnnObject* c, double sx, double sy, double ox, double oy)
{
    // Everything is checked before anything is stored, so a refused call leaves the old transform
    // in place. Scales must be positive, which rules out mirroring.
    if (!c || !c->IsContainer() || !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(ox) || !std::isfinite(oy)
        || sx <= 0 || sy <= 0)
        return ErrBadParameter;
    c->scaleX = sx;
    c->scaleY = sy;
    c->offsetX = ox;
    c->offsetY = oy;
    return Ok;
}

int KitAnnDraw(QPainter* painter, const QRect& clip, KitAnnObject* c)
{
    if (!painter || !c || !c->IsContainer())
        return ErrBadParameter;
    if (!c->visible || c->children.empty() || clip.isEmpty())
        return Ok;
    const QTransform t = kitann::ImageToPainter(*c);
    bool invertible = false;
    // The inverse takes the clip back to image coordinates, where PaintedBounds are compared with
    // it.
    const QTransform back = t.inverted(&invertible);
    if (!invertible)
        return ErrBadParameter;
    painter->save();
    // The clip is in the caller's coordinates, so it has to be set before the image transform is
    // added.
    painter->setClipRect(clip, Qt::IntersectClip);
    painter->setTransform(t, true);
    prepare(*painter);
    paintObjects(*painter, *c, back.mapRect(QRectF(clip)));
    painter->restore();
    return Ok;
}

int KitAnnTextFont(const KitAnnObject* o, const KitAnnObject* c, double scale, QFont* font)
{
    // Writing the test as !(scale > 0) also refuses NaN.
    if (!o || !c || !c->IsContainer() || !font || !KitAnnIsTextType(o->type) || !(scale > 0))
        return ErrBadParameter;
    *font = kitann::TextFont(*o, *c, scale);
    return Ok;
}

int KitAnnRealize(KitBitmap* bitmap, KitAnnObject* c)
{
    if (!bitmap || !c || !c->IsContainer())
        return ErrBadParameter;
    if (!bitmap->allocated() || bitmap->width < 1 || bitmap->height < 1)
        return ErrBadBitmap;
    // Only the part the objects can reach is converted, painted and compared.
    QRectF reach;
    for (const auto& o : c->children)
        if (o->visible)
            reach = reach.united(kitann::PaintedBounds(*o).translated(0.5, 0.5));
    // Objects partly outside the bitmap are cut to it; if nothing is left there is nothing to
    // burn.
    const QRect area = reach.toAlignedRect() & QRect(0, 0, bitmap->width, bitmap->height);
    if (area.isEmpty())
        return Ok;
    KitBitmap part;
    int rc = KitCopyBitmapRect(&part, bitmap, area.left(), area.top(), area.width(), area.height());
    QImage image;
    if (rc == Ok)
        rc = KitConvertToDDB(&part, &image);
    if (rc != Ok)
        return rc;
    // The comparison below reads each pixel as one 32-bit QRgb, which needs this format.
    image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return ErrNoMemory;
    const QImage before = image.copy();
    if (before.isNull())
        return ErrNoMemory;
    {
        // The inner scope ends the painter before the scan lines are read.
        QPainter p(&image);
        QTransform t;
        // Moves the area's corner to the origin: with area.left() at 8, object x 10 lands on 2.5,
        // the centre of column 2.
        t.translate(0.5 - area.left(), 0.5 - area.top());
        p.setTransform(t);
        prepare(p);
        paintObjects(p, *c, QRectF(area).translated(-0.5, -0.5));
    }
    // Pixels the objects left alone keep their stored value (palette index, deep-grey word).
    for (int y = 0; y < image.height(); ++y) {
        const auto* now = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (now[x] != was[x]) {
                // KitPutPixel takes the row before the column. If it fails, the pixels written so
                // far stay changed.
                rc = KitPutPixel(bitmap, area.top() + y, area.left() + x, KitRgb(qRed(now[x]), qGreen(now[x]), qBlue(now[x])));
                if (rc != Ok)
                    return rc;
            }
    }
    return Ok;
}
