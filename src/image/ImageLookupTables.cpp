// The image's lookup tables: a new palette for an 8-bit image, from the predefined tables
// or from worksheet columns, and the Lookup Tables command.
#include "ImageDoc.h"

#include "LookupTableDialog.h"
#include "PseudoColorTable.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/MessageIds.h"
#include "core/Recorder.h"
#include "framework/CommandIds.h"
#include "framework/FrameworkHost.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"
#include "worksheet/WorksheetDoc.h"

#include <QDialog>

namespace {
constexpr int kTextCycles = 4213;
constexpr int kTextTableType = 18078;
} // namespace

// Replaces the 256 palette entries and leaves the pixel indexes as they are. Everything that can
// be refused, worksheet and column names included, is settled before the operation begins.
int CImageDoc::ApplyLookupTable(int kind, int cycles, const QString& red, const QString& green, const QString& blue)
{
    CMenuLockGuard lock;
    // The second check is skipped once the first has failed, so only one value is reported.
    if (CheckRange(kTextCycles, 1, 1000, cycles) || CheckRange(kTextTableType, 0, CPseudoColorTable::kKinds - 1, kind))
        return kMsgValueOutOfRange;
    if (const int r = RecordCall2Int3Str(m_strAutomationName, QStringLiteral("ApplyLookupTable"), kind, cycles, red,
                                         green, blue))
        return r;
    int columns[3] = {};
    // Stays empty for the predefined tables, which also get column 0 three times; only the two
    // column kinds look for a worksheet.
    CPseudoColorTable::CellReader cells;
    if (kind == CPseudoColorTable::kMonoColumns || kind == CPseudoColorTable::kColorColumns) {
        CFrameworkHost* host = FrameworkHost();
        auto* sheet = host ? qobject_cast<CWorksheetDoc*>(host->FindWorksheetDoc()) : nullptr;
        if (!sheet)
            return ReportError(kMsgNoWorksheet);
        const QString* names[3] = {&red, &green, &blue};
        // All three names are parsed even for the single-column kind, so each must be a valid
        // column name.
        for (int i = 0; i < 3; ++i) {
            int error = 0;
            columns[i] = ParseColumnName(*names[i], &error);
            if (error)
                return ReportErrorWithText(error, *names[i]);
        }
        cells = [sheet](int column, int row) { return sheet->GetCellNumber(column, row); };
    }
    BeginOperation(false);
    // The table must outlive the next call, which reads its entries.
    const CPseudoColorTable table(kind, cycles, columns[0], columns[1], columns[2], cells);
    const int rc = KitSetPalette(m_pBitmap->Record(), 0, 256, table.Entries());
    UpdateDocument(imagedoc::UpdatePalette | imagedoc::UpdatePixels);
    return EndOperation(rc);
}

void CImageDoc::RegisterLookupTableCommands()
{
    OnCommand(kCmdImageColorLookupTables, [this] {
        // A lookup table needs 8 bits, so other images are converted first if the user agrees.
        // Declining or a failed conversion ends the command. The conversion is a step of its own
        // and is not taken back here when the dialog is cancelled.
        if (m_pBitmap->Record()->bitsPerPixel != 8) {
            if (!AskYesNoId(kMsgNeedEightBits))
                return;
            if (ChangeColorResolution(8, 2))
                return;
        }
        CLookupTableDialog dialog(MainFrame());
        if (dialog.Prepare(*this))
            return;
        const int result = Dialogs().modal ? Dialogs().modal(dialog) : dialog.exec();
        if (result != QDialog::Accepted)
            UpdateViews(0);
    });
}
