#pragma once
// What the image document asks of its first image view. The view implements it beside
// CView; a document without such a view (hidden, headless) skips these steps.
#include "core/GeneralUtilities.h"

#include <QPoint>

class CImageViewHooks {
public:
    virtual ~CImageViewHooks() = default;

    // The frame takes the size of the image at the current zoom.
    virtual void FitFrameToImage() = 0;
    // The frame shrinks onto the image; never while maximised.
    virtual void OnSnap() = 0;
    virtual void ClearSelection() = 0;
    // The cursor follows the application's mouse mode.
    virtual void UpdateCursor() = 0;
    // The image point under the mouse cursor, when the cursor lies in the client area.
    virtual bool ImagePointUnderCursor(QPoint* imagePoint) const = 0;
    // Scrolls the point to the centre and puts the cursor onto it.
    virtual void CenterOnImagePoint(const QPoint& imagePoint) = 0;
    // Prints on the program's printer without the print dialog, and records "Print"; 0 or the
    // reported message id.
    virtual int PrintFromAutomation() = 0;

    // The selection dragged on the image: image pixels, inclusive, as stored. A view
    // without one has none.
    virtual bool IsSelectionActive() const { return false; }
    virtual UtilRect GetSelectionRect() const { return {}; }
    virtual void SetSelectionRect(const UtilRect&) {}
};
