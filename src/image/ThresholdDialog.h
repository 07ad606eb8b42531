#pragma once
// The modal threshold dialog, by colour (hue and saturation on the colour map) or by
// intensity (on the histogram): a list of ranges dragged on the picture or typed, loaded
// from and saved to threshold files, applied to the chosen plane. On an 8-bit grey image
// the intensity dialog previews the ranges through the image's palette: a drag changes
// 256 palette entries, never the pixels, and every way out restores palette and planes.
#include "Histogram.h"
#include "MBitmap.h"
#include "RangeTracker.h"

#include "analysis/Threshold.h"

#include "framework/ToolDialog.h"
#include "kit/KitBitmap.h"

#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class CImageDoc;
class CThresholdMap;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class CThresholdDialog : public CToolDialog {
    Q_OBJECT
public:
    CThresholdDialog(CImageDoc& doc, bool intensityMode, QWidget* parent = nullptr);
    ~CThresholdDialog() override;

    // The dialog's start: histogram or colour map, the preview, the last ranges. 0, or the
    // failure (reported) after which the dialog is not shown and the image is as it was.
    int Prepare();

    // The file names of Load and Save; replaced by tests. Empty: the user cancelled.
    using FileChooser = std::function<QString(QWidget* parent, bool save)>;
    static FileChooser& ChooseFile();
    // "LastMono.thr" or "LastColr.thr" in the user's data folder.
    static QString LastRangesPath(bool intensityMode);

    bool IsIntensityMode() const { return m_settings.intensityMode; }
    bool IsPreviewing() const { return m_bPreview; }
    int RangeCount() const { return int(m_ranges.size()); }
    int Current() const { return m_current; }
    const CRangeTracker& Range(int i) const { return *m_ranges[std::size_t(i)]; }
    const CRangeTrackerSettings& Settings() const { return m_settings; }
    int Overlay() const;
    bool IncludeMono() const;
    KitColorRef RangeColor() const { return m_rangeColor; }
    const CMBitmap& ColorMap() const { return m_colorMap; }
    const CHistogram& Histogram() const { return m_histogram; }
    // Intensity levels inside any range.
    std::array<bool, 256> SelectedLevels() const;

    CThresholdMap* Map() const { return m_map; }
    // 0 hue from, 1 saturation from, 2 intensity from, 3 hue to, 4 saturation to, 5 intensity to.
    QSpinBox* Spin(int which) const { return m_spins[std::size_t(which)]; }
    QPushButton* Button(int id) const;
    QComboBox* OverlayList() const { return m_overlayList; }
    QCheckBox* IncludeMonoBox() const { return m_includeMono; }

    // The buttons' work.
    int OnNew();
    void OnNext();
    void OnDelete();
    int OnApply();
    void OnUndo();
    int OnLoad();
    int OnSave();
    // Loads a file into the dialog; 0 or the failure (reported), the ranges left as they were
    // when the file cannot be read or is of the other mode.
    int LoadRanges(const QString& path);
    int SaveRanges(const QString& path) const;

    void accept() override;
    void reject() override;

    // Mouse on the map, in map widget coordinates.
    void PressAt(QPoint p);
    void DragTo(QPoint p);
    void ReleaseAt(QPoint p);
    Qt::CursorShape CursorAt(QPoint p) const;

    // Range numbers are drawn from here; tests fix them.
    static std::function<int()>& Random();

private:
    friend class CThresholdMap;
    CRangeTracker* AddRange();
    void Refresh();
    void ShowCurrent();
    void OnEdited();
    void UpdatePreview();
    void RestorePreview();
    void OnOverlayChanged();
    CThresholdFile ToFile() const;
    void SaveLastRanges();
    std::vector<CThresholdRange> AppliedRanges() const;

    QPointer<CImageDoc> m_doc;
    CRangeTrackerSettings m_settings;
    std::vector<std::unique_ptr<CRangeTracker>> m_ranges;
    int m_current = 0;
    int m_previous = 0; // current before a rubber band added a range
    bool m_bTracking = false;
    bool m_bRubberBand = false;
    bool m_bInitialised = false;
    bool m_bPreview = false;
    int m_lastApplied = -1;
    KitColorRef m_rangeColor = 0;
    std::array<KitRgbQuad, 256> m_savedPalette{};
    std::array<bool, 5> m_hiddenPlanes{};
    CMBitmap m_colorMap;
    CHistogram m_histogram;

    CThresholdMap* m_map = nullptr;
    std::array<QSpinBox*, 6> m_spins{};
    std::array<QLabel*, 6> m_spinLabels{};
    QLabel* m_satLabel = nullptr;
    QLabel* m_axisLabel = nullptr;
    QCheckBox* m_includeMono = nullptr;
    QComboBox* m_overlayList = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_undo = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_help = nullptr;
};

// The commands: Intensity Threshold (F6) and Color Threshold (F5).
void OnIntensityThresholdCommand(CImageDoc& doc);
void OnColorThresholdCommand(CImageDoc& doc);
