#pragma once
// The kit's change-value dialog: the one value of hue, saturation or halftone that its
// option word names, with the picture before and after.
#include "KitDlg.h"

#include <QDialog>
#include <functional>

class CKitPreview;
class QDoubleSpinBox;
class QSlider;

class CKitChangeValueDialog : public QDialog {
public:
    // What one kind of value looks like and does.
    struct Kind {
        int option;
        const char* title;
        const char* label;
        int minimum, maximum; // in the value's own units
        int decimals;         // the box shows value / 10^decimals
        std::function<int(KitBitmap*, int value)> apply;
    };
    // The kind an option word names, or null.
    static const Kind* KindOf(int options);

    CKitChangeValueDialog(QWidget* parent, const KitBitmap* bitmap, const Kind& kind, int value, int options,
                          const KitHelpCallback& help);

    QDoubleSpinBox* ValueBox() const { return m_value; }
    QSlider* Slider() const { return m_slider; }
    CKitPreview* Preview() const { return m_preview; }
    int ChosenValue() const;

private:
    void ShowPreview();

    const Kind& m_kind;
    QDoubleSpinBox* m_value = nullptr;
    QSlider* m_slider = nullptr;
    CKitPreview* m_preview = nullptr;
};
