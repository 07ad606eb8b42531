#pragma once
// The picture of the threshold dialog: the colour map or the histogram with its band, and
// the ranges drawn over it, dragged with the mouse. The dialog keeps the ranges.
#include <QWidget>

class CThresholdDialog;

class CThresholdMap : public QWidget {
public:
    // The map's top-left corner in the widget, room for the frame and the outer handles.
    static constexpr int kMargin = 10;
    static constexpr int kMapWidth = 512;
    static constexpr int kMapHeight = 202;

    explicit CThresholdMap(CThresholdDialog& dialog);
    // The map rectangle (inclusive right and bottom, as the dialog's map edges).
    static QRect MapRect() { return QRect(kMargin, kMargin, kMapWidth, kMapHeight); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    CThresholdDialog& m_dialog;
};
