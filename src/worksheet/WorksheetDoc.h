#pragma once
#include "WorksheetCells.h"

#include "framework/DocTemplate.h"
#include "framework/TeskDocument.h"
#include "sheet/SheetModel.h"

#include <QEventLoopLocker>
#include <functional>
#include <memory>

class IMeasurementSink;

// The worksheet document: the workbook with its Data and Statistics sheets, the cell
// interface every subsystem writes through, and the file road (the four worksheet file
// types, with the earlier product's data files as a fallback that opens as an import).
class CWorksheetDoc : public CTeskDocument, public CWorksheetCells {
    Q_OBJECT
public:
    // The worksheet's word in recorded statements.
    static inline const QString kRecordedName = QStringLiteral("Worksheet");

    CWorksheetDoc();
    ~CWorksheetDoc() override;

    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path) override;
    void OnCloseDocument() override;
    bool CanCloseFrame(CChildFrame* frame) override;
    // The worksheet never enters the recent-file list, which holds images only.
    void SetPathName(const QString& path, bool addToRecentFiles = true) override;

    // Two sheets, "Data" and a protected "Statistics" with its headings and formats, the
    // column labels, the Data sheet to the front.
    void InitSheets();

    // File, Save and the automation Save: 0, or kMsgUnknownError when the worksheet is still
    // modified.
    Q_INVOKABLE int Save();
    // File, Save As: the dialog, then the save; records SaveAs.
    void OnFileSaveAs();
    // Automation SaveAs; mode 0 asks before overwriting, 1 overwrites, 2 never does.
    Q_INVOKABLE int SaveAs(const QString& path, int type, int mode);
    // With a path the save to it, else Save; true when saved.
    bool DoSave(const QString& path) override;
    // Worksheet, Classify Objects: the dialog, which runs ClassifyObjects.
    void OnClassifyObjects();

    // The automation object "Velmora.Worksheet" (WorksheetAutomation.cpp). Column names are
    // letters and rows 1-based, except GetCell and PutCell, which take zero-based numbers.
    using CWorksheetCells::GetCellText;
    Q_INVOKABLE QVariant GetCell(int column, int row) const;
    Q_INVOKABLE void PutCell(int column, int row, const QVariant& value);
    Q_INVOKABLE int SetCellValue(const QString& column, int row, double value);
    Q_INVOKABLE double GetCellValue(const QString& column, int row) const;
    Q_INVOKABLE bool IsValidCell(const QString& column, int row) const;
    Q_INVOKABLE QString GetCellText(const QString& column, int row) const;
    Q_INVOKABLE int SetCellText(const QString& column, int row, const QString& text);
    Q_INVOKABLE int SetCellValues(const QString& column, int firstRow, int count, const QVariant& values);
    // Classify Objects on the Data sheet (Classifier.h): an empty column 2 or 3 and a class 3 or
    // 4 whose first row is 0 are left out. Recorded when it succeeds; else the reported id.
    Q_INVOKABLE int ClassifyObjects(const QString& column1, const QString& column2, const QString& column3,
                                    int class1First, int class1Last, int class2First, int class2Last, int class3First,
                                    int class3Last, int class4First, int class4Last, int firstRow, int lastRow,
                                    const QString& resultsColumn);
    Q_INVOKABLE int RefreshColumnLabels();
    Q_INVOKABLE int Print();
    Q_INVOKABLE int Show();
    Q_INVOKABLE int MakePermanent();
    Q_INVOKABLE QString GetColumnName(int column) const;

    // The spreadsheet as GetWorksheetDataSheet hands it out (DataSheetAutomation.h), made on
    // first use; it goes with the worksheet.
    QObject* DataSheetObject();

    int FileType() const { return m_nFileType; }
    bool WasSaved() const { return m_bSaved; }
    // Kept in step with the modified flag: " *" after the title while modified.
    void UpdateTitle();
    // The program's own changes (initialisation, headings) do not modify the worksheet.
    bool IsUpdating() const { return m_updating > 0; }

    IMeasurementSink* MeasurementSink() const { return m_sink.get(); }
    // Measured values are the user's data whatever else the program was doing when they
    // came: a successful write (result 0) marks the worksheet. Returns the result.
    int NoteDataWritten(int result);

    // Asks for the file to save under: (filter, folder, proposed path, 1-based filter index
    // in and out); empty when cancelled. Replaced by tests.
    static std::function<QString(const QString& filter, const QString& folder, const QString& proposed, int* filterIndex)>&
    SaveAsPrompt();
    // Finishes a cell edit in progress before a write; set by the view.
    std::function<void()> endCellEdit;

    // The file type a filter index of the Save As dialog stands for.
    static int FileTypeForFilter(int filterIndex);

signals:
    void dataChanged();

protected:
    QString SaveQuestionName() const override;
    bool SaveBeforeClose() override;

private:
    void onCellsChanged(int sheet);
    void setModified(bool modified);
    QString proposedSavePath() const;

    SheetModel m_book;
    bool m_bSaved = false;
    int m_nFileType = 4;
    int m_updating = 0;
    bool m_loading = false;
    bool m_writeFailed = false;
    QString m_importedPath; // an earlier product's file opened without taking its path
    std::unique_ptr<IMeasurementSink> m_sink;
    std::unique_ptr<QEventLoopLocker> m_appLock;
    QObject* m_dataSheet = nullptr; // a child
};

// The labels of the collected catalogue measurements, in catalogue order.
std::vector<ColumnLabel> CatalogueColumnLabels();

// "Spreadsheet Control V1.0\r\n".
QString GetSpreadsheetVersionText();

// Hands the worksheet template its document factory; the view factory comes with the view.
void RegisterWorksheetTemplate(CDocTemplate& tmpl, CDocTemplate::ViewFactory view = {});
