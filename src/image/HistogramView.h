#pragma once
// A widget that paints one computed histogram; the axis labels lie in its left margin.
#include <QWidget>

class CHistogram;

class CHistogramView : public QWidget {
public:
    static constexpr int kLeftMargin = 56;
    static constexpr int kGraphWidth = 2 * 256 + 4;
    static constexpr int kGraphHeight = 260;

    explicit CHistogramView(QWidget* parent = nullptr);
    // The rectangle CHistogram::Compute is given (the frame the graph is drawn over).
    static QRect GraphFrame();
    void SetHistogram(const CHistogram* histogram);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const CHistogram* m_histogram = nullptr;
};
