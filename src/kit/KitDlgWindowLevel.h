#pragma once
// The kit's window-level dialog: a window of deep-grey values, chosen by value or by
// significant bits, with the picture before and after.
#include "KitDlg.h"

#include <QDialog>
#include <vector>

class CKitPreview;
class QCheckBox;
class QLabel;
class QRadioButton;
class QSlider;
class QSpinBox;

class CKitWindowLevelDialog : public QDialog {
public:
    CKitWindowLevelDialog(QWidget* parent, const KitBitmap* bitmap, int tableSize, int lowBit, int highBit,
                          KitColorRef under, KitColorRef over, int options, const KitHelpCallback& help);

    QRadioButton* ByValue() const { return m_byValue; }
    QRadioButton* ByBits() const { return m_byBits; }
    QSpinBox* StartBox() const { return m_start; }
    QSpinBox* EndBox() const { return m_end; }
    QSlider* StartSlider() const { return m_startSlider; }
    QSlider* EndSlider() const { return m_endSlider; }
    QSpinBox* LowBitBox() const { return m_lowBit; }
    QSpinBox* HighBitBox() const { return m_highBit; }
    QCheckBox* MarkBox() const { return m_mark; }
    CKitPreview* Preview() const { return m_preview; } // null without a preview

    KitWindowLevelChoice Choice() const;
    KitColorRef UnderColor() const;
    KitColorRef OverColor() const;
    // The table for the current choice; first and count as KitFillWindowLevelTable gives them.
    int FillTable(KitRgbQuad* table, int* first, int* count) const;

private:
    void Changed();

    int m_tableSize, m_tableLowBit, m_tableHighBit;
    KitColorRef m_under, m_over;
    QRadioButton* m_byValue = nullptr;
    QRadioButton* m_byBits = nullptr;
    QSpinBox* m_start = nullptr;
    QSpinBox* m_end = nullptr;
    QSlider* m_startSlider = nullptr;
    QSlider* m_endSlider = nullptr;
    QSpinBox* m_lowBit = nullptr;
    QSpinBox* m_highBit = nullptr;
    QCheckBox* m_mark = nullptr;
    CKitPreview* m_preview = nullptr;
    std::vector<KitRgbQuad> m_table;
};
