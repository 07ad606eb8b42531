#pragma once
// The Histogram Stretch dialog: the image's histogram between two bars, the old range
// (bottom) and the new range (top) joined by red lines, dragged with the mouse or typed.
// While it is open the image shows an 8-bit preview of itself whose palette follows the
// values; every way out puts the image back as it was.
#include "HistoStretchRules.h"
#include "Histogram.h"

#include "framework/ToolDialog.h"
#include "pixels/TeskBitmap.h"

#include <QPointer>
#include <array>

class CImageDoc;
class QLineEdit;
class CStretchSurface;

class CHistoStretchDialog : public CToolDialog {
    Q_OBJECT
public:
    CHistoStretchDialog(CImageDoc& doc, QWidget* parent = nullptr);
    ~CHistoStretchDialog() override;

    // Counts the image and turns it into its preview; 0 or the failure (reported), after
    // which the image is as before and the dialog is not shown.
    int Prepare();
    // Old Start, Old End, New Start, New End.
    void GetValues(int* values) const;
    CStretchValues Values() const { return m_values; }

    QLineEdit* Edit(int which) const { return m_edits[std::size_t(which)]; } // 0 old start .. 3 new end
    CStretchSurface* Surface() const { return m_surface; }
    int Scale() const { return m_scale; }
    int Levels() const { return m_levels; }
    const CHistogram& Histogram() const { return m_histogram; }

    void OnMaximizeContrast();
    void OnDefaultContrast();
    void accept() override;
    void reject() override;

    // From the surface: a press at x on a bar (top: the new range), a drag, the release.
    void PressAt(int x, bool topBar);
    void DragTo(int x);
    void Release() { m_dragged = nullptr; }
    // Reads the edits and repairs values that fail the range test.
    void NormaliseEdits();

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    friend class CStretchSurface;
    bool ReadEdits(CStretchValues* v) const;
    void ShowValues();
    void Refresh();
    void RestoreImage();

    QPointer<CImageDoc> m_doc;
    CHistogram m_histogram;
    CTeskBitmap m_backup;
    bool m_bPreview = false;
    bool m_bWasModified = false;
    std::array<KitRgbQuad, 256> m_palette{};
    int m_scale = 1;
    int m_levels = 256;
    CStretchValues m_values;
    int* m_dragged = nullptr;
    std::array<QLineEdit*, 4> m_edits{};
    CStretchSurface* m_surface = nullptr;
};
