#pragma once
// The painted part of the Histogram Stretch dialog: the top bar, the histogram, the bottom
// bar and the two lines between the ranges.
#include <QWidget>

class CHistoStretchDialog;

class CStretchSurface : public QWidget {
public:
    static constexpr int kBarLeft = 56;
    static constexpr int kBarWidth = 512;
    static constexpr int kBarHeight = 14;
    static constexpr int kGraphHeight = 220;

    explicit CStretchSurface(CHistoStretchDialog& dialog);
    static QRect TopBar();
    static QRect BottomBar();
    // What CHistogram::Compute is given: drawn from the bars' left edge on.
    static QRect GraphFrame();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    CHistoStretchDialog& m_dialog;
};
