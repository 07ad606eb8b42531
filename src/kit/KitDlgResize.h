#pragma once
// The kit's resize dialog: a new width and height, optionally kept to the original's
// aspect ratio.
#include "KitDlg.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QSpinBox;

class CKitResizeDialog : public QDialog {
public:
    CKitResizeDialog(QWidget* parent, const KitBitmap* bitmap, int width, int height, int mode,
                     const KitHelpCallback& help);

    QSpinBox* WidthBox() const { return m_width; }
    QSpinBox* HeightBox() const { return m_height; }
    QCheckBox* KeepAspectBox() const { return m_keepAspect; }
    // Why OK was refused, empty while it was not.
    QString Problem() const;
    int ChosenWidth() const;
    int ChosenHeight() const;
    // Accepts when the size can be made.
    void TryAccept();

private:
    void Follow(bool widthChanged);

    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
    QCheckBox* m_keepAspect = nullptr;
    QLabel* m_problem = nullptr;
    int m_baseWidth = 1;
    int m_baseHeight = 1;
    int m_bitsPerPixel = 24;
    bool m_following = false;
};
