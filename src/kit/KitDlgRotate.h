#pragma once
// The kit's rotate dialog: angle, canvas growth and the fill colour of the uncovered
// corners.
#include "KitDlg.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

class CKitRotateDialog : public QDialog {
public:
    CKitRotateDialog(QWidget* parent, const KitBitmap* bitmap, int angle, int flags, KitColorRef fill, int options,
                     const KitHelpCallback& help);

    QDoubleSpinBox* AngleBox() const { return m_angle; }
    QCheckBox* ResizeBox() const { return m_resize; }   // null when not offered
    QPushButton* FillButton() const { return m_fillButton; } // null when not offered
    // "New size: W x H", empty without a bitmap.
    QString NewSizeText() const;
    int ChosenAngle() const; // hundredths of a degree
    int ChosenFlags() const;
    KitColorRef ChosenFill() const { return m_fill; }

private:
    void ChooseFill();
    void ShowFill();
    void ShowNewSize();

    QDoubleSpinBox* m_angle = nullptr;
    QCheckBox* m_resize = nullptr;
    QPushButton* m_fillButton = nullptr;
    QLabel* m_newSize = nullptr;
    KitColorRef m_fill = 0;
    int m_flags = 0;
    int m_width = 0;
    int m_height = 0;
};
