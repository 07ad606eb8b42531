// The image's intensity work: its histogram into the worksheet, and the commands of the
// Intensity menu.
#include "ImageDoc.h"

#include "Histogram.h"
#include "HistogramDialog.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "framework/CommandIds.h"
#include "framework/FrameworkHost.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"
#include "worksheet/WorksheetDoc.h"

#include <QDialog>

KitColorRef CImageDoc::GetOverlayColor(int plane) { return CTeskOverlay::DefaultColor(plane); }

int CImageDoc::SaveHistogram(const QString& column)
{
    CHistogram histogram;
    if (const int r = histogram.Count(*m_pBitmap))
        return r;
    CFrameworkHost* host = FrameworkHost();
    auto* sheet = host ? qobject_cast<CWorksheetDoc*>(host->GetWorksheetDoc()) : nullptr;
    if (!sheet)
        return ReportError(kMsgWorksheetNotCreated);
    int error = 0;
    const int index = ParseColumnName(column, &error);
    if (error)
        return ReportErrorWithText(error, column);
    return histogram.WriteCounts(*sheet, index);
}

void CImageDoc::RegisterIntensityCommands()
{
    OnCommand(kCmdImageIntensityHistogram, [this] {
        CBusyGuard busy;
        CHistogramDialog dialog(*this, MainFrame());
        if (dialog.Prepare())
            return;
        if (Dialogs().modal)
            Dialogs().modal(dialog);
        else
            dialog.exec();
    });
}
