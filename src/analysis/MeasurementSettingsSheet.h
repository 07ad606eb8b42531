#pragma once
// The "Measurement Settings" sheet: Measurements, Overlays, Fill, Trace and Tracking pages
// over CMeasurementSettingsModel. OK stores the pages that were shown and writes the
// options; OK and Cancel both remember the active page.
#include "MeasurementSettingsModel.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class CMeasurementSettingsSheet : public QDialog {
    Q_OBJECT
public:
    // `startPage` -1 opens at the page used last.
    explicit CMeasurementSettingsSheet(int startPage, QWidget* parent = nullptr);
    ~CMeasurementSettingsSheet() override;

    CMeasurementSettingsModel& Model() { return m_model; }
    QTabWidget* Tabs() const { return m_tabs; }
    QTreeWidget* List() const { return m_list; }
    // The list item of a catalogue entry; nullptr when the page was never filled.
    QTreeWidgetItem* ItemOf(int entry) const;

    // The Column Selection dialog: (parent, measurement name, column in and out), false on
    // Cancel. Replaced by tests.
    static std::function<bool(QWidget* parent, const QString& name, int* column)>& ColumnPrompt();

    void done(int result) override;

private:
    QWidget* makeMeasurementsPage();
    QWidget* makeOverlaysPage();
    QWidget* makeFillPage();
    QWidget* makeTracePage();
    QWidget* makeTrackingPage();
    void pageShown(int page);
    void fillList();
    // Texts and checks from the model; a changed order rebuilds the list afterwards.
    void updateItems();
    void chooseColumn();
    void readControls();

    CMeasurementSettingsModel m_model;
    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_list = nullptr;
    QButtonGroup* m_sort = nullptr;
    QComboBox* m_source = nullptr;
    QComboBox* m_majMin = nullptr;
    QComboBox* m_labeling = nullptr;
    QCheckBox* m_numbers = nullptr;
    QCheckBox* m_axes = nullptr;
    QButtonGroup* m_floodAbsolute = nullptr;
    QButtonGroup* m_floodDark = nullptr;
    QSpinBox* m_manualLevel = nullptr;
    QSpinBox* m_autoLevel = nullptr;
    QButtonGroup* m_xyContinuous = nullptr;
    QSpinBox* m_lineWidth = nullptr;
    QButtonGroup* m_blackOnWhite = nullptr;
    QButtonGroup* m_gridSampling = nullptr;
    QSpinBox* m_frequency = nullptr;
    QSpinBox* m_originX = nullptr;
    QSpinBox* m_originY = nullptr;
    QSpinBox* m_spacingX = nullptr;
    QSpinBox* m_spacingY = nullptr;
    QCheckBox* m_quickStart = nullptr;
    QSpinBox* m_speed = nullptr;
    QSpinBox* m_stability = nullptr;
    bool m_filling = false;
};

// Command kCmdMeasurementsSettings "&Settings...": the sheet over the main window, modal.
void OpenMeasurementSettings(int startPage);
