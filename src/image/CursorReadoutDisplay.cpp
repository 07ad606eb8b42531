/*
 * Installs a handler on the image views' hooks that turns the image point under the cursor into
 * readout text and puts it in the main frame's status pane. The text is built apart from its
 * display, so it can be had without a main frame.
 */
#include "CursorReadoutDisplay.h"

#include "ImageDoc.h"
#include "ImageView.h"

#include "core/OptionTable.h"
#include "framework/MainFrame.h"

QString CursorReadoutText(CImageDoc& doc, const QPoint& image)
{
    const CCursorReadout readout = doc.ReadoutAt(image.x(), image.y());
    const CCalibration& cal = doc.Calibration();
    return readout.StatusText(cal.IsXYCalibrated(), cal.IsIntensityCalibrated(), Opt(IntOpt::DisplayUnCal) != 0,
                              &doc.ObjectMap());
}

void ShowCursorReadout(CImageDoc& doc, const QPoint& image)
{
    if (CMainFrame* frame = CImageDoc::MainFrame())
        frame->SetStatusPaneText(CursorReadoutText(doc, image));
}

void InstallCursorReadout()
{
    CImageView::Hooks().cursorReadout = [](CImageView& view, const QPoint& image) {
        CImageDoc* doc = view.GetDocument();
        // A view with no document or no allocated bitmap is passed over, and the pane keeps the
        // text it has.
        if (doc && doc->GetBitmap() && doc->GetBitmap()->IsAllocated())
            ShowCursorReadout(*doc, image);
    };
}
