#pragma once
// What GetWorksheetDataSheet hands to macros and clients: the worksheet's spreadsheet with
// the operations the worksheet document itself drives it by, addressed the way the
// spreadsheet addresses itself, rows 1 to 16384 and columns 1 to 256. The cells are those of
// the Data sheet whichever sheet is shown; the Statistics sheet is the program's own and can
// only be brought to the front. Outside the sheet a read gives 0, an empty text or type 0 and
// a write changes nothing and returns kMsgBadRow or kMsgBadColumn (the row is tested first);
// nothing is shown, but a client on the bus gets the message as its call's failure. The object
// is a child of its worksheet and goes with it.
#include <QObject>
#include <QString>

class CWorksheetDoc;

class CDataSheetAutomation : public QObject {
    Q_OBJECT
    // 1 the Data sheet, 2 the Statistics sheet; any other value shows the Data sheet.
    Q_PROPERTY(int ActiveSheet READ ActiveSheet WRITE SetActiveSheet)
    // The last row and column of the Data sheet that hold a cell; 0 when it is empty.
    Q_PROPERTY(int LastRow READ LastRow)
    Q_PROPERTY(int LastColumn READ LastColumn)
public:
    explicit CDataSheetAutomation(CWorksheetDoc& doc);

    int ActiveSheet() const;
    void SetActiveSheet(int sheet);
    int LastRow() const;
    int LastColumn() const;

    // The number of a cell: 0 for an empty or text cell.
    Q_INVOKABLE double GetNumber(int row, int column) const;
    // A number that is not finite is written as the text "--", as measurements are; 0 or the
    // message id.
    Q_INVOKABLE int SetNumber(int row, int column, double value);
    // The text a cell shows (numbers as their format shows them).
    Q_INVOKABLE QString GetText(int row, int column) const;
    // An empty text empties the cell; 0 or the message id.
    Q_INVOKABLE int SetText(int row, int column, const QString& text);
    // 0 empty, 1 number, 2 text.
    Q_INVOKABLE int GetCellType(int row, int column) const;
    // A column's heading: its letters, or what the worksheet or SetColumnHeading put there.
    Q_INVOKABLE QString GetColumnHeading(int column) const;
    // The text stands until the worksheet rebuilds its headings from the measurements; 0 or
    // kMsgBadColumn.
    Q_INVOKABLE int SetColumnHeading(int column, const QString& text);

private:
    // 0 when the 1-based cell lies on the sheet, else its message (kept for a bus client).
    static int Check(int row, int column);

    CWorksheetDoc& m_doc;
};
