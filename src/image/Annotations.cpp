/*
 * Keeps the annotation layer of one image document: a kit container holds the objects and a kit
 * automation object edits them. Install hooks the class into documents and views, and Create must
 * run before the layer can be edited. Load, CopyFrom and RestoreUndo replace the container, each
 * detaching the editing object first and joining it to the new one through Bind. Edits by hand
 * arrive in OnAutomationEvent, while AddNote, AddObject and Paste end in MarkEdited; both set
 * m_modified, which a successful Save clears. Some methods report errors themselves, others return
 * the bare kit code.
 */
#include "Annotations.h"

#include "AnnotationMode.h"
#include "ImageDoc.h"
#include "ImageView.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/Recorder.h"
#include "core/SafeFile.h"
#include "core/StringTable.h"
#include "framework/FrameworkHost.h"
#include "kit/KitAnn.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kTextHighlightProperties = 2015;
constexpr int kTextHighlightColor = 2016;
constexpr int kModeAnnotation = 7;

// Zero means not fixed: screenDpi then asks the screen. SetResolution sets both for every layer,
// but a container takes them over only at its next Bind.
int g_dpiX = 0, g_dpiY = 0;

int screenDpi(bool x)
{
    if (const int fixed = x ? g_dpiX : g_dpiY)
        return fixed;
    const QScreen* s = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    // 96 stands in where there is no application or screen. Rounding comes before the lower bound,
    // so 95.6 gives 96 and 0.3 gives 1.
    const double dpi = s ? (x ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY()) : 96.0;
    return std::max(1, int(std::lround(dpi)));
}

// The pixels an object covers, truncated as the recorder and the geometry read them.
QRect coveredPixels(KitAnnObject* o)
{
    QRectF r;
    KitAnnGetRect(o, &r);
    // Both corners belong to the QRect: edges at 10.9 and 20.2 become 10 and 20, a width of 11
    // pixels.
    return QRect(QPoint(int(r.left()), int(r.top())), QPoint(int(r.right()), int(r.bottom())));
}

} // namespace

CAnnotations::CAnnotations(CImageDoc& doc) : m_doc(doc) {}

CAnnotations::~CAnnotations() = default;

void CAnnotations::Install()
{
    CImageDoc::SetAnnotationFactory([](CImageDoc& doc) { return std::make_unique<CAnnotations>(doc); });
    CImageView::Hooks().paintAnnotations = [](CImageView& view, QPainter& painter, const QRect& clip) {
        if (CImageDoc* d = view.GetDocument())
            if (CAnnotations* a = Of(*d))
                a->Draw(view, painter, clip);
    };
    CImageView::Hooks().burnAnnotations = [](CImageDoc& doc, CTeskBitmap& composite) {
        CAnnotations* a = Of(doc);
        // A hidden or empty layer is left out of the composite and counts as success.
        // BurnIntoBitmap returns the bare kit code, so the report is made here; its false argument
        // keeps the objects in the layer.
        if (!a || !a->IsVisible())
            return 0;
        return ReportKitError(a->BurnIntoBitmap(composite, false));
    };
    CImageView::SetModeFactory(kModeAnnotation, [](CImageView& view) { return std::make_unique<CAnnotationMode>(view); });
}

CAnnotations* CAnnotations::Of(const CImageDoc& doc) { return dynamic_cast<CAnnotations*>(doc.Annotations()); }

QString CAnnotations::GetFileName(const QString& imagePath) { return GetPathWithoutExtension(imagePath) + ".ann"; }

void CAnnotations::SetResolution(int dpiX, int dpiY)
{
    g_dpiX = dpiX;
    g_dpiY = dpiY;
}

int CAnnotations::Report(int kitCode) const { return ReportKitError(kitCode); }

// ---- Life ----

int CAnnotations::Create(const QString& imagePath)
{
    // Clearing first also means that Load finds no editing object and skips Bind, which then runs
    // once below, when both objects exist and the host is set.
    Destroy();
    int result = 0;
    if (!imagePath.isEmpty()) {
        result = Load(imagePath);
        // A missing side file is the usual case for an image without annotations, so it is no
        // error. Another failure is kept and returned at the end, though the layer can be drawn on
        // by then.
        if (result == kMsgNoActionTaken)
            result = 0;
    }
    // A side file that could not be read still leaves an empty layer to draw on; the
    // document keeps the file from being replaced without asking.
    if (!m_container)
        m_container = KitAnnCreateContainer(m_doc.GetWidth(), m_doc.GetHeight());
    m_automation = KitAnnCreateObject(kit::AnnAutomation);
    if (!m_container || !m_automation) {
        Destroy();
        return ReportError(kMsgNoMemory);
    }
    KitAnnSetContainerFlag(m_container.get(), 0);
    KitAnnHost host;
    host.notify = [this](int code) { OnAutomationEvent(code); };
    KitAnnSetHost(m_automation.get(), std::move(host));
    KitAnnSetAutomationFlag(m_automation.get(), 1);
    KitAnnSetMenuText(m_automation.get(), kit::AnnMenuHighlightProperties, StringTable::Get(kTextHighlightProperties));
    KitAnnSetMenuText(m_automation.get(), kit::AnnMenuHighlightColor, StringTable::Get(kTextHighlightColor));
    Bind();
    // The new editing object has no window yet; forgetting the old one makes the next BindWindow
    // attach it, even to the same viewport.
    m_boundWindow = nullptr;
    m_modified = false;
    return result;
}

void CAnnotations::Bind()
{
    // Needs both objects, with the old container already detached and the new one moved in. The
    // resolution and the bounds are set anew because the container may come from a file or from a
    // copy taken at another image size.
    KitAnnSetAutomationContainer(m_automation.get(), m_container.get());
    KitAnnSetDpiX(m_container.get(), screenDpi(true));
    KitAnnSetDpiY(m_container.get(), screenDpi(false));
    KitAnnSetRect(m_container.get(), QRectF(0, 0, m_doc.GetWidth(), m_doc.GetHeight()));
    // The editing object's own undo belonged to the container that went.
    m_changed = false;
    // A restored container keeps the selection it had.
    ApplyMode();
}

void CAnnotations::ApplyMode()
{
    KitAnnSetActive(m_automation.get(), CurrentMouseMode() == kModeAnnotation);
    const CFrameworkHost* host = FrameworkHost();
    KitAnnSetTool(m_automation.get(), host ? host->GetAnnotationTool() : Opt(IntOpt::AnnotationTool));
}

void CAnnotations::Destroy()
{
    // The editing object lets go of the container before either is freed, so it is not left
    // pointing at a dead one. m_modified and m_boundWindow are not touched here; Create resets
    // them.
    if (m_automation) {
        KitAnnSetActive(m_automation.get(), 0);
        KitAnnSetAutomationContainer(m_automation.get(), nullptr);
    }
    m_automation.reset();
    m_container.reset();
    m_undo.reset();
    m_changed = false;
}

int CAnnotations::Load(const QString& imagePath)
{
    const QString name = GetFileName(imagePath);
    QByteArray bytes;
    switch (SafeFile::Read(name, &bytes)) {
    case SafeFile::Status::Ok: break;
    case SafeFile::Status::Missing: return kMsgNoActionTaken;
    case SafeFile::Status::TooLong: return ReportKitError(kit::ErrFileName, name);
    case SafeFile::Status::NotAFile: return ReportKitError(kit::ErrFileAccess, name);
    default: return ReportKitError(kit::ErrFileRead, name);
    }
    // The file is read into a container of its own, and the present one is replaced only after
    // everything has succeeded; a file that fails leaves the layer as it was.
    KitAnnPtr loaded = KitAnnCreateContainer(m_doc.GetWidth(), m_doc.GetHeight());
    if (!loaded)
        return ReportError(kMsgNoMemory);
    if (const int rc = KitAnnLoadFile(loaded.get(), bytes); rc != kit::Ok)
        return rc == kit::ErrSubType ? ReportErrorWithText(kMsgAnnotationFileNewer, name) : ReportKitError(rc, name);
    if (m_automation)
        KitAnnSetAutomationContainer(m_automation.get(), nullptr);
    m_container = std::move(loaded);
    if (m_automation)
        Bind();
    m_modified = false;
    return 0;
}

int CAnnotations::Save(const QString& imagePath)
{
    const QString name = GetFileName(imagePath);
    // An empty layer has no side file. One left from earlier is removed, else the next Load would
    // bring the deleted objects back.
    if (!HasObjects()) {
        if (FileExists(name))
            if (const int r = RemoveFile(name))
                return r;
        m_modified = false;
        return 0;
    }
    QByteArray bytes;
    // The bytes are made in memory first, so a kit error leaves the file on disk untouched.
    // m_modified is cleared only on success, so after a failure the layer still counts as unsaved.
    if (const int rc = KitAnnSaveFile(m_container.get(), &bytes); rc != kit::Ok)
        return ReportKitError(rc, name);
    switch (SafeFile::Write(name, bytes)) {
    case SafeFile::Status::Ok: break;
    case SafeFile::Status::TooLong: return ReportKitError(kit::ErrFileName, name);
    case SafeFile::Status::NotAFile: return ReportKitError(kit::ErrFileAccess, name);
    default: return ReportKitError(kit::ErrFileWrite, name);
    }
    m_modified = false;
    return 0;
}

int CAnnotations::CopyFrom(const CDocAnnotations& other)
{
    const auto* from = dynamic_cast<const CAnnotations*>(&other);
    if (!from || !from->m_container)
        return 0;
    KitAnnPtr copy = KitAnnCopyObject(from->m_container.get());
    if (!copy)
        return ReportKitError(kit::ErrNoMemory);
    if (m_automation)
        KitAnnSetAutomationContainer(m_automation.get(), nullptr);
    m_container = std::move(copy);
    KitAnnSetSelected(m_container.get(), 0, kit::AnnSelectAllObjects);
    if (m_automation)
        Bind();
    m_modified = from->m_modified;
    return 0;
}

// ---- Undo ----

int CAnnotations::SaveUndo(bool withAnnotations)
{
    // The old copy goes even when no new one is to be taken, so RestoreUndo cannot bring back a
    // state from before an earlier operation.
    m_undo.reset();
    if (!withAnnotations || !m_container)
        return 0;
    m_undo = KitAnnCopyObject(m_container.get());
    if (!m_undo)
        return ReportKitError(kit::ErrNoMemory);
    // The kit's undo would bring back objects from before this operation.
    m_changed = false;
    return 0;
}

void CAnnotations::RestoreUndo()
{
    if (!m_undo)
        return;
    if (m_automation)
        KitAnnSetAutomationContainer(m_automation.get(), nullptr);
    m_container = std::move(m_undo);
    if (m_automation)
        Bind();
}

int CAnnotations::Undo()
{
    // Takes back the last edit by the editing object's own undo, which is apart from the m_undo
    // copy. m_changed is cleared whether it works or not; only success marks the layer as
    // modified.
    const int rc = KitAnnUndo(m_automation.get());
    m_changed = false;
    if (rc != kit::Ok)
        return Report(rc);
    m_modified = true;
    m_doc.UpdateDocument(0);
    return 0;
}

// ---- Queries, visibility, painting ----

int CAnnotations::GetObjectCount() const
{
    if (!m_container)
        return 0;
    int count = 0;
    KitAnnEnumerate(m_container.get(), [&count](KitAnnObject*, int type) {
        if (type != kit::AnnContainer)
            ++count;
        return kit::Ok;
    });
    return count;
}

bool CAnnotations::HasSelection() const
{
    bool any = false;
    if (m_container)
        KitAnnEnumerate(m_container.get(), [&any](KitAnnObject* o, int type) {
            any = any || (type != kit::AnnContainer && KitAnnGetSelected(o) == 1);
            return kit::Ok;
        });
    return any;
}

bool CAnnotations::IsVisible() const { return HasObjects() && KitAnnGetVisible(m_container.get()) == 1; }

void CAnnotations::Show()
{
    if (m_container)
        KitAnnSetVisible(m_container.get(), 1);
}

void CAnnotations::Hide()
{
    if (m_container)
        KitAnnSetVisible(m_container.get(), 0);
}

void CAnnotations::BindWindow(CImageView& view)
{
    QWidget* viewport = view.Viewport();
    if (!m_automation || m_boundWindow == viewport)
        return;
    KitAnnSetWindow(m_automation.get(), viewport);
    m_boundWindow = viewport;
}

void CAnnotations::UpdateTransform(CImageView& view)
{
    if (!m_container)
        return;
    BindWindow(view);
    // GetZoom counts in ZoomUnit, so twice the unit gives z = 2.0; the cast keeps the fraction in
    // the division. A scroll position of (30, 10) gives offsets of -30 and -10.
    const double z = view.GetZoom() / double(imagedoc::ZoomUnit);
    const QPoint s = view.ScrollPosition();
    KitAnnSetTransform(m_container.get(), z, z, -s.x(), -s.y());
}

void CAnnotations::Draw(CImageView& view, QPainter& painter, const QRect& clip)
{
    UpdateTransform(view);
    if (IsVisible())
        KitAnnDraw(&painter, clip, m_container.get());
}

void CAnnotations::SetBounds(int width, int height)
{
    if (m_container)
        KitAnnSetRect(m_container.get(), QRectF(0, 0, width, height));
}

void CAnnotations::SetDisplayZoom(int)
{
    // A text being typed ends: its editor was laid out for the old zoom.
    if (m_automation)
        KitAnnSettle(m_automation.get());
}

void CAnnotations::UpdateToolMode()
{
    if (!m_automation || !m_container)
        return;
    if (CurrentMouseMode() != kModeAnnotation && HasSelection()) {
        KitAnnSetSelected(m_container.get(), 0, kit::AnnSelectAllObjects);
        emit m_doc.documentUpdated(0);
    }
    ApplyMode();
}

int CAnnotations::OnAutomationEvent(int code)
{
    switch (code) {
    case kit::AnnEventCreated:
    case kit::AnnEventDeleted:
    case kit::AnnEventChanged:
    case kit::AnnEventProperties:
    case kit::AnnEventText:
        m_modified = true;
        Show();
        m_doc.UpdateDocument(imagedoc::UpdateDropUndo);
        // Set after UpdateDocument, so that nothing done in that call can leave it cleared.
        m_changed = true;
        break;
    default:
        break;
    }
    return 0;
}

void CAnnotations::MarkEdited(bool show)
{
    m_modified = true;
    if (show)
        Show();
    m_doc.UpdateDocument(0);
}

// ---- Objects ----

int CAnnotations::AddNote(int type, const QRect& rect, const QString& text)
{
    if (!m_container)
        return ReportError(kMsgNoMemory);
    KitAnnPtr made = KitAnnCreateObject(type);
    // The plain pointer is kept because the insertion gives ownership to the container, while the
    // steps below still have to reach the object.
    KitAnnObject* o = made.get();
    if (!o || !KitAnnIsObjectType(type))
        return ReportKitError(kit::ErrBadParameter);
    int rc = KitAnnInsert(m_container.get(), std::move(made), kit::AnnInsertObject);
    if (rc == kit::Ok)
        rc = KitAnnSetVisible(o, 1);
    // Built from the corner pixels, so QRect(10, 10, 5, 5) spans 10 to 14, and coveredPixels gives
    // the same 5 pixels back.
    if (rc == kit::Ok)
        rc = KitAnnSetRect(o, QRectF(QPointF(rect.left(), rect.top()), QPointF(rect.right(), rect.bottom())));
    if (rc == kit::Ok)
        rc = KitAnnSetText(o, text);
    if (rc != kit::Ok) {
        KitAnnDestroy(o, kit::AnnDestroyObject);
        return Report(rc);
    }
    MarkEdited(false);
    return 0;
}

int CAnnotations::AddObject(const AnnotationValues& v)
{
    if (!m_container)
        return ReportError(kMsgNoMemory);
    // Only objects: not the container, not the editing object, no unknown type.
    if (!KitAnnIsObjectType(v.type))
        return ReportKitError(kit::ErrBadParameter);
    KitAnnPtr made = KitAnnCreateObject(v.type);
    KitAnnObject* o = made.get();
    int rc = KitAnnInsert(m_container.get(), std::move(made), kit::AnnInsertObject);
    // Keeps the first error. The argument is worked out before the call, so later setters run even
    // after a failure, and what they return is then dropped.
    const auto then = [&rc](int next) {
        if (rc == kit::Ok)
            rc = next;
    };
    then(KitAnnSetVisible(o, 1));
    then(KitAnnSetRect(o, QRectF(QPointF(v.rect.left(), v.rect.top()), QPointF(v.rect.right(), v.rect.bottom()))));
    KitAnnProps p;
    p.common1 = v.common1;
    p.common2 = v.common2;
    p.text = v.text;
    p.text2 = v.text2;
    p.textReal = v.textValue;
    p.textInt1 = v.textInt[0];
    p.textInt2 = v.textInt[1];
    p.textInt3 = v.textInt[2];
    p.textInt4 = v.textInt[3];
    p.shape1 = v.shape[0];
    p.shape2 = v.shape[1];
    p.shape3 = v.shape[2];
    p.shapeReal = v.shapeValue;
    then(KitAnnSetProps(o, p));
    // Points belong to the point types; other types have none to take.
    if (!v.points.empty() && KitAnnIsPointType(v.type)) {
        // A line takes a start and an end; with one point only the start is set, and points after
        // the second are ignored. Other point types take the whole list.
        if (v.type == kit::AnnLine) {
            then(KitAnnSetPointAt(o, kit::AnnPointStart, QPointF(v.points[0])));
            if (v.points.size() > 1)
                then(KitAnnSetPointAt(o, kit::AnnPointEnd, QPointF(v.points[1])));
        } else {
            std::vector<QPointF> pts(v.points.begin(), v.points.end());
            then(KitAnnSetPoints(o, pts));
        }
    }
    if (rc != kit::Ok) {
        if (o)
            KitAnnDestroy(o, kit::AnnDestroyObject);
        return Report(rc);
    }
    MarkEdited(false);
    return 0;
}

int CAnnotations::DeleteAll()
{
    if (!m_container)
        return 0;
    return Report(KitAnnDestroy(m_container.get(), kit::AnnDestroyAll));
}

int CAnnotations::DeleteSelected()
{
    // Gives back the bare kit code, where DeleteAll reports it; having no container is an error
    // here and a success there.
    return m_container ? KitAnnDestroy(m_container.get(), kit::AnnDestroySelected) : kit::ErrBadParameter;
}

int CAnnotations::SelectAll()
{
    const int rc = m_container ? KitAnnSetSelected(m_container.get(), 1, kit::AnnSelectAllObjects) : kit::ErrBadParameter;
    emit m_doc.documentUpdated(0);
    return rc;
}

int CAnnotations::UnselectAll()
{
    const int rc = m_container ? KitAnnSetSelected(m_container.get(), 0, kit::AnnSelectAllObjects) : kit::ErrBadParameter;
    emit m_doc.documentUpdated(0);
    return rc;
}

int CAnnotations::CutSelected() { return m_container ? KitAnnCutToClipboard(m_container.get()) : kit::ErrBadParameter; }

int CAnnotations::CopySelected() { return m_container ? KitAnnCopyToClipboard(m_container.get()) : kit::ErrBadParameter; }

int CAnnotations::Paste()
{
    if (!KitAnnClipboardReady() || !m_container)
        return ReportError(kMsgBadClipboardData);
    KitAnnPtr pasted;
    if (const int rc = KitAnnPasteFromClipboard(&pasted); rc != kit::Ok)
        return rc == kit::ErrFileFormat ? ReportError(kMsgBadClipboardData) : Report(rc);
    KitAnnPlaceInside(m_container.get(), pasted.get());
    // What arrives is selected where the user can see a selection.
    KitAnnSetSelected(m_container.get(), 0, kit::AnnSelectAllObjects);
    KitAnnSetSelected(pasted.get(), CurrentMouseMode() == kModeAnnotation ? 1 : 0, kit::AnnSelectAllObjects);
    if (const int rc = KitAnnInsert(m_container.get(), std::move(pasted), kit::AnnInsertContents); rc != kit::Ok)
        return Report(rc);
    MarkEdited(true);
    return 0;
}

int CAnnotations::BurnIntoBitmap(CTeskBitmap& bitmap, bool deleteAfter)
{
    if (!m_container)
        return kit::Ok;
    const int rc = KitAnnRealize(bitmap.Record(), m_container.get());
    if (rc == kit::Ok && deleteAfter)
        DeleteAll();
    return rc;
}

// ---- Geometry ----

int CAnnotations::Rotate(double degrees, int oldWidth, int oldHeight, int newWidth, int newHeight)
{
    if (!HasObjects())
        return 0;
    // The bitmap turns by whole hundredths of a degree about its centre, and its new
    // canvas centres the old one.
    const double turn = std::trunc(degrees * 100) / 100;
    // Pixel centres count: 100 columns run from 0 to 99 and have their centre at 49.5. A 100 x 50
    // image turned to 50 x 100 has its centre at (49.5, 24.5) and a move of (-25, 25), which puts
    // it at (24.5, 49.5), the centre of the new canvas. The angle is cut toward zero, 12.345 to
    // 12.34.
    const QPointF centre((oldWidth - 1) / 2.0, (oldHeight - 1) / 2.0);
    const QPointF move((newWidth - oldWidth) / 2.0, (newHeight - oldHeight) / 2.0);
    return Report(KitAnnRotate(m_container.get(), turn, centre, move));
}

int CAnnotations::Scale(double xFactor, double yFactor)
{
    if (!HasObjects())
        return 0;
    return Report(KitAnnResize(m_container.get(), xFactor, yFactor, QPointF(0, 0)));
}

int CAnnotations::Mirror(bool topBottom, int width, int height)
{
    if (!HasObjects())
        return 0;
    // With a width of 100 the axis lies at 49.5, so column 0 lands on 99 and 99 on 0.
    const QPointF centre((width - 1) / 2.0, (height - 1) / 2.0);
    return Report(topBottom ? KitAnnFlip(m_container.get(), centre) : KitAnnReverse(m_container.get(), centre));
}

int CAnnotations::DeleteOutside(const QRect* rect)
{
    if (!HasObjects())
        return kit::Ok;
    const QRect keep = rect ? *rect : QRect(0, 0, m_doc.GetWidth(), m_doc.GetHeight());
    std::vector<KitAnnObject*> outside;
    const int rc = KitAnnEnumerate(m_container.get(), [&](KitAnnObject* o, int type) {
        // An object stays if it shares even one pixel with the area: with columns 0 to 99 kept,
        // one starting at 99 stays and one at 100 goes. They are only collected here, because
        // destroying them would change the container during the walk.
        if (type != kit::AnnContainer && !coveredPixels(o).intersects(keep))
            outside.push_back(o);
        return kit::Ok;
    });
    for (KitAnnObject* o : outside)
        KitAnnDestroy(o, kit::AnnDestroyObject);
    return rc;
}

int CAnnotations::Crop(const QRect& rect)
{
    if (!HasObjects())
        return kit::Ok;
    const int rc = DeleteOutside(&rect);
    // Moves what is left to the new origin: after a crop at (40, 30) an object at (50, 50) stands
    // at (10, 20). The bare kit code is returned; CropLayer does the same with a report.
    return rc == kit::Ok ? KitAnnMove(m_container.get(), -rect.left(), -rect.top()) : rc;
}

int CAnnotations::CropLayer(const QRect& rect) { return Report(Crop(rect)); }

int CAnnotations::Splice(const CDocAnnotations& other, int a, int b, int c, int d)
{
    const auto* top = dynamic_cast<const CAnnotations*>(&other);
    if (!m_container || (!HasObjects() && !(top && top->HasObjects())))
        return kit::Ok;
    // The copy comes first: an image spliced onto itself must not copy its moved layer.
    KitAnnPtr copy;
    if (top && top->m_container) {
        copy = KitAnnCopyObject(top->m_container.get());
        if (!copy)
            return kit::ErrNoMemory;
    }
    // On each axis at most one layer moves, so that no offset is negative. With a = 10 and c = 40
    // this layer stays and the copy moves by 30; with the two swapped this layer moves by 30.
    int rc = KitAnnMove(m_container.get(), std::max(0, a - c), std::max(0, b - d));
    if (rc != kit::Ok || !copy)
        return rc;
    rc = KitAnnMove(copy.get(), std::max(0, c - a), std::max(0, d - b));
    if (rc != kit::Ok)
        return rc;
    return KitAnnInsert(m_container.get(), std::move(copy), kit::AnnInsertContents);
}

// ---- Recording ----

int CAnnotations::RecordMacro(const QString& name)
{
    if (!m_modified || !m_container)
        return 0;
    // The recording starts by deleting all annotations, so a replay ends with the objects recorded
    // after it and not with doubles.
    if (const int r = RecordDeleteAllAnnotations(name))
        return r;
    KitAnnEnumerate(m_container.get(), [&name](KitAnnObject* o, int type) {
        if (type == kit::AnnContainer)
            return kit::Ok;
        KitAnnProps p;
        KitAnnGetProps(o, &p);
        const QRect r = coveredPixels(o);
        // Text types have their own record call with both texts and their numbers; textReal loses
        // its fraction here, 12.75 becoming 12.
        if (KitAnnIsTextType(type)) {
            RecordAddTextAnnotation(name, type, r.left(), r.top(), r.right(), r.bottom(), p.text, p.text2,
                                    int(p.textReal), p.textInt1, p.textInt2, p.textInt3, p.textInt4, p.common1,
                                    p.common2);
            return kit::Ok;
        }
        std::vector<QPointF> points;
        if (KitAnnIsPointType(type))
            KitAnnGetPoints(o, &points);
        // Points are cut toward zero like the rectangle, so the two agree. A type without points
        // keeps the list empty and records a count of 0.
        std::vector<QPoint> whole;
        whole.reserve(points.size());
        for (const QPointF& q : points)
            whole.emplace_back(int(q.x()), int(q.y()));
        const std::array<int, 11> values = {type, r.left(), r.top(), r.right(), r.bottom(), p.common1, p.common2,
                                            p.shape1, p.shape2, p.shape3, int(p.shapeReal)};
        RecordAddAnnotation(name, values, int(whole.size()), whole);
        return kit::Ok;
    });
    return 0;
}
