// The editing object: the tools, the selection and its handles, moving and resizing,
// text edits, the context menu's work and the one-level undo.
#include "KitAnnEditor.h"

#include <QPainter>
#include <QPen>
#include <QTransform>
#include <algorithm>
#include <cmath>

using namespace kit;

namespace {

constexpr int kHandleHalf = 3;     // a handle is 7 x 7 window pixels
constexpr int kHandleReach = 5;    // how near a handle a press takes it
constexpr double kPickReach = 4;   // window pixels around a stroke that still hit it
constexpr int kDragStart = 3;      // window pixels a press moves before it drags
constexpr int kTextBoxWidth = 160; // image pixels of a text box made by a click
constexpr int kTextBoxLines = 2;

double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    double t = len2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + t * d - p;
    return std::hypot(q.x(), q.y());
}

bool nearPath(const std::vector<QPointF>& pts, bool closed, const QPointF& p, double reach)
{
    if (pts.size() == 1)
        return segmentDistance(p, pts[0], pts[0]) <= reach;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        if (segmentDistance(p, pts[i], pts[i + 1]) <= reach)
            return true;
    return closed && pts.size() > 2 && segmentDistance(p, pts.back(), pts.front()) <= reach;
}

bool insidePolygon(const std::vector<QPointF>& pts, const QPointF& p)
{
    bool in = false;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
        if ((pts[i].y() > p.y()) != (pts[j].y() > p.y())
            && p.x() < (pts[j].x() - pts[i].x()) * (p.y() - pts[i].y()) / (pts[j].y() - pts[i].y()) + pts[i].x())
            in = !in;
    return in;
}

std::vector<QPointF> ellipsePoints(const QRectF& r)
{
    std::vector<QPointF> pts;
    constexpr int n = 72;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / n;
        pts.emplace_back(r.center().x() + r.width() / 2 * std::cos(a), r.center().y() + r.height() / 2 * std::sin(a));
    }
    return pts;
}

std::vector<QPointF> rectPoints(const QRectF& r)
{
    return {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
}

bool hits(const KitAnnObject& o, const QPointF& p, double reach)
{
    reach += std::max(0, o.props.common2) / 2.0;
    const QRectF extent = kitann::Extent(o.rect);
    switch (o.type) {
    case AnnNote:
    case AnnText:
    case AnnHighlight:
        return extent.adjusted(-reach, -reach, reach, reach).contains(p);
    case AnnRectangle:
        if (o.props.shape2 == 1 && extent.contains(p))
            return true;
        return nearPath(rectPoints(o.rect), true, p, reach);
    case AnnEllipse: {
        const std::vector<QPointF> pts = ellipsePoints(o.rect);
        return (o.props.shape2 == 1 && insidePolygon(ellipsePoints(extent), p)) || nearPath(pts, true, p, reach);
    }
    case AnnPolygon:
        if (o.points.empty())
            return false;
        return (o.props.shape2 == 1 && o.points.size() > 2 && insidePolygon(o.points, p))
            || nearPath(o.points, true, p, reach);
    default:
        return !o.points.empty() && nearPath(o.points, false, p, reach);
    }
}

bool sameGeometry(const KitAnnObject& a, const KitAnnObject& b) { return a.rect == b.rect && a.points == b.points; }

void copyGeometry(KitAnnObject& to, const KitAnnObject& from)
{
    to.rect = from.rect;
    to.points = from.points;
}

Qt::CursorShape handleCursor(int handle, bool pointHandles)
{
    if (pointHandles)
        return Qt::CrossCursor;
    switch (handle) {
    case 0: case 4: return Qt::SizeFDiagCursor;
    case 2: case 6: return Qt::SizeBDiagCursor;
    case 1: case 5: return Qt::SizeVerCursor;
    default: return Qt::SizeHorCursor;
    }
}

bool hasPointHandles(const KitAnnObject& o) { return KitAnnIsPointType(o.type) && o.type != AnnFreehand && !o.points.empty(); }

} // namespace

int KitAnnPropGroups(int type)
{
    switch (type) {
    case AnnLine: case AnnPolyline: case AnnFreehand: return AnnGroupLine;
    case AnnArrow: return AnnGroupLine | AnnGroupArrow;
    case AnnRectangle: case AnnEllipse: case AnnPolygon: return AnnGroupLine | AnnGroupFill;
    case AnnHighlight: return AnnGroupLine | AnnGroupHighlight;
    case AnnNote: case AnnText: return AnnGroupLine | AnnGroupText;
    default: return 0;
    }
}

void KitAnnCopyPropGroups(KitAnnProps& to, const KitAnnProps& from, int groups)
{
    if (groups & AnnGroupLine) {
        to.common1 = from.common1;
        to.common2 = from.common2;
        to.shape3 = from.shape3;
    }
    if (groups & (AnnGroupFill | AnnGroupHighlight))
        to.shape1 = from.shape1;
    if (groups & AnnGroupFill)
        to.shape2 = from.shape2;
    if (groups & AnnGroupArrow)
        to.shapeReal = from.shapeReal;
    if (groups & AnnGroupText) {
        to.text2 = from.text2;
        to.textReal = from.textReal;
        to.textInt1 = from.textInt1;
        to.textInt2 = from.textInt2;
        to.textInt3 = from.textInt3;
        to.textInt4 = from.textInt4;
    }
}

int KitAnnPlaceInside(const KitAnnObject* container, KitAnnObject* pasted)
{
    if (!container || !container->IsContainer() || !pasted || !pasted->IsContainer())
        return ErrBadParameter;
    // The image's pixels are 0 .. width - 1 and 0 .. height - 1.
    const double w = container->rect.width(), h = container->rect.height();
    for (auto& o : pasted->children) {
        const QRectF& r = o->rect;
        if (r.right() < 0 || r.bottom() < 0 || r.left() > w - 1 || r.top() > h - 1)
            kitann::MoveObject(*o, 2 - r.left(), 2 - r.top());
    }
    return Ok;
}

KitAnnPtr KitAnnCreateObject(int type)
{
    if (type == AnnAutomation)
        return KitAnnPtr(new KitAnnEditor);
    if (type == AnnContainer)
        return KitAnnCreateContainer(0, 0);
    if (!KitAnnIsObjectType(type))
        return nullptr;
    return kitann::Make(type);
}

// ---- KitAnnEditor ----

KitAnnEditor::KitAnnEditor() : KitAnnObject(AnnAutomation)
{
    menuTexts = {{AnnMenuCut, "Cu&t"},
                 {AnnMenuCopy, "&Copy"},
                 {AnnMenuPaste, "&Paste"},
                 {AnnMenuDelete, "&Delete"},
                 {AnnMenuSelectAll, "Select &All"},
                 {AnnMenuProperties, "P&roperties..."},
                 {AnnMenuHighlightProperties, "Highlight Properties..."},
                 {AnnMenuHighlightColor, "Highlight Color..."}};
}

KitAnnEditor::~KitAnnEditor()
{
    if (textObject && host.closeText)
        host.closeText();
}

KitAnnEditor* KitAnnEditor::Of(KitAnnObject* o) { return o && o->type == AnnAutomation ? static_cast<KitAnnEditor*>(o) : nullptr; }

const KitAnnEditor* KitAnnEditor::Of(const KitAnnObject* o)
{
    return o && o->type == AnnAutomation ? static_cast<const KitAnnEditor*>(o) : nullptr;
}

void KitAnnEditor::SetContainer(KitAnnObject* c)
{
    Settle();
    undo.reset();
    container = c;
    Repaint();
}

void KitAnnEditor::SetActive(bool on)
{
    if (!on)
        Settle();
    active = on;
    Repaint();
}

void KitAnnEditor::SetTool(int t)
{
    Settle();
    tool = t;
}

int KitAnnEditor::Undo()
{
    if (!undo || !container)
        return ErrBadParameter;
    Settle();
    container->children = std::move(undo->children);
    for (auto& o : container->children)
        o->parent = container;
    undo.reset();
    Repaint();
    return Ok;
}

int KitAnnEditor::TypeOfTool() const
{
    switch (tool) {
    case AnnToolLine: return AnnLine;
    case AnnToolRectangle: return AnnRectangle;
    case AnnToolEllipse: return AnnEllipse;
    case AnnToolPolyline: return AnnPolyline;
    case AnnToolPolygon: return AnnPolygon;
    case AnnToolArrow: return AnnArrow;
    case AnnToolFreehand: return AnnFreehand;
    case AnnToolHighlight: return AnnHighlight;
    case AnnToolText: return AnnText;
    case AnnToolNote: return AnnNote;
    default: return 0;
    }
}

KitAnnProps KitAnnEditor::PropsFor(int type) const
{
    const auto it = toolProps.find(type);
    return it != toolProps.end() ? it->second : KitAnnDefaultProps(type);
}

QPointF KitAnnEditor::ToClient(const QPointF& p) const
{
    if (!container)
        return p;
    return {(p.x() + 0.5) * container->scaleX + container->offsetX, (p.y() + 0.5) * container->scaleY + container->offsetY};
}

QRectF KitAnnEditor::ClientRect(const KitAnnObject& o) const
{
    const QRectF e = kitann::Extent(o.rect);
    return QRectF(ToClient(e.topLeft()), ToClient(e.bottomRight()));
}

bool KitAnnEditor::Contains(const KitAnnObject* o) const
{
    return container && std::any_of(container->children.begin(), container->children.end(),
                                    [o](const auto& c) { return c.get() == o; });
}

std::vector<KitAnnObject*> KitAnnEditor::Selected() const
{
    std::vector<KitAnnObject*> v;
    if (container)
        for (const auto& o : container->children)
            if (o->selected)
                v.push_back(o.get());
    return v;
}

void KitAnnEditor::SelectOnly(KitAnnObject* o)
{
    if (!container)
        return;
    for (auto& c : container->children)
        c->selected = c.get() == o;
}

KitAnnObject* KitAnnEditor::ObjectAt(const QPoint& image, const QPoint&) const
{
    if (!container)
        return nullptr;
    const double reach = kPickReach / std::max(1e-6, std::min(container->scaleX, container->scaleY));
    const QPointF p(image);
    for (auto it = container->children.rbegin(); it != container->children.rend(); ++it) {
        const KitAnnObject& o = **it;
        if (!o.visible || o.editing || !kitann::PaintedBounds(o).adjusted(-reach, -reach, reach, reach).contains(p))
            continue;
        if (hits(o, p, reach))
            return it->get();
    }
    return nullptr;
}

std::vector<QPointF> KitAnnEditor::HandlesOf(const KitAnnObject& o) const
{
    std::vector<QPointF> h;
    if (hasPointHandles(o)) {
        for (const QPointF& p : o.points)
            h.push_back(ToClient(p));
        return h;
    }
    const QRectF r = ClientRect(o);
    const QPointF c = r.center();
    h = {r.topLeft(), {c.x(), r.top()}, r.topRight(), {r.right(), c.y()},
         r.bottomRight(), {c.x(), r.bottom()}, r.bottomLeft(), {r.left(), c.y()}};
    return h;
}

int KitAnnEditor::HandleAt(const QPoint& client, KitAnnObject** object) const
{
    const std::vector<KitAnnObject*> sel = Selected();
    if (sel.size() != 1 || !sel[0]->visible)
        return -1;
    const std::vector<QPointF> h = HandlesOf(*sel[0]);
    // The last point first: the end of a line drawn back onto its start stays reachable.
    for (int i = int(h.size()) - 1; i >= 0; --i)
        if (std::fabs(h[std::size_t(i)].x() - client.x()) <= kHandleReach
            && std::fabs(h[std::size_t(i)].y() - client.y()) <= kHandleReach) {
            *object = sel[0];
            return i;
        }
    return -1;
}

void KitAnnEditor::BeginEdit()
{
    if (container && !m_pending)
        m_pending = kitann::Clone(*container);
}

void KitAnnEditor::CommitEdit(int event)
{
    if (m_pending)
        undo = std::move(m_pending);
    Repaint();
    Notify(event);
}

void KitAnnEditor::DropEdit() { m_pending.reset(); }

void KitAnnEditor::Repaint() const
{
    if (host.repaint)
        host.repaint();
}

void KitAnnEditor::Notify(int event) const
{
    if (host.notify)
        host.notify(event);
}

void KitAnnEditor::Settle()
{
    if (textObject) {
        if (host.finishText)
            host.finishText();
        // A window that handed nothing back keeps the text as it was.
        if (textObject)
            EndTextEdit(QString(), true);
    }
    if ((m_drag == Drag::Move || m_drag == Drag::Handle) && m_pending && container
        && m_pending->children.size() == container->children.size())
        for (std::size_t i = 0; i < container->children.size(); ++i)
            copyGeometry(*container->children[i], *m_pending->children[i]);
    m_drawing.reset();
    DropEdit();
    m_drag = Drag::None;
    m_handleObject = nullptr;
    Repaint();
}

// ---- Mouse ----

bool KitAnnEditor::MouseDown(const QPoint& image, const QPoint& client, int flags)
{
    if (!active || !container)
        return false;
    if (textObject) {
        Settle();
        return true;
    }
    const bool twice = flags & AnnMouseDouble;
    if (m_drag == Drag::Polyline && m_drawing) {
        if (twice) {
            FinishPolyline();
            return true;
        }
        std::vector<QPointF>& pts = m_drawing->points;
        // A click on the first corner closes a polygon.
        const bool onFirst = pts.size() > 3 && m_drawing->type == AnnPolygon
            && (ToClient(pts.front()) - QPointF(client)).manhattanLength() <= kHandleReach;
        pts.back() = QPointF(image);
        if (onFirst) {
            FinishPolyline();
            return true;
        }
        if (pts.size() < 2 || pts[pts.size() - 2] != pts.back())
            pts.push_back(QPointF(image));
        m_drawing->FitRectToPoints();
        Repaint();
        return true;
    }
    if (m_drag != Drag::None)
        Settle();
    m_pressImage = image;
    m_pressClient = client;
    m_moved = false;
    if (tool == AnnToolSelect) {
        KitAnnObject* h = nullptr;
        const int handle = HandleAt(client, &h);
        if (handle >= 0) {
            m_drag = Drag::Handle;
            m_handleObject = h;
            m_handle = handle;
            m_handleIndex = std::size_t(std::find_if(container->children.begin(), container->children.end(),
                                                     [h](const auto& c) { return c.get() == h; })
                                        - container->children.begin());
            BeginEdit();
            return true;
        }
        KitAnnObject* o = ObjectAt(image, client);
        if (twice && o && KitAnnIsTextType(o->type)) {
            SelectOnly(o);
            StartText(o, false);
            return true;
        }
        const bool adding = flags & (AnnMouseShift | AnnMouseControl);
        if (o) {
            if (adding) {
                o->selected = !o->selected;
                Repaint();
                Notify(AnnEventSelection);
                return true;
            }
            if (!o->selected) {
                SelectOnly(o);
                Notify(AnnEventSelection);
            }
            m_pressObject = o;
            m_drag = Drag::Move;
            BeginEdit();
            Repaint();
            return true;
        }
        if (!adding && !Selected().empty()) {
            KitAnnSetSelected(container, 0, AnnSelectAllObjects);
            Notify(AnnEventSelection);
        }
        m_drag = Drag::Band;
        m_band = QRect(image, image);
        Repaint();
        return true;
    }
    const int type = TypeOfTool();
    if (KitAnnIsTextType(type))
        if (KitAnnObject* o = ObjectAt(image, client); o && KitAnnIsTextType(o->type)) {
            SelectOnly(o);
            StartText(o, false);
            return true;
        }
    StartCreate(image, client);
    return true;
}

void KitAnnEditor::StartCreate(const QPoint& image, const QPoint&)
{
    const int type = TypeOfTool();
    if (!type)
        return;
    if (!Selected().empty()) {
        KitAnnSetSelected(container, 0, AnnSelectAllObjects);
        Notify(AnnEventSelection);
    }
    m_drawing = kitann::Make(type);
    m_drawing->props = PropsFor(type);
    const QPointF p(image);
    m_drawing->rect = QRectF(p, p);
    m_drag = Drag::Create;
    switch (type) {
    case AnnLine:
    case AnnArrow:
        m_drawing->points = {p, p};
        break;
    case AnnFreehand:
        m_drawing->points = {p};
        break;
    case AnnPolyline:
    case AnnPolygon:
        // The corners clicked so far and the one that follows the mouse.
        m_drawing->points = {p, p};
        m_drag = Drag::Polyline;
        break;
    default:
        break;
    }
    Repaint();
}

void KitAnnEditor::UpdateCreate(const QPoint& image)
{
    if (!m_drawing)
        return;
    const QPointF p(image);
    switch (m_drawing->type) {
    case AnnLine:
    case AnnArrow:
        m_drawing->points[1] = p;
        m_drawing->FitRectToPoints();
        break;
    case AnnFreehand:
        if (m_drawing->points.back() != p)
            m_drawing->points.push_back(p);
        m_drawing->FitRectToPoints();
        break;
    default:
        m_drawing->rect = QRectF(QPointF(m_pressImage), p).normalized();
        break;
    }
}

bool KitAnnEditor::MouseMove(const QPoint& image, const QPoint& client, int, bool buttonDown)
{
    m_hover = image;
    if (!active || !container)
        return false;
    const bool far = (client - m_pressClient).manhattanLength() >= kDragStart;
    switch (m_drag) {
    case Drag::None:
        SetCursorFor(image, client);
        return false;
    case Drag::Polyline:
        if (m_drawing) {
            m_drawing->points.back() = QPointF(image);
            m_drawing->FitRectToPoints();
            Repaint();
        }
        return true;
    case Drag::Create:
        if (!buttonDown)
            return true;
        if (!m_moved && !far)
            return true;
        m_moved = true;
        UpdateCreate(image);
        Repaint();
        return true;
    case Drag::Move:
        if (!buttonDown || (!m_moved && !far))
            return true;
        m_moved = true;
        ApplyMove(image);
        Repaint();
        return true;
    case Drag::Handle:
        if (!buttonDown)
            return true;
        m_moved = true;
        ApplyHandle(image);
        Repaint();
        return true;
    case Drag::Band:
        m_band = QRect(m_pressImage, image).normalized();
        Repaint();
        return true;
    }
    return false;
}

bool KitAnnEditor::MouseUp(const QPoint& image, const QPoint& client, int)
{
    if (!active || !container)
        return false;
    switch (m_drag) {
    case Drag::None:
    case Drag::Polyline:
        return false;
    case Drag::Create:
        if (m_moved)
            UpdateCreate(image);
        FinishCreate(client);
        return true;
    case Drag::Move:
    case Drag::Handle: {
        m_drag = Drag::None;
        m_handleObject = nullptr;
        bool changed = false;
        if (m_pending && m_pending->children.size() == container->children.size())
            for (std::size_t i = 0; i < container->children.size(); ++i)
                changed = changed || !sameGeometry(*container->children[i], *m_pending->children[i]);
        if (changed) {
            CommitEdit(AnnEventChanged);
        } else {
            DropEdit();
            // A click on one of several selected objects keeps that one.
            if (!m_moved && m_pressObject && Contains(m_pressObject) && Selected().size() > 1) {
                SelectOnly(m_pressObject);
                Notify(AnnEventSelection);
            }
        }
        m_pressObject = nullptr;
        Repaint();
        return true;
    }
    case Drag::Band: {
        m_drag = Drag::None;
        const QRectF band = kitann::Extent(QRectF(m_band));
        bool any = false;
        for (auto& o : container->children)
            if (o->visible && band.contains(kitann::Extent(o->rect))) {
                o->selected = true;
                any = true;
            }
        Repaint();
        if (any)
            Notify(AnnEventSelection);
        return true;
    }
    }
    return false;
}

void KitAnnEditor::FinishCreate(const QPoint&)
{
    m_drag = Drag::None;
    if (!m_drawing)
        return;
    if (KitAnnIsTextType(m_drawing->type)) {
        if (!m_moved) {
            // A click makes a box of a usual size for the font.
            const double line = kitann::TextFont(*m_drawing, *container, 1.0).pixelSize() * 1.25;
            const double inset = 2 * (std::max(0.0, m_drawing->props.textReal) + std::max(0, m_drawing->props.common2));
            const double h = std::ceil(kTextBoxLines * line + inset);
            m_drawing->rect = QRectF(QPointF(m_pressImage), QSizeF(kTextBoxWidth - 1, h - 1));
        }
        StartText(nullptr, true);
        return;
    }
    const bool enough = m_drawing->type == AnnFreehand ? m_drawing->points.size() >= 2 : m_moved;
    if (!enough || (KitAnnIsPointType(m_drawing->type) && m_drawing->points.front() == m_drawing->points.back()
                    && m_drawing->points.size() == 2)) {
        m_drawing.reset();
        Repaint();
        return;
    }
    BeginEdit();
    m_drawing->selected = true;
    KitAnnInsert(container, std::move(m_drawing), AnnInsertObject);
    CommitEdit(AnnEventCreated);
}

void KitAnnEditor::FinishPolyline()
{
    m_drag = Drag::None;
    if (!m_drawing)
        return;
    std::vector<QPointF> pts = m_drawing->points;
    // The corner that followed the mouse is no corner.
    pts.pop_back();
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    const std::size_t needed = m_drawing->type == AnnPolygon ? 3 : 2;
    if (pts.size() < needed) {
        m_drawing.reset();
        Repaint();
        return;
    }
    m_drawing->points = pts;
    m_drawing->FitRectToPoints();
    BeginEdit();
    m_drawing->selected = true;
    KitAnnInsert(container, std::move(m_drawing), AnnInsertObject);
    CommitEdit(AnnEventCreated);
}

void KitAnnEditor::ApplyMove(const QPoint& image)
{
    if (!m_pending || m_pending->children.size() != container->children.size()) {
        Settle();
        return;
    }
    const QPoint d = image - m_pressImage;
    for (std::size_t i = 0; i < container->children.size(); ++i) {
        KitAnnObject& o = *container->children[i];
        if (!o.selected)
            continue;
        copyGeometry(o, *m_pending->children[i]);
        kitann::MoveObject(o, d.x(), d.y());
    }
}

void KitAnnEditor::ApplyHandle(const QPoint& image)
{
    if (!m_pending || m_pending->children.size() != container->children.size()
        || m_handleIndex >= container->children.size()) {
        Settle();
        return;
    }
    KitAnnObject& o = *container->children[m_handleIndex];
    const KitAnnObject& was = *m_pending->children[m_handleIndex];
    copyGeometry(o, was);
    const QPointF p(image);
    if (hasPointHandles(was)) {
        if (m_handle >= 0 && std::size_t(m_handle) < o.points.size())
            o.points[std::size_t(m_handle)] = p;
        o.FitRectToPoints();
        return;
    }
    double l = was.rect.left(), t = was.rect.top(), r = was.rect.right(), b = was.rect.bottom();
    switch (m_handle) {
    case 0: l = p.x(); t = p.y(); break;
    case 1: t = p.y(); break;
    case 2: r = p.x(); t = p.y(); break;
    case 3: r = p.x(); break;
    case 4: r = p.x(); b = p.y(); break;
    case 5: b = p.y(); break;
    case 6: l = p.x(); b = p.y(); break;
    default: l = p.x(); break;
    }
    const QRectF to = QRectF(QPointF(l, t), QPointF(r, b)).normalized();
    if (!o.points.empty()) {
        // Freehand strokes stretch with their box.
        const QRectF from = was.rect;
        for (QPointF& q : o.points) {
            const double fx = from.width() > 0 ? (q.x() - from.left()) / from.width() : 0;
            const double fy = from.height() > 0 ? (q.y() - from.top()) / from.height() : 0;
            q = kitann::Snap(QPointF(to.left() + fx * to.width(), to.top() + fy * to.height()));
        }
        o.FitRectToPoints();
        return;
    }
    o.rect = to;
}

void KitAnnEditor::SetCursorFor(const QPoint& image, const QPoint& client) const
{
    if (!host.setCursor)
        return;
    if (tool == AnnToolSelect) {
        KitAnnObject* h = nullptr;
        const int handle = HandleAt(client, &h);
        if (handle >= 0) {
            host.setCursor(handleCursor(handle, hasPointHandles(*h)));
            return;
        }
        host.setCursor(ObjectAt(image, client) ? Qt::SizeAllCursor : Qt::ArrowCursor);
        return;
    }
    if (KitAnnIsTextType(TypeOfTool())) {
        const KitAnnObject* o = ObjectAt(image, client);
        host.setCursor(o && KitAnnIsTextType(o->type) ? Qt::IBeamCursor : Qt::CrossCursor);
        return;
    }
    host.setCursor(Qt::CrossCursor);
}

// ---- Texts ----

void KitAnnEditor::StartText(KitAnnObject* o, bool fresh)
{
    if (fresh) {
        freshText = std::move(m_drawing);
        o = freshText.get();
    }
    if (!o)
        return;
    BeginEdit();
    textObject = o;
    o->editing = true;
    Repaint();
    Notify(AnnEventEditing);
    if (host.editText)
        host.editText(o, fresh);
}

int KitAnnEditor::EndTextEdit(const QString& text, bool cancel)
{
    if (!textObject)
        return ErrBadParameter;
    KitAnnObject* o = textObject;
    textObject = nullptr;
    if (freshText) {
        KitAnnPtr f = std::move(freshText);
        f->editing = false;
        if (cancel || text.isEmpty() || !container) {
            DropEdit();
            Repaint();
            return Ok;
        }
        f->props.text = text;
        KitAnnSetSelected(container, 0, AnnSelectAllObjects);
        f->selected = true;
        KitAnnInsert(container, std::move(f), AnnInsertObject);
        CommitEdit(AnnEventCreated);
        return Ok;
    }
    // The object may have gone while it was edited (a macro cleared the layer).
    if (!Contains(o)) {
        DropEdit();
        Repaint();
        return Ok;
    }
    o->editing = false;
    if (cancel || text == o->props.text) {
        DropEdit();
        Repaint();
        return Ok;
    }
    o->props.text = text;
    CommitEdit(AnnEventText);
    return Ok;
}

// ---- Keys and the menu's work ----

void KitAnnEditor::DeleteSelection()
{
    if (Selected().empty())
        return;
    BeginEdit();
    KitAnnDestroy(container, AnnDestroySelected);
    CommitEdit(AnnEventDeleted);
}

void KitAnnEditor::Nudge(int dx, int dy)
{
    BeginEdit();
    for (KitAnnObject* o : Selected())
        kitann::MoveObject(*o, dx, dy);
    CommitEdit(AnnEventChanged);
}

bool KitAnnEditor::KeyDown(int key, int modifiers)
{
    if (!active || !container || textObject)
        return false;
    const std::vector<KitAnnObject*> sel = Selected();
    switch (key) {
    case Qt::Key_Escape:
        if (m_drag != Drag::None) {
            Settle();
            return true;
        }
        if (sel.empty())
            return false;
        KitAnnSetSelected(container, 0, AnnSelectAllObjects);
        Repaint();
        Notify(AnnEventSelection);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_drag != Drag::Polyline)
            return false;
        FinishPolyline();
        return true;
    case Qt::Key_Backspace:
        if (m_drag == Drag::Polyline && m_drawing) {
            std::vector<QPointF>& pts = m_drawing->points;
            if (pts.size() <= 2) {
                Settle();
            } else {
                pts.erase(pts.end() - 2);
                m_drawing->FitRectToPoints();
                Repaint();
            }
            return true;
        }
        [[fallthrough]];
    case Qt::Key_Delete:
        if (sel.empty() || m_drag != Drag::None)
            return false;
        DeleteSelection();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (sel.empty() || m_drag != Drag::None)
            return false;
        const int step = (modifiers & Qt::ShiftModifier) ? 10 : 1;
        Nudge(key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0,
              key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0);
        return true;
    }
    default:
        return false;
    }
}

bool KitAnnEditor::ContextMenu(const QPoint& image, const QPoint& client, const QPoint& global)
{
    if (!active || !container)
        return false;
    Settle();
    if (KitAnnObject* o = ObjectAt(image, client); o && !o->selected) {
        SelectOnly(o);
        Repaint();
        Notify(AnnEventSelection);
    }
    if (host.contextMenu)
        host.contextMenu(global);
    return true;
}

int KitAnnEditor::Paste()
{
    KitAnnPtr pasted;
    if (const int rc = KitAnnPasteFromClipboard(&pasted); rc != Ok)
        return rc;
    KitAnnPlaceInside(container, pasted.get());
    if (pasted->children.empty())
        return Ok;
    BeginEdit();
    KitAnnSetSelected(container, 0, AnnSelectAllObjects);
    KitAnnSetSelected(pasted.get(), 1, AnnSelectAllObjects);
    KitAnnInsert(container, std::move(pasted), AnnInsertContents);
    CommitEdit(AnnEventCreated);
    return Ok;
}

int KitAnnEditor::EditProperties(bool highlightsOnly)
{
    std::vector<KitAnnObject*> sel = Selected();
    if (highlightsOnly)
        std::erase_if(sel, [](const KitAnnObject* o) { return o->type != AnnHighlight; });
    int type = sel.empty() ? (highlightsOnly ? 0 : TypeOfTool()) : sel[0]->type;
    if (!type)
        return ErrBadParameter;
    if (!host.editProps)
        return ErrNotSupported;
    KitAnnProps props = sel.empty() ? PropsFor(type) : sel[0]->props;
    if (const int rc = host.editProps(props, type); rc != Ok)
        return rc;
    const int groups = KitAnnPropGroups(type);
    if (sel.empty()) {
        KitAnnProps& d = toolProps.try_emplace(type, KitAnnDefaultProps(type)).first->second;
        KitAnnCopyPropGroups(d, props, groups);
        return Ok;
    }
    BeginEdit();
    for (KitAnnObject* o : sel) {
        const int shared = groups & KitAnnPropGroups(o->type);
        KitAnnCopyPropGroups(o->props, props, shared);
        // New objects of the kind look like the last ones changed.
        KitAnnProps& d = toolProps.try_emplace(o->type, KitAnnDefaultProps(o->type)).first->second;
        KitAnnCopyPropGroups(d, props, shared);
    }
    CommitEdit(AnnEventProperties);
    return Ok;
}

int KitAnnEditor::EditHighlightColor()
{
    std::vector<KitAnnObject*> sel = Selected();
    std::erase_if(sel, [](const KitAnnObject* o) { return o->type != AnnHighlight; });
    if (sel.empty())
        return ErrBadParameter;
    if (!host.chooseColor)
        return ErrNotSupported;
    int color = sel[0]->props.shape1;
    if (const int rc = host.chooseColor(&color); rc != Ok)
        return rc;
    BeginEdit();
    for (KitAnnObject* o : sel)
        o->props.shape1 = color;
    toolProps.try_emplace(AnnHighlight, KitAnnDefaultProps(AnnHighlight)).first->second.shape1 = color;
    CommitEdit(AnnEventProperties);
    return Ok;
}

int KitAnnEditor::RunMenuItem(int item)
{
    if (!container)
        return ErrBadParameter;
    Settle();
    switch (item) {
    case AnnMenuCut:
        if (Selected().empty())
            return ErrBadParameter;
        BeginEdit();
        if (const int rc = KitAnnCutToClipboard(container); rc != Ok) {
            DropEdit();
            return rc;
        }
        CommitEdit(AnnEventDeleted);
        return Ok;
    case AnnMenuCopy:
        return Selected().empty() ? ErrBadParameter : KitAnnCopyToClipboard(container);
    case AnnMenuPaste:
        return Paste();
    case AnnMenuDelete:
        if (Selected().empty())
            return ErrBadParameter;
        DeleteSelection();
        return Ok;
    case AnnMenuSelectAll:
        KitAnnSetSelected(container, 1, AnnSelectAllObjects);
        Repaint();
        Notify(AnnEventSelection);
        return Ok;
    case AnnMenuProperties:
        return EditProperties(false);
    case AnnMenuHighlightProperties:
        return EditProperties(true);
    case AnnMenuHighlightColor:
        return EditHighlightColor();
    default:
        return ErrBadParameter;
    }
}

// ---- Marks ----

void KitAnnEditor::PaintMarks(QPainter& p) const
{
    if (!active || !container)
        return;
    p.save();
    if (m_drawing) {
        p.save();
        p.setTransform(kitann::ImageToPainter(*container), true);
        p.setRenderHint(QPainter::Antialiasing);
        kitann::PaintObject(p, *m_drawing, *container);
        p.restore();
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    // A hidden layer shows no handles either.
    const std::vector<KitAnnObject*> sel = container->visible ? Selected() : std::vector<KitAnnObject*>();
    for (const KitAnnObject* o : sel) {
        if (!o->visible || o->editing)
            continue;
        const QRectF r = ClientRect(*o).adjusted(-1, -1, 0, 0);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(r);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(r);
        if (sel.size() != 1)
            continue;
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        for (const QPointF& h : HandlesOf(*o))
            p.drawRect(QRectF(std::floor(h.x()) - kHandleHalf, std::floor(h.y()) - kHandleHalf, 2 * kHandleHalf,
                              2 * kHandleHalf));
    }
    if (m_drag == Drag::Band) {
        const QRectF band = kitann::Extent(QRectF(m_band));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(QRectF(ToClient(band.topLeft()), ToClient(band.bottomRight())).adjusted(0, 0, -1, -1));
    }
    p.restore();
}

// ---- The calls ----

namespace {
KitAnnEditor* editorOf(KitAnnObject* o) { return KitAnnEditor::Of(o); }
} // namespace

int KitAnnSetAutomationContainer(KitAnnObject* automation, KitAnnObject* container)
{
    KitAnnEditor* e = editorOf(automation);
    if (!e || (container && !container->IsContainer()))
        return ErrBadParameter;
    e->SetContainer(container);
    return Ok;
}

KitAnnObject* KitAnnGetAutomationContainer(const KitAnnObject* automation)
{
    const KitAnnEditor* e = KitAnnEditor::Of(automation);
    return e ? e->container : nullptr;
}

int KitAnnSetAutomationFlag(KitAnnObject* automation, int flag)
{
    KitAnnEditor* e = editorOf(automation);
    if (!e)
        return ErrBadParameter;
    e->automationFlag = flag;
    return Ok;
}

int KitAnnSetHost(KitAnnObject* automation, KitAnnHost host)
{
    KitAnnEditor* e = editorOf(automation);
    if (!e)
        return ErrBadParameter;
    e->Settle();
    e->host = std::move(host);
    return Ok;
}

int KitAnnSetActive(KitAnnObject* automation, int active)
{
    KitAnnEditor* e = editorOf(automation);
    if (!e)
        return ErrBadParameter;
    e->SetActive(active != 0);
    return Ok;
}

int KitAnnSetTool(KitAnnObject* automation, int tool)
{
    KitAnnEditor* e = editorOf(automation);
    if (!e || tool < AnnToolSelect || tool > AnnToolNote || tool == 9)
        return ErrBadParameter;
    e->SetTool(tool);
    return Ok;
}

int KitAnnGetTool(const KitAnnObject* automation)
{
    const KitAnnEditor* e = KitAnnEditor::Of(automation);
    return e ? e->tool : ErrBadParameter;
}

int KitAnnSetToolProps(KitAnnObject* automation, int type, const KitAnnProps& props)
{
    KitAnnEditor* e = editorOf(automation);
    if (!e || !KitAnnIsObjectType(type))
        return ErrBadParameter;
    e->toolProps[type] = props;
    return Ok;
}

int KitAnnGetToolProps(const KitAnnObject* automation, int type, KitAnnProps* props)
{
    const KitAnnEditor* e = KitAnnEditor::Of(automation);
    if (!e || !KitAnnIsObjectType(type) || !props)
        return ErrBadParameter;
    const auto it = e->toolProps.find(type);
    *props = it != e->toolProps.end() ? it->second : KitAnnDefaultProps(type);
    return Ok;
}

int KitAnnSettle(KitAnnObject* automation)
{
    KitAnnEditor* e = editorOf(automation);
    if (!e)
        return ErrBadParameter;
    e->Settle();
    return Ok;
}

int KitAnnUndo(KitAnnObject* automation)
{
    KitAnnEditor* e = editorOf(automation);
    return e ? e->Undo() : ErrBadParameter;
}

int KitAnnCanUndo(const KitAnnObject* automation)
{
    const KitAnnEditor* e = KitAnnEditor::Of(automation);
    return e && e->undo ? 1 : 0;
}

int KitAnnSetMenuText(KitAnnObject* automation, int item, const QString& text)
{
    KitAnnEditor* e = editorOf(automation);
    if (!e || !e->menuTexts.contains(item))
        return ErrBadParameter;
    e->menuTexts[item] = text;
    return Ok;
}

QString KitAnnMenuText(const KitAnnObject* automation, int item)
{
    const KitAnnEditor* e = KitAnnEditor::Of(automation);
    return e ? e->menuTexts.value(item) : QString();
}

int KitAnnMouseDown(KitAnnObject* automation, const QPoint& image, const QPoint& client, int flags)
{
    KitAnnEditor* e = editorOf(automation);
    return e && e->MouseDown(image, client, flags) ? 1 : 0;
}

int KitAnnMouseMove(KitAnnObject* automation, const QPoint& image, const QPoint& client, int flags, bool buttonDown)
{
    KitAnnEditor* e = editorOf(automation);
    return e && e->MouseMove(image, client, flags, buttonDown) ? 1 : 0;
}

int KitAnnMouseUp(KitAnnObject* automation, const QPoint& image, const QPoint& client, int flags)
{
    KitAnnEditor* e = editorOf(automation);
    return e && e->MouseUp(image, client, flags) ? 1 : 0;
}

int KitAnnContextMenu(KitAnnObject* automation, const QPoint& image, const QPoint& client, const QPoint& global)
{
    KitAnnEditor* e = editorOf(automation);
    return e && e->ContextMenu(image, client, global) ? 1 : 0;
}

int KitAnnKeyDown(KitAnnObject* automation, int key, int modifiers)
{
    KitAnnEditor* e = editorOf(automation);
    return e && e->KeyDown(key, modifiers) ? 1 : 0;
}

int KitAnnPaintMarks(KitAnnObject* automation, QPainter* painter)
{
    KitAnnEditor* e = editorOf(automation);
    if (!e || !painter)
        return ErrBadParameter;
    e->PaintMarks(*painter);
    return Ok;
}

int KitAnnRunMenuItem(KitAnnObject* automation, int item)
{
    KitAnnEditor* e = editorOf(automation);
    return e ? e->RunMenuItem(item) : ErrBadParameter;
}

int KitAnnEndTextEdit(KitAnnObject* automation, const QString& text, bool cancel)
{
    KitAnnEditor* e = editorOf(automation);
    return e ? e->EndTextEdit(text, cancel) : ErrBadParameter;
}

KitAnnObject* KitAnnTextEditObject(const KitAnnObject* automation)
{
    const KitAnnEditor* e = KitAnnEditor::Of(automation);
    return e ? e->textObject : nullptr;
}

QRectF KitAnnClientRect(const KitAnnObject* automation, const KitAnnObject* object)
{
    const KitAnnEditor* e = KitAnnEditor::Of(automation);
    return e && object ? e->ClientRect(*object) : QRectF();
}

namespace {

// The editing object sets its container's resolution.
int setDpi(KitAnnObject* o, int dpi, int KitAnnObject::*axis)
{
    KitAnnObject* c = KitAnnEditor::Of(o) ? KitAnnEditor::Of(o)->container : o;
    if (!c || !c->IsContainer() || dpi < 1 || dpi > 10000)
        return ErrBadParameter;
    c->*axis = dpi;
    return Ok;
}

} // namespace

int KitAnnSetDpiX(KitAnnObject* o, int dpi) { return setDpi(o, dpi, &KitAnnObject::dpiX); }
int KitAnnSetDpiY(KitAnnObject* o, int dpi) { return setDpi(o, dpi, &KitAnnObject::dpiY); }
