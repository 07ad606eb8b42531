#pragma once
// What the image document asks of its annotation layer. The layer itself is built apart
// and handed in through CImageDoc::SetAnnotationFactory; without one, an image simply has
// no annotations and its ".ann" side file is left alone.
#include <QRect>
#include <QString>

class CTeskBitmap;

class CDocAnnotations {
public:
    virtual ~CDocAnnotations() = default;

    // An empty container (empty path), or the one read from the image's ".ann" side file
    // when there is one. 0 or a message id (reported).
    virtual int Create(const QString& imagePath) = 0;
    // Writes the side file, or deletes a stale one; 0 or a message id.
    virtual int Save(const QString& imagePath) = 0;
    virtual void Destroy() = 0;
    // Copies every annotation of another image's layer; 0 or a message id.
    virtual int CopyFrom(const CDocAnnotations& other) = 0;

    virtual bool IsModified() const = 0;
    virtual void SetModified(bool modified) = 0;
    // How many annotation objects the layer holds.
    virtual int ObjectCount() const = 0;
    // Writes the annotations into the script being recorded.
    virtual void RecordInto(const QString& automationName) = 0;

    // The undo copy: dropped, then taken only when asked. 0 or a message id.
    virtual int SaveUndo(bool withAnnotations) = 0;
    virtual void RestoreUndo() = 0;
    // Interactive edits since the last undo point, undone by the layer's own undo.
    virtual bool Changed() const = 0;
    virtual int UndoEdit() = 0;

    virtual void SetBounds(int width, int height) = 0;
    // Each returns 0 or a message id.
    virtual int Rotate(double degrees, int oldWidth, int oldHeight, int newWidth, int newHeight) = 0;
    virtual int Scale(double xFactor, double yFactor) = 0;
    // topBottom: mirrored top to bottom about the image centre, else left to right.
    virtual int Mirror(bool topBottom, int width, int height) = 0;
    // Keeps what lies in `rect` (image pixels) and moves it to the origin.
    virtual int CropLayer(const QRect& /*rect*/) { return 0; }
    // After a splice of `top` onto this image at the points (a, b) of the top and (c, d)
    // of this one: this layer moves to its canvas offset and takes a copy of the top's
    // layer at the top's offset. The kit code.
    virtual int Splice(const CDocAnnotations& /*top*/, int /*a*/, int /*b*/, int /*c*/, int /*d*/) { return 1; }
    // The view's zoom changed (1/256 units).
    virtual void SetDisplayZoom(int zoom) = 0;

    // Whether the layer holds any annotation.
    virtual bool HasObjects() const { return false; }
    // Burns every annotation into the image, then with `deleteAfter` empties the layer;
    // the kit code. A layer that cannot burn leaves image and annotations as they are.
    virtual int BurnIntoBitmap(CTeskBitmap& /*bitmap*/, bool /*deleteAfter*/) { return 1; }
};
