#pragma once
#include "framework/View.h"
#include "sheet/SheetWidget.h"

#include <functional>

class CDocument;
class CWorksheetDoc;
class QPrinter;

// The worksheet's window: the spreadsheet widget over the document's workbook. It refreshes
// the Statistics sheet whenever the user brings it to the front, keeps the horizontal
// position across sheets and runs the worksheet's clipboard, sheet-dialog and print commands.
class CWorksheetView : public CView {
    Q_OBJECT
public:
    explicit CWorksheetView(CWorksheetDoc* doc, QWidget* parent = nullptr);
    ~CWorksheetView() override;

    // The template's view factory: nullptr, with kMsgWorksheetNotCreated reported, when the
    // window cannot be made for the document.
    static CView* Create(CDocument* doc);

    CWorksheetDoc* GetWorksheetDoc() const;
    CSheetWidget* Sheet() const { return m_sheet; }
    void OnInitialUpdate() override;

    bool IsUpdating() const { return m_updating > 0; }
    // Recomputes the whole Statistics sheet under "Updating Statistics..." and shows it.
    void UpdateStatistics();

    // Margins and header of a printout from the options and the title (without " *").
    SheetPrintSettings PrintSettings() const;
    // Prints the active sheet; the number of pages.
    int PrintTo(QPrinter& printer);
    void OnFilePrint();
    void OnFilePrintPreview();
    // The automation Print: no dialog, failures ignored.
    void PrintDirect();
    void OnFormatCells();

    // The sheet at the last switch and its left column, shared by every worksheet window.
    static void ResetSheetMemory();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void onSheetActivated(int sheet);
    void beginUpdating();
    void endUpdating();

    CSheetWidget* m_sheet = nullptr;
    int m_updating = 0;
};
