#pragma once
// The "Options" sheet: General, Acquisitions and Graph pages over COptionsSheetModel. OK
// checks every page that was shown before it stores any; a refused OK keeps the sheet open
// on the page and field at fault. OK and Cancel both remember the active page.
#include "OptionsSheetModel.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

class CTeskOptionsSheet : public QDialog {
    Q_OBJECT
public:
    // `startPage` -1 opens at the page used last.
    explicit CTeskOptionsSheet(int startPage, QWidget* parent = nullptr);

    COptionsSheetModel& Model() { return m_model; }
    QTabWidget* Tabs() const { return m_tabs; }

    void done(int result) override;

private:
    QWidget* makeGeneralPage();
    QWidget* makeAcquisitionsPage();
    QWidget* makeGraphPage();
    void pageShown(int page);
    // Between the controls and the model, one page at a time.
    void showValues(int page);
    void readValues(int page);
    QWidget* fieldWidget(COptionsSheetModel::Field field) const;

    COptionsSheetModel m_model;
    QTabWidget* m_tabs;
    QLineEdit* m_background[3] = {};
    QLineEdit* m_weights[3] = {};
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QComboBox* m_depth = nullptr;
    QCheckBox* m_flags[COptionsSheetModel::GeneralFlagCount] = {};
    QCheckBox* m_deviceUi = nullptr;
    QCheckBox* m_showStatus = nullptr;
    QCheckBox* m_native = nullptr;
    QCheckBox* m_y2 = nullptr;
    QCheckBox* m_y3 = nullptr;
    QButtonGroup* m_against = nullptr;
    QButtonGroup* m_plotType = nullptr;
    QCheckBox* m_regression = nullptr;
    QCheckBox* m_grid = nullptr;
    QCheckBox* m_xLog = nullptr;
    QCheckBox* m_yLog = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_xTitle = nullptr;
    QLineEdit* m_yTitle = nullptr;
    QLineEdit* m_columns[4] = {};
};

// Tools, Options and a click on the graph.
void OpenOptionsSheet(int startPage);
