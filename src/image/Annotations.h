#pragma once
// The annotation layer of an image document: the kit's container of objects over the
// image (rectangle 0, 0, width, height) and the kit's editing object that draws and edits
// them with the mouse in mouse mode 7. It saves itself beside the image (".ann"), follows
// every geometry change of the image, takes part in the one-level undo, burns into the
// pixels and records itself as one statement per object.
#include "DocAnnotations.h"

#include "kit/KitAnn.h"

#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class CImageDoc;
class CImageView;
class CTeskBitmap;
class QPainter;
class QWidget;

// The twenty values of one object as the automation methods pass them.
struct AnnotationValues {
    int type = 0;
    QRect rect; // left, top, right, bottom as given (QRect's right and bottom)
    QString text, text2;
    int textValue = 0;
    int textInt[4] = {};
    int common1 = 0, common2 = 0;
    int shape[3] = {};
    int shapeValue = 0;
    std::vector<QPoint> points;
};

class CAnnotations : public CDocAnnotations {
public:
    explicit CAnnotations(CImageDoc& doc);
    ~CAnnotations() override;

    // Every image document gets a layer; the image views paint it, print it and hand it
    // the mouse in mode 7.
    static void Install();
    static CAnnotations* Of(const CImageDoc& doc);
    // The side file of an image: its path without the extension, then ".ann".
    static QString GetFileName(const QString& imagePath);
    // The resolution that turns font points into image pixels; 0 takes the screen's.
    static void SetResolution(int dpiX, int dpiY);

    // CDocAnnotations.
    int Create(const QString& imagePath) override;
    int Save(const QString& imagePath) override;
    void Destroy() override;
    int CopyFrom(const CDocAnnotations& other) override;
    bool IsModified() const override { return m_modified; }
    void SetModified(bool modified) override { m_modified = modified; }
    void RecordInto(const QString& automationName) override { RecordMacro(automationName); }
    int SaveUndo(bool withAnnotations) override;
    void RestoreUndo() override;
    bool Changed() const override { return m_changed; }
    int UndoEdit() override { return Undo(); }
    void SetBounds(int width, int height) override;
    int Rotate(double degrees, int oldWidth, int oldHeight, int newWidth, int newHeight) override;
    int Scale(double xFactor, double yFactor) override;
    int Mirror(bool topBottom, int width, int height) override;
    int CropLayer(const QRect& rect) override;
    void SetDisplayZoom(int zoom) override;

    // Loads the side file; kMsgNoActionTaken (not reported) when there is none.
    int Load(const QString& imagePath);
    int GetObjectCount() const;
    int ObjectCount() const override { return GetObjectCount(); }
    bool HasObjects() const override { return GetObjectCount() > 0; }
    bool HasSelection() const;
    // False without objects.
    bool IsVisible() const;
    void Show();
    void Hide();

    // The view paints the layer and hands it the mouse; both go through its transform.
    void Draw(CImageView& view, QPainter& painter, const QRect& clip);
    void UpdateTransform(CImageView& view);
    void UpdateToolMode();
    // An interactive edit (kit::AnnEvent...); 0.
    int OnAutomationEvent(int code);

    // Each returns 0 or the message id it reported.
    int AddNote(int type, const QRect& rect, const QString& text);
    int AddObject(const AnnotationValues& values);
    int DeleteAll();
    // Kit codes.
    int DeleteSelected();
    int SelectAll();
    int UnselectAll();
    int CutSelected();
    int CopySelected();
    // 0 or a message id (reported).
    int Paste();
    // Kit code.
    int BurnIntoBitmap(CTeskBitmap& bitmap, bool deleteAfter);
    int Undo();
    // Geometry followers: kit codes, 1 without objects.
    int Crop(const QRect& rect);
    int Splice(const CDocAnnotations& top, int a, int b, int c, int d) override;
    int DeleteOutside(const QRect* rect);
    // Writes "DeleteAllAnnotations" and one statement per object, when modified.
    int RecordMacro(const QString& automationName);
    // The layer changed without an interactive edit (a macro, a menu command): it shows,
    // and the image is modified and repainted.
    void MarkEdited(bool show);

    KitAnnObject* Container() const { return m_container.get(); }
    KitAnnObject* Automation() const { return m_automation.get(); }

private:
    void Bind();
    // Active in mode 7, with the application's tool.
    void ApplyMode();
    void BindWindow(CImageView& view);
    int Report(int kitCode) const;

    CImageDoc& m_doc;
    bool m_changed = false;
    KitAnnPtr m_undo;
    bool m_modified = false;
    KitAnnPtr m_container;
    KitAnnPtr m_automation;
    QPointer<QWidget> m_boundWindow;
};
