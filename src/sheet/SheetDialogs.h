#pragma once
#include "SheetModel.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

// The spreadsheet's own dialogs. Each shows its choices and hands back a request; the
// table widget applies it to the workbook.

// Sort: up to three keys among the range's columns, each ascending or descending.
class CSheetSortDialog : public QDialog {
    Q_OBJECT
public:
    CSheetSortDialog(const SheetRange& range, QWidget* parent = nullptr);
    std::vector<SortKey> Keys() const;
    bool HasHeaderRow() const;
    QComboBox* KeyColumn(int key) const { return m_column[key]; }
    QCheckBox* Descending(int key) const { return m_descending[key]; }
    QCheckBox* HeaderRow() const { return m_header; }

private:
    int m_firstColumn = 0;
    QComboBox* m_column[3] = {};
    QCheckBox* m_descending[3] = {};
    QCheckBox* m_header = nullptr;
};

// Insert or delete cells: which way the neighbours move.
class CSheetShiftDialog : public QDialog {
    Q_OBJECT
public:
    enum Choice { Sideways, Vertically, EntireRow, EntireColumn };
    CSheetShiftDialog(bool inserting, QWidget* parent = nullptr);
    Choice Selected() const;
    void Choose(Choice c);
    InsertShift AsInsert() const;
    DeleteShift AsDelete() const;

private:
    QRadioButton* m_choice[4] = {};
};

// Go To: a cell reference such as "B12".
class CSheetGoToDialog : public QDialog {
    Q_OBJECT
public:
    explicit CSheetGoToDialog(QWidget* parent = nullptr);
    QString Reference() const;
    QLineEdit* Edit() const { return m_edit; }

private:
    QLineEdit* m_edit = nullptr;
};

// Format Cells: the number format of the selection.
class CSheetFormatDialog : public QDialog {
    Q_OBJECT
public:
    CSheetFormatDialog(const QString& current, QWidget* parent = nullptr);
    QString Code() const;
    QComboBox* Codes() const { return m_codes; }

private:
    QComboBox* m_codes = nullptr;
};
