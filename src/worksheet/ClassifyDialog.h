#pragma once
#include "Classifier.h"

#include <QDialog>
#include <QPointer>
#include <array>

class CWorksheetDoc;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Classify Objects: the columns, the example rows of each class, the rows to classify and the
// results column. OK runs the worksheet's ClassifyObjects, so that the work is recorded; only
// a classification that succeeds closes the dialog and keeps its entries in the options. A
// worksheet that goes while the dialog is open (an automation client may close it) takes the
// dialog with it.
class CClassifyDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 760;

    explicit CClassifyDialog(CWorksheetDoc& doc, QWidget* parent = nullptr);

    // The entries, by number from 0: columns 1 to 3 (the boxes of 2 and 3), classes 1 to 4
    // (the boxes of 3 and 4).
    QLineEdit* ColumnEdit(int i) const { return m_column[size_t(i)]; }
    QCheckBox* ColumnBox(int i) const { return m_columnBox[size_t(i)]; }
    QSpinBox* ClassFirst(int c) const { return m_classFirst[size_t(c)]; }
    QSpinBox* ClassLast(int c) const { return m_classLast[size_t(c)]; }
    QCheckBox* ClassBox(int c) const { return m_classBox[size_t(c)]; }
    QSpinBox* FirstRow() const { return m_firstRow; }
    QSpinBox* LastRow() const { return m_lastRow; }
    QLineEdit* ResultsEdit() const { return m_results; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* HelpButton() const { return m_help; }

    // What OK asks for: a column or class whose box is off goes as an empty name or rows 0, 0.
    ClassifierRequest Request() const;

    void accept() override;

private:
    void focusEntry(ClassifierEntry entry);
    void updateEnabled();
    ClassifierSettings settings() const;

    QPointer<CWorksheetDoc> m_doc;
    ClassifierSettings m_loaded;
    std::array<QLineEdit*, 3> m_column{};
    std::array<QCheckBox*, 3> m_columnBox{}; // [0] stays null: column 1 is always used
    std::array<QSpinBox*, 4> m_classFirst{}, m_classLast{};
    std::array<QCheckBox*, 4> m_classBox{}; // [0] and [1] stay null
    QSpinBox* m_firstRow = nullptr;
    QSpinBox* m_lastRow = nullptr;
    QLineEdit* m_results = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_help = nullptr;
};
