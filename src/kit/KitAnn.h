#pragma once
// The kit's annotations: containers of objects drawn over an image, their files and the
// clipboard, drawing and burning in, geometry, and the interactive editing object (type
// 16) that works in an image window. Calls return a code of KitStatus.h (1 is success)
// unless they say otherwise; a null or wrong handle gives kit::ErrBadParameter.
//
// Coordinates are image pixels with whole numbers on pixel centres: pixel (x, y) covers
// x - 0.5 .. x + 0.5. Every object has a rectangle (left, top, right, bottom, kept
// normalised); for the point types it is the bounding box of the points.
//
// The generic properties and what each type makes of them. This one table is shared by
// the file, the clipboard, the recorder and the automation methods:
//
//   property   point types (1, 5, 8, 10, 11)  shapes (2, 3, 4)        texts (9, 15)
//   common 1   line colour                     outline colour          border colour
//   common 2   line width, pixels (0: none)    outline width           border width
//   shape 1    fill colour (polygon)           fill colour (highlight: its colour)
//   shape 2    1: filled (polygon)             1: filled (not highlight)
//   shape 3    line style 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
//   shape real arrow head length (11; 0: from the width)
//   text       -                               -                       the text
//   text 2     -                               -                       font family
//   text real  -                               -                       margin, pixels
//   text int 1 -                               -                       size, points (0: 12)
//   text int 2 -                               -                       kit::AnnText... bits
//   text int 3 -                               -                       text colour
//   text int 4 -                               -                       background colour
//
// Colours are COLORREF (red in the low byte). Font sizes become pixels through the
// container's resolution (KitAnnSetDpiX/Y): size x dpi / 72.
#include "KitBitmap.h"
#include "KitStatus.h"

#include <QByteArray>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class KitAnnObject;
class QPainter;
class QWidget;

// Handles own what they point at; the kit frees it.
struct KitAnnDeleter {
    void operator()(KitAnnObject* object) const;
};
using KitAnnPtr = std::unique_ptr<KitAnnObject, KitAnnDeleter>;

namespace kit {

// Object types.
constexpr int AnnContainer = 0;
constexpr int AnnLine = 1;
constexpr int AnnRectangle = 2;
constexpr int AnnEllipse = 3;
constexpr int AnnHighlight = 4;
constexpr int AnnPolyline = 5;
constexpr int AnnPolygon = 8;
constexpr int AnnNote = 9;
constexpr int AnnFreehand = 10;
constexpr int AnnArrow = 11;
constexpr int AnnText = 15;
constexpr int AnnAutomation = 16;

// Editing tools (the option "AnnotationTool").
constexpr int AnnToolSelect = 0;
constexpr int AnnToolLine = 1;
constexpr int AnnToolRectangle = 2;
constexpr int AnnToolEllipse = 3;
constexpr int AnnToolPolyline = 4;
constexpr int AnnToolPolygon = 5;
constexpr int AnnToolArrow = 6;
constexpr int AnnToolFreehand = 7;
constexpr int AnnToolHighlight = 8;
constexpr int AnnToolText = 10;
constexpr int AnnToolNote = 11;

// KitAnnDestroy modes.
constexpr int AnnDestroyObject = 0;
constexpr int AnnDestroyAll = 4;
constexpr int AnnDestroySelected = 5;

// KitAnnSetSelected scope: every object of a container.
constexpr int AnnSelectAllObjects = 4;

// KitAnnInsert: the object itself (0) or the objects of a container (1), at the end.
constexpr int AnnInsertObject = 0;
constexpr int AnnInsertContents = 1;

// KitAnnSetPointAt codes of a line.
constexpr int AnnPointStart = 0;
constexpr int AnnPointEnd = 7;

// Text style bits (text int 2).
constexpr int AnnTextBold = 1;
constexpr int AnnTextItalic = 2;
constexpr int AnnTextUnderline = 4;
constexpr int AnnTextStrikeOut = 8;
constexpr int AnnTextOpaque = 16; // the background colour is painted

// Notifications of the editing object: an object was made, deleted, moved or resized,
// its properties or its text changed; the selection changed (7); a text edit began (9).
constexpr int AnnEventCreated = 5;
constexpr int AnnEventDeleted = 6;
constexpr int AnnEventSelection = 7;
constexpr int AnnEventChanged = 8;
constexpr int AnnEventEditing = 9;
constexpr int AnnEventProperties = 10;
constexpr int AnnEventText = 11;

// Items of the editing object's context menu whose texts a caller may replace.
constexpr int AnnMenuCut = 1;
constexpr int AnnMenuCopy = 2;
constexpr int AnnMenuPaste = 3;
constexpr int AnnMenuDelete = 4;
constexpr int AnnMenuSelectAll = 5;
constexpr int AnnMenuProperties = 6;
constexpr int AnnMenuHighlightProperties = 16;
constexpr int AnnMenuHighlightColor = 45;

// The clipboard format of annotation objects; other programs do not read it.
constexpr char AnnMimeType[] = "application/x-velmora-annotations";

// Coordinates lie within plus and minus this; setters refuse others, geometry stops there.
constexpr double AnnCoordinateLimit = 1e7;

// The version the file writer writes; the reader takes this one and the ones before it.
constexpr int AnnFileVersion = 1;

} // namespace kit

// Every property of an object but its type and points.
struct KitAnnProps {
    int common1 = 0, common2 = 0;
    int shape1 = 0, shape2 = 0, shape3 = 0;
    double shapeReal = 0;
    QString text, text2;
    double textReal = 0;
    int textInt1 = 0, textInt2 = 0, textInt3 = 0, textInt4 = 0;
    friend bool operator==(const KitAnnProps&, const KitAnnProps&) = default;
};

// Whether a type can be made as an object of a container (not 0 or 16).
bool KitAnnIsObjectType(int type);
// Types 9 and 15; types 1, 5, 8, 10 and 11.
bool KitAnnIsTextType(int type);
bool KitAnnIsPointType(int type);
// The properties a new object of a type starts with.
KitAnnProps KitAnnDefaultProps(int type);

// ---- Containers and objects ----

// A container of rectangle (0, 0, width, height), visible.
KitAnnPtr KitAnnCreateContainer(int width, int height);
// An object of a type 1 to 16 with its default properties; null for any other type.
KitAnnPtr KitAnnCreateObject(int type);
// Mode kit::AnnDestroyObject takes the object out of its container and frees it (a
// container without a parent is only emptied: its owner frees it); kit::AnnDestroyAll and
// kit::AnnDestroySelected free a container's objects, all or the selected ones.
int KitAnnDestroy(KitAnnObject* object, int mode);
// A deep copy of a container or an object, without parent.
KitAnnPtr KitAnnCopyObject(const KitAnnObject* object);
// kit::AnnInsertObject appends the object; kit::AnnInsertContents moves the objects of the
// given container to the end of this one.
int KitAnnInsert(KitAnnObject* container, KitAnnPtr object, int flags);
int KitAnnSetContainerFlag(KitAnnObject* container, int flag);
// The container first, then its objects in order. The visitor returns 1 to go on; any
// other value stops the visit and is returned.
int KitAnnEnumerate(KitAnnObject* container, const std::function<int(KitAnnObject* object, int type)>& visit);
int KitAnnGetType(const KitAnnObject* object);
int KitAnnGetRect(const KitAnnObject* object, QRectF* rect);
int KitAnnSetRect(KitAnnObject* object, const QRectF& rect);
int KitAnnGetVisible(const KitAnnObject* object);
int KitAnnSetVisible(KitAnnObject* object, int visible);
// The objects of a container, or one object; 1 selects. `scope` kit::AnnSelectAllObjects
// for a container, 0 for one object.
int KitAnnSetSelected(KitAnnObject* object, int selected, int scope);
int KitAnnGetSelected(const KitAnnObject* object);

// ---- Properties ----

int KitAnnSetCommonInt1(KitAnnObject* object, int value);
int KitAnnSetCommonInt2(KitAnnObject* object, int value);
int KitAnnSetShapeInt1(KitAnnObject* object, int value);
int KitAnnSetShapeInt2(KitAnnObject* object, int value);
int KitAnnSetShapeInt3(KitAnnObject* object, int value);
int KitAnnSetShapeReal(KitAnnObject* object, double value);
int KitAnnSetText(KitAnnObject* object, const QString& text);
int KitAnnSetTextString2(KitAnnObject* object, const QString& text);
int KitAnnSetTextReal(KitAnnObject* object, double value);
int KitAnnSetTextInt1(KitAnnObject* object, int value);
int KitAnnSetTextInt2(KitAnnObject* object, int value);
int KitAnnSetTextInt3(KitAnnObject* object, int value);
int KitAnnSetTextInt4(KitAnnObject* object, int value);
// All of them at once, and back.
int KitAnnSetProps(KitAnnObject* object, const KitAnnProps& props);
int KitAnnGetProps(const KitAnnObject* object, KitAnnProps* props);
// The point list of a point type; the rectangle becomes its bounding box.
int KitAnnSetPoints(KitAnnObject* object, const std::vector<QPointF>& points);
int KitAnnGetPoints(const KitAnnObject* object, std::vector<QPointF>* points);
// One end of a line (kit::AnnPointStart or kit::AnnPointEnd).
int KitAnnSetPointAt(KitAnnObject* object, int code, const QPointF& point);

// ---- Files and the clipboard ----

// The file of a container's objects (kit::AnnFileVersion). Only the bytes: the caller
// puts them on the disk.
int KitAnnSaveFile(const KitAnnObject* container, QByteArray* bytes);
// Replaces the objects of `container` by the file's; ErrFileFormat for a damaged or
// truncated file, ErrSubType for a later version. On failure the container is unchanged.
int KitAnnLoadFile(KitAnnObject* container, const QByteArray& bytes);
// The selected objects of a container (the cut ones leave it).
int KitAnnCopyToClipboard(KitAnnObject* container);
int KitAnnCutToClipboard(KitAnnObject* container);
// 1 when the clipboard holds annotation objects, else 0.
int KitAnnClipboardReady();
// A container of the objects on the clipboard; ErrFileFormat when it holds none.
int KitAnnPasteFromClipboard(KitAnnPtr* pasted);

// ---- Drawing ----

// The display transform: a painter point is (image + 0.5) x scale + offset, where scale is
// the zoom and offset minus the scroll position.
int KitAnnSetTransform(KitAnnObject* container, double scaleX, double scaleY, double offsetX, double offsetY);
// The resolution that turns font points into pixels.
int KitAnnSetDpiX(KitAnnObject* object, int dpi);
int KitAnnSetDpiY(KitAnnObject* object, int dpi);
// The visible objects of a visible container into `clip` (painter coordinates).
int KitAnnDraw(QPainter* painter, const QRect& clip, KitAnnObject* container);
// Burns the visible objects into the bitmap as they are drawn at scale 1: what changes
// takes the nearest colour the bitmap can hold (palette entry, deep-grey level).
int KitAnnRealize(KitBitmap* bitmap, KitAnnObject* container);

// ---- Geometry (an object or every object of a container) ----

// Results are kept on whole pixels.
int KitAnnMove(KitAnnObject* object, double dx, double dy);
// Scales by the factors about an origin given in pixel-corner coordinates (0, 0 is the
// image's top-left corner).
int KitAnnResize(KitAnnObject* object, double factorX, double factorY, const QPointF& origin);
// Clockwise by `degrees` about a centre in pixel-centre coordinates, then moved by `move`
// (rounded once, at the end). Point lists turn exactly; shapes become the box around
// their turned pixels; texts keep their size and move their centre, so they stay readable.
int KitAnnRotate(KitAnnObject* object, double degrees, const QPointF& centre, const QPointF& move = {});
// Top and bottom swap about the centre's y; left and right about its x.
int KitAnnFlip(KitAnnObject* object, const QPointF& centre);
int KitAnnReverse(KitAnnObject* object, const QPointF& centre);

// ---- The editing object ----

// What the editing object asks of the window it works in.
struct KitAnnHost {
    std::function<void()> repaint;
    std::function<void(int event)> notify;
    // Opens the text editor over the object (the editing object keeps it apart until
    // KitAnnEndTextEdit); `fresh` when it is not in the container yet.
    std::function<void(KitAnnObject* object, bool fresh)> editText;
    // Ends a text edit in progress (the window's editor hands its text back).
    std::function<void()> finishText;
    // Drops a text editor without handing its text back (the editing object is going).
    std::function<void()> closeText;
    // Opens the context menu at a global point.
    std::function<void(const QPoint& global)> contextMenu;
    // The properties dialog for objects of `type`: 1 on OK, kit::ErrDialogCancelled.
    std::function<int(KitAnnProps& props, int type)> editProps;
    // A colour dialog: 1 on OK, kit::ErrDialogCancelled.
    std::function<int(int* color)> chooseColor;
    // A Qt::CursorShape.
    std::function<void(int cursorShape)> setCursor;
};

// The groups of properties an object type uses (what the properties dialog shows).
namespace kit {
constexpr int AnnGroupLine = 1;      // common 1, common 2, shape 3
constexpr int AnnGroupFill = 2;      // shape 1, shape 2
constexpr int AnnGroupHighlight = 4; // shape 1
constexpr int AnnGroupArrow = 8;     // shape real
constexpr int AnnGroupText = 16;     // text 2, text real, text ints 1 to 4
} // namespace kit
int KitAnnPropGroups(int type);
// Copies the properties of `groups` from one set to another.
void KitAnnCopyPropGroups(KitAnnProps& to, const KitAnnProps& from, int groups);

// Objects of `pasted` that lie wholly outside the container's rectangle move so that their
// top-left corner lands on pixel (2, 2).
int KitAnnPlaceInside(const KitAnnObject* container, KitAnnObject* pasted);

// The mouse and key flags of the editor calls.
namespace kit {
constexpr int AnnMouseShift = 0x04;
constexpr int AnnMouseControl = 0x08;
constexpr int AnnMouseDouble = 0x100;
} // namespace kit

int KitAnnSetAutomationContainer(KitAnnObject* automation, KitAnnObject* container);
KitAnnObject* KitAnnGetAutomationContainer(const KitAnnObject* automation);
int KitAnnSetAutomationFlag(KitAnnObject* automation, int flag);
int KitAnnSetHost(KitAnnObject* automation, KitAnnHost host);
// Binds the editing object to a window: it repaints it, opens its text editor and context
// menu in it, sets its cursor (KitDlgAnn.cpp).
int KitAnnSetWindow(KitAnnObject* automation, QWidget* window);
// Inactive, it takes no input and shows no marks.
int KitAnnSetActive(KitAnnObject* automation, int active);
int KitAnnSetTool(KitAnnObject* automation, int tool);
int KitAnnGetTool(const KitAnnObject* automation);
// The properties new objects of a type get from this editing object.
int KitAnnSetToolProps(KitAnnObject* automation, int type, const KitAnnProps& props);
int KitAnnGetToolProps(const KitAnnObject* automation, int type, KitAnnProps* props);
// Ends what is under way: a text being typed keeps its text, a drag or a line being
// clicked is dropped.
int KitAnnSettle(KitAnnObject* automation);
// Restores the container as it was before the last interactive edit; ErrBadParameter
// when there is none.
int KitAnnUndo(KitAnnObject* automation);
int KitAnnCanUndo(const KitAnnObject* automation);
// The texts of the context menu, by item.
int KitAnnSetMenuText(KitAnnObject* automation, int item, const QString& text);
QString KitAnnMenuText(const KitAnnObject* automation, int item);

// Input in image pixels (the pixel under the mouse) with the client point for the
// handles; 1 when the event was used. `flags` kit::AnnMouse... bits.
int KitAnnMouseDown(KitAnnObject* automation, const QPoint& image, const QPoint& client, int flags);
int KitAnnMouseMove(KitAnnObject* automation, const QPoint& image, const QPoint& client, int flags, bool buttonDown);
int KitAnnMouseUp(KitAnnObject* automation, const QPoint& image, const QPoint& client, int flags);
// The right button: 1 when the context menu opened (over an object or the selection).
int KitAnnContextMenu(KitAnnObject* automation, const QPoint& image, const QPoint& client, const QPoint& global);
// A Qt::Key with Qt::KeyboardModifiers; 1 when used.
int KitAnnKeyDown(KitAnnObject* automation, int key, int modifiers);
// Handles, the selection frame, the rubber band and the object being drawn.
int KitAnnPaintMarks(KitAnnObject* automation, QPainter* painter);
// A context-menu item as if chosen.
int KitAnnRunMenuItem(KitAnnObject* automation, int item);
// A text edit ends: the text goes to the object (a fresh one enters the container when the
// text is not empty); `cancel` drops the edit.
int KitAnnEndTextEdit(KitAnnObject* automation, const QString& text, bool cancel);
// The object whose text is being edited, or null.
KitAnnObject* KitAnnTextEditObject(const KitAnnObject* automation);
// The object's rectangle on the window, through the container's transform.
QRectF KitAnnClientRect(const KitAnnObject* automation, const KitAnnObject* object);
// The font of a text object at the container's resolution, `scale` times its size.
int KitAnnTextFont(const KitAnnObject* object, const KitAnnObject* container, double scale, class QFont* font);
