#pragma once
// The kit's gamma dialog: one gamma value, with the picture before and after.
#include "KitDlg.h"

#include <QDialog>

class CKitPreview;
class QDoubleSpinBox;
class QSlider;

class CKitGammaDialog : public QDialog {
public:
    CKitGammaDialog(QWidget* parent, const KitBitmap* bitmap, int gamma, int options, const KitHelpCallback& help);

    QDoubleSpinBox* GammaBox() const { return m_gamma; }
    QSlider* Slider() const { return m_slider; }
    CKitPreview* Preview() const { return m_preview; } // null without a preview
    int ChosenGamma() const; // hundredths

private:
    void ShowPreview();

    QDoubleSpinBox* m_gamma = nullptr;
    QSlider* m_slider = nullptr;
    CKitPreview* m_preview = nullptr;
};
