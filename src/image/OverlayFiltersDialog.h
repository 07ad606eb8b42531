#pragma once
// "Overlay Filters": one of the twelve overlay filters from a source plane into a
// destination plane, through FilterOverlay as a macro would call it. Apply keeps the
// dialog open; Undo undoes the image's last operation. The settings are remembered for
// the program run.
#include "OverlayToolDialog.h"

class CImageDoc;
class QButtonGroup;
class QComboBox;
class QSpinBox;

class COverlayFiltersDialog : public COverlayToolDialog {
    Q_OBJECT
public:
    explicit COverlayFiltersDialog(CImageDoc* doc, QWidget* parent = nullptr);

    QComboBox* Source() const { return m_source; }
    QComboBox* Destination() const { return m_destination; }
    QSpinBox* Iterations() const { return m_iterations; }
    QSpinBox* EdgeSpeed() const { return m_edgeSpeed; }
    QButtonGroup* Kinds() const { return m_kinds; }

    void done(int result) override;

protected:
    int ApplyTo(CImageDoc& doc) override;

private:
    void KindChosen(int kind);

    QComboBox* m_source;
    QComboBox* m_destination;
    QSpinBox* m_iterations;
    QSpinBox* m_edgeSpeed;
    QButtonGroup* m_kinds;
};
