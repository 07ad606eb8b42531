// Annotation containers and objects: making, copying, inserting and freeing them, and
// their properties.
#include "KitAnnModel.h"

#include <algorithm>
#include <cmath>

using namespace kit;

namespace {

constexpr KitColorRef kRed = KitRgb(255, 0, 0);
constexpr KitColorRef kYellow = KitRgb(255, 255, 0);
constexpr KitColorRef kNoteYellow = KitRgb(255, 255, 176);
constexpr char kDefaultFamily[] = "DejaVu Sans";

// Covers the null test and the AnnAutomation test in one, so callers need to check only the
// result.
KitAnnObject* objectOf(KitAnnObject* o) { return o && o->type != AnnAutomation ? o : nullptr; }
const KitAnnObject* objectOf(const KitAnnObject* o) { return o && o->type != AnnAutomation ? o : nullptr; }

// The setters of single properties go through here. Containers are refused, and set does not run
// unless the object is accepted.
template <typename F>
int setProp(KitAnnObject* o, F set)
{
    KitAnnObject* t = objectOf(o);
    if (!t || t->IsContainer())
        return ErrBadParameter;
    set(t->props);
    return Ok;
}

// Stricter than its name: the coordinates must also lie within the limit, so that rectangles and
// points stored by the setters stay in the range Parse accepts.
bool finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::fabs(p.x()) <= AnnCoordinateLimit
        && std::fabs(p.y()) <= AnnCoordinateLimit;
}

} // namespace

// The types that a file may hold and that AnnInsertObject may insert. A container is not among
// them, so neither way can nest one container in another.
bool KitAnnIsObjectType(int type)
{
    switch (type) {
    case AnnLine: case AnnRectangle: case AnnEllipse: case AnnHighlight: case AnnPolyline: case AnnPolygon:
    case AnnNote: case AnnFreehand: case AnnArrow: case AnnText:
        return true;
    default:
        return false;
    }
}

bool KitAnnIsTextType(int type) { return type == AnnNote || type == AnnText; }

bool KitAnnIsPointType(int type)
{
    return type == AnnLine || type == AnnPolyline || type == AnnPolygon || type == AnnFreehand || type == AnnArrow;
}

// Fields not set here keep the initial values of KitAnnProps. The file reader also relies on these
// values for lines that are left out, so changing one changes how such files load.
KitAnnProps KitAnnDefaultProps(int type)
{
    KitAnnProps p;
    switch (type) {
    case AnnLine: case AnnPolyline: case AnnFreehand: case AnnArrow:
    case AnnRectangle: case AnnEllipse: case AnnPolygon:
        p.common1 = int(kRed);
        p.common2 = 2;
        p.shape1 = int(KitRgb(255, 255, 255));
        break;
    case AnnHighlight:
        p.shape1 = int(kYellow);
        break;
    case AnnNote:
        p.common2 = 1;
        p.text2 = kDefaultFamily;
        p.textReal = 4;
        p.textInt1 = 12;
        // A note starts opaque with its own yellow, whereas a plain text below leaves textInt2 at
        // its initial value.
        p.textInt2 = AnnTextOpaque;
        p.textInt4 = int(kNoteYellow);
        break;
    case AnnText:
        p.text2 = kDefaultFamily;
        p.textReal = 2;
        p.textInt1 = 12;
        p.textInt4 = int(KitRgb(255, 255, 255));
        break;
    default:
        break;
    }
    return p;
}

void KitAnnObject::FitRectToPoints()
{
    // Without points there is no box to compute, and the rectangle keeps its last value.
    if (points.empty())
        return;
    // Starts from the first point and not from 0, which would pull the origin into the box. Points
    // (5, 1) and (2, 8) give (2, 1) to (5, 8); a single point gives a rectangle of zero size.
    double l = points[0].x(), r = l, t = points[0].y(), b = t;
    for (const QPointF& p : points) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    rect = QRectF(QPointF(l, t), QPointF(r, b));
}

// Runs where KitAnnObject is a complete type, as deleting it requires. The object's children go
// with it, since it holds their handles.
void KitAnnDeleter::operator()(KitAnnObject* object) const { std::default_delete<KitAnnObject>()(object); }

namespace kitann {

// Takes any type unchecked; Parse tests the type from a file before it comes here.
KitAnnPtr Make(int type) { return KitAnnPtr(new KitAnnObject(type)); }

// Selection, editing state and parent are left as they are in the target.
void CopyContainerState(KitAnnObject& to, const KitAnnObject& from)
{
    to.rect = from.rect;
    to.scaleX = from.scaleX;
    to.scaleY = from.scaleY;
    to.offsetX = from.offsetX;
    to.offsetY = from.offsetY;
    to.dpiX = from.dpiX;
    to.dpiY = from.dpiY;
    to.flag = from.flag;
    to.visible = from.visible;
}

// The editing state is not copied, so the copy of a text that is being edited is not itself marked
// as edited. The selection is copied.
KitAnnPtr Clone(const KitAnnObject& o)
{
    auto c = kitann::Make(o.type);
    c->rect = o.rect;
    c->props = o.props;
    c->points = o.points;
    c->visible = o.visible;
    c->selected = o.selected;
    if (o.IsContainer()) {
        CopyContainerState(*c, o);
        c->children.reserve(o.children.size());
        for (const auto& child : o.children) {
            c->children.push_back(Clone(*child));
            // The copied child has no parent yet. The raw pointer stays valid when the handle is
            // returned, because only the handle moves and not the object.
            c->children.back()->parent = c.get();
        }
    }
    return c;
}

} // namespace kitann

// A size of 0 is allowed and used for pasting; a negative one gives a null handle.
KitAnnPtr KitAnnCreateContainer(int width, int height)
{
    if (width < 0 || height < 0)
        return nullptr;
    auto c = kitann::Make(AnnContainer);
    c->rect = QRectF(0, 0, width, height);
    return c;
}

// AnnDestroyAll and AnnDestroySelected empty a container wholly or in part and leave the container
// itself; AnnDestroyObject removes the object from its parent.
int KitAnnDestroy(KitAnnObject* o, int mode)
{
    if (!o)
        return ErrBadParameter;
    if (mode == AnnDestroyAll || mode == AnnDestroySelected) {
        if (!o->IsContainer())
            return ErrBadParameter;
        auto& ch = o->children;
        // remove_if keeps the remaining children in their order, and erase then frees the rest.
        // Pointers to freed children must not be used afterwards.
        ch.erase(std::remove_if(ch.begin(), ch.end(),
                                [mode](const auto& c) { return mode == AnnDestroyAll || c->selected; }),
                 ch.end());
        return Ok;
    }
    if (mode != AnnDestroyObject)
        return ErrBadParameter;
    // Without a parent no list here owns the object: its handle does, and frees it later. Only the
    // children are released now.
    if (!o->parent) {
        o->children.clear();
        return Ok;
    }
    auto& ch = o->parent->children;
    const auto it = std::find_if(ch.begin(), ch.end(), [o](const auto& c) { return c.get() == o; });
    if (it == ch.end())
        return ErrBadParameter;
    // Frees o itself, so nothing may touch it after this line.
    ch.erase(it);
    return Ok;
}

KitAnnPtr KitAnnCopyObject(const KitAnnObject* o)
{
    return o && o->type != AnnAutomation ? kitann::Clone(*o) : nullptr;
}

// The handle is taken by value, so the object belongs to this call from the start: if the
// insertion is refused, it is freed and not given back.
int KitAnnInsert(KitAnnObject* container, KitAnnPtr o, int flags)
{
    if (!container || !container->IsContainer() || !o || o.get() == container)
        return ErrBadParameter;
    if (flags == AnnInsertContents) {
        if (!o->IsContainer())
            return ErrBadParameter;
        // The children are appended in their order behind those already there. The emptied source
        // container is freed when its handle goes out of scope.
        for (auto& child : o->children) {
            // KitAnnDestroy finds the owning list through the parent, so it has to point to the
            // new container.
            child->parent = container;
            container->children.push_back(std::move(child));
        }
        o->children.clear();
        return Ok;
    }
    if (flags != AnnInsertObject || !KitAnnIsObjectType(o->type))
        return ErrBadParameter;
    // Must come before the move, which leaves o null.
    o->parent = container;
    container->children.push_back(std::move(o));
    return Ok;
}

int KitAnnSetContainerFlag(KitAnnObject* container, int flag)
{
    if (!container || !container->IsContainer())
        return ErrBadParameter;
    container->flag = flag;
    return Ok;
}

// The container is visited first, then its direct children in list order. The first result other
// than Ok stops the walk and is returned to the caller.
int KitAnnEnumerate(KitAnnObject* container, const std::function<int(KitAnnObject*, int)>& visit)
{
    if (!container || !container->IsContainer() || !visit)
        return ErrBadParameter;
    int r = visit(container, AnnContainer);
    if (r != Ok)
        return r;
    // By index, so that a visitor may look at the list but the visit never walks freed memory.
    for (std::size_t i = 0; i < container->children.size(); ++i) {
        // The size is read again in each round, so children that a visitor appends are visited in
        // the same walk.
        KitAnnObject* o = container->children[i].get();
        r = visit(o, o->type);
        if (r != Ok)
            return r;
    }
    return Ok;
}

// Unlike the other getters, this one also answers for an AnnAutomation object.
int KitAnnGetType(const KitAnnObject* o) { return o ? o->type : ErrBadParameter; }

int KitAnnGetRect(const KitAnnObject* o, QRectF* rect)
{
    if (!objectOf(o) || !rect)
        return ErrBadParameter;
    *rect = o->rect;
    return Ok;
}

// Reversed edges are put in order. The points of a point type do not follow: the next fit to its
// points replaces the rectangle set here.
int KitAnnSetRect(KitAnnObject* o, const QRectF& rect)
{
    KitAnnObject* t = objectOf(o);
    if (!t || !finite(rect.topLeft()) || !finite(rect.bottomRight()))
        return ErrBadParameter;
    t->rect = rect.normalized();
    return Ok;
}

// The state, 1 or 0, and the error code share the return value.
int KitAnnGetVisible(const KitAnnObject* o) { return objectOf(o) ? (o->visible ? 1 : 0) : ErrBadParameter; }

int KitAnnSetVisible(KitAnnObject* o, int visible)
{
    KitAnnObject* t = objectOf(o);
    if (!t)
        return ErrBadParameter;
    t->visible = visible != 0;
    return Ok;
}

// AnnSelectAllObjects works only on a container and sets each child; scope 0 works only on a
// single object. The other combinations are refused, so a container itself is never selected here.
int KitAnnSetSelected(KitAnnObject* o, int selected, int scope)
{
    KitAnnObject* t = objectOf(o);
    if (!t)
        return ErrBadParameter;
    if (scope == AnnSelectAllObjects) {
        if (!t->IsContainer())
            return ErrBadParameter;
        for (auto& c : t->children)
            c->selected = selected != 0;
        return Ok;
    }
    if (scope != 0 || t->IsContainer())
        return ErrBadParameter;
    t->selected = selected != 0;
    return Ok;
}

int KitAnnGetSelected(const KitAnnObject* o) { return objectOf(o) ? (o->selected ? 1 : 0) : ErrBadParameter; }

int KitAnnSetCommonInt1(KitAnnObject* o, int v) { return setProp(o, [v](KitAnnProps& p) { p.common1 = v; }); }
int KitAnnSetCommonInt2(KitAnnObject* o, int v) { return setProp(o, [v](KitAnnProps& p) { p.common2 = v; }); }
int KitAnnSetShapeInt1(KitAnnObject* o, int v) { return setProp(o, [v](KitAnnProps& p) { p.shape1 = v; }); }
int KitAnnSetShapeInt2(KitAnnObject* o, int v) { return setProp(o, [v](KitAnnProps& p) { p.shape2 = v; }); }
int KitAnnSetShapeInt3(KitAnnObject* o, int v) { return setProp(o, [v](KitAnnProps& p) { p.shape3 = v; }); }
int KitAnnSetTextInt1(KitAnnObject* o, int v) { return setProp(o, [v](KitAnnProps& p) { p.textInt1 = v; }); }
int KitAnnSetTextInt2(KitAnnObject* o, int v) { return setProp(o, [v](KitAnnProps& p) { p.textInt2 = v; }); }
int KitAnnSetTextInt3(KitAnnObject* o, int v) { return setProp(o, [v](KitAnnProps& p) { p.textInt3 = v; }); }
int KitAnnSetTextInt4(KitAnnObject* o, int v) { return setProp(o, [v](KitAnnProps& p) { p.textInt4 = v; }); }
int KitAnnSetText(KitAnnObject* o, const QString& s) { return setProp(o, [&s](KitAnnProps& p) { p.text = s; }); }
int KitAnnSetTextString2(KitAnnObject* o, const QString& s) { return setProp(o, [&s](KitAnnProps& p) { p.text2 = s; }); }

int KitAnnSetShapeReal(KitAnnObject* o, double v)
{
    // NaN and infinity are refused because the file reader would reject them.
    return std::isfinite(v) ? setProp(o, [v](KitAnnProps& p) { p.shapeReal = v; }) : ErrBadParameter;
}

int KitAnnSetTextReal(KitAnnObject* o, double v)
{
    return std::isfinite(v) ? setProp(o, [v](KitAnnProps& p) { p.textReal = v; }) : ErrBadParameter;
}

// Replaces all properties at once, or none: both reals are tested before anything is stored.
int KitAnnSetProps(KitAnnObject* o, const KitAnnProps& props)
{
    if (!std::isfinite(props.shapeReal) || !std::isfinite(props.textReal))
        return ErrBadParameter;
    return setProp(o, [&props](KitAnnProps& p) { p = props; });
}

int KitAnnGetProps(const KitAnnObject* o, KitAnnProps* props)
{
    const KitAnnObject* t = objectOf(o);
    if (!t || t->IsContainer() || !props)
        return ErrBadParameter;
    *props = t->props;
    return Ok;
}

int KitAnnSetPoints(KitAnnObject* o, const std::vector<QPointF>& points)
{
    KitAnnObject* t = objectOf(o);
    // Every point is tested first, so one bad point leaves the old points and rectangle in place.
    // An empty list is accepted; it removes the points but leaves the rectangle.
    if (!t || !KitAnnIsPointType(t->type) || !std::all_of(points.begin(), points.end(), [](const QPointF& p) { return finite(p); }))
        return ErrBadParameter;
    t->points = points;
    // A line is its two ends.
    if (t->type == AnnLine && t->points.size() > 2)
        t->points.resize(2);
    t->FitRectToPoints();
    return Ok;
}

// Types without points are accepted too and give an empty list.
int KitAnnGetPoints(const KitAnnObject* o, std::vector<QPointF>* points)
{
    const KitAnnObject* t = objectOf(o);
    if (!t || t->IsContainer() || !points)
        return ErrBadParameter;
    *points = t->points;
    return Ok;
}

// On a new line, setting the end to (5, 5) puts both ends there; setting the start to (1, 2)
// afterwards gives the line from (1, 2) to (5, 5).
int KitAnnSetPointAt(KitAnnObject* o, int code, const QPointF& point)
{
    KitAnnObject* t = objectOf(o);
    if (!t || t->type != AnnLine || (code != AnnPointStart && code != AnnPointEnd) || !finite(point))
        return ErrBadParameter;
    // A line always has both ends; one set alone starts where the other one is.
    if (t->points.empty())
        t->points.assign(2, point);
    else if (t->points.size() == 1)
        t->points.push_back(t->points[0]);
    t->points[code == AnnPointStart ? 0 : 1] = point;
    // The rectangle of a point type follows from its points, so it is fitted again after each
    // change.
    t->FitRectToPoints();
    return Ok;
}
