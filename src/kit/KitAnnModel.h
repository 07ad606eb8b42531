#pragma once
// The annotation objects behind the handles of KitAnn.h; shared by the annotation files of
// the kit only.
#include "KitAnn.h"

#include <QPointF>
#include <QRectF>
#include <memory>
#include <vector>

class QFont;
class QPainter;
class QTransform;

class KitAnnObject {
public:
    explicit KitAnnObject(int objectType) : type(objectType), props(KitAnnDefaultProps(objectType)) {}
    virtual ~KitAnnObject() = default;
    KitAnnObject(const KitAnnObject&) = delete;
    KitAnnObject& operator=(const KitAnnObject&) = delete;

    bool IsContainer() const { return type == kit::AnnContainer; }
    // The box around the points, for the point types.
    void FitRectToPoints();

    int type;
    QRectF rect; // normalised
    KitAnnProps props;
    std::vector<QPointF> points;
    bool visible = true;
    bool selected = false;
    // Hidden while its text is edited in the window.
    bool editing = false;
    KitAnnObject* parent = nullptr;

    // Containers only.
    std::vector<KitAnnPtr> children;
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    int dpiX = 96, dpiY = 96;
    int flag = 0;
};

namespace kitann {

// A new object of a type with its defaults.
KitAnnPtr Make(int type);
// A deep copy without parent (containers with their objects).
KitAnnPtr Clone(const KitAnnObject& object);
// The container's state (transform, resolution, bounds, flag) without its objects.
void CopyContainerState(KitAnnObject& to, const KitAnnObject& from);

// ---- Painting (KitAnnPaint.cpp) ----

// The painter maps image pixel centres; `container` gives the resolution.
void PaintObject(QPainter& painter, const KitAnnObject& object, const KitAnnObject& container);
// The painter transform of a container at its display transform.
QTransform ImageToPainter(const KitAnnObject& container);
// The font of a text object in image pixels times `scale`.
QFont TextFont(const KitAnnObject& object, const KitAnnObject& container, double scale);
// The part of the image an object may paint, pens and arrow heads included, in image
// pixel-centre coordinates.
QRectF PaintedBounds(const KitAnnObject& object);
// The pixels a rectangle covers: a half pixel beyond the centres of its edges.
QRectF Extent(const QRectF& rect);
// The area a text's characters go into.
QRectF TextArea(const KitAnnObject& object);

// ---- Geometry (KitAnnGeometry.cpp), one object, kept on whole pixels ----

void MoveObject(KitAnnObject& object, double dx, double dy);
void ScaleObject(KitAnnObject& object, double fx, double fy, const QPointF& origin);
void RotateObject(KitAnnObject& object, double degrees, const QPointF& centre, const QPointF& move);
void MirrorObject(KitAnnObject& object, bool topBottom, const QPointF& centre);
QPointF Snap(const QPointF& p);

// ---- Files (KitAnnFile.cpp) ----

QByteArray Serialize(const std::vector<const KitAnnObject*>& objects);
// The objects of a file; kit::Ok, ErrFileFormat or ErrSubType.
int Parse(const QByteArray& bytes, std::vector<KitAnnPtr>* objects);

} // namespace kitann
