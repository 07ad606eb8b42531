#pragma once
// The annotation properties dialog: the line, fill, arrow and text properties of one
// object type, and the colour dialog it and the editor's menu use.
#include "KitAnn.h"
#include "KitDlg.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;

namespace kit {
constexpr int HelpAnnotationProperties = 6;
} // namespace kit

class CKitAnnPropertiesDialog : public QDialog {
public:
    CKitAnnPropertiesDialog(QWidget* parent, const KitAnnProps& props, int type, const KitHelpCallback& help);

    KitAnnProps Props() const { return m_props; }
    QSpinBox* WidthBox() const { return m_width; }
    QComboBox* StyleBox() const { return m_style; }
    QCheckBox* FilledBox() const { return m_filled; }
    QCheckBox* OpaqueBox() const { return m_opaque; }
    QSpinBox* HeadBox() const { return m_head; }
    QSpinBox* MarginBox() const { return m_margin; }
    QPushButton* LineColorButton() const { return m_lineColor; }
    QPushButton* FillColorButton() const { return m_fillColor; }
    QPushButton* FontButton() const { return m_font; }
    QPushButton* TextColorButton() const { return m_textColor; }
    QPushButton* BackgroundButton() const { return m_background; }
    void Accept();

private:
    QPushButton* ColorButton(int* color);
    void ShowColor(QPushButton* button, int color);
    void ChooseFont();
    void ShowFont();

    KitAnnProps m_props;
    int m_type;
    QSpinBox* m_width = nullptr;
    QComboBox* m_style = nullptr;
    QCheckBox* m_filled = nullptr;
    QCheckBox* m_opaque = nullptr;
    QSpinBox* m_head = nullptr;
    QSpinBox* m_margin = nullptr;
    QPushButton* m_lineColor = nullptr;
    QPushButton* m_fillColor = nullptr;
    QPushButton* m_font = nullptr;
    QPushButton* m_textColor = nullptr;
    QPushButton* m_background = nullptr;
};

// 1 with the chosen properties in `props`, or kit::ErrDialogCancelled.
int KitDlgAnnProperties(QWidget* parent, KitAnnProps* props, int type, const KitHelpCallback& help = {});
// A COLORREF chosen in the colour dialog: 1, or kit::ErrDialogCancelled.
int KitDlgAnnColor(QWidget* parent, int* color);
