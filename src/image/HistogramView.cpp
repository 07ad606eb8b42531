/*
 * Paints a histogram it does not own; SetHistogram keeps only the pointer, so the histogram must
 * outlive its use here.
 */
#include "HistogramView.h"

#include "Histogram.h"

#include <QPainter>

CHistogramView::CHistogramView(QWidget* parent) : QWidget(parent)
{
    // 56 + 516 + 12 = 584 wide and 260 + 8 = 268 high, which leaves 4 pixels above and below the
    // frame.
    setFixedSize(kLeftMargin + kGraphWidth + 12, kGraphHeight + 8);
}

QRect CHistogramView::GraphFrame() { return QRect(kLeftMargin, 4, kGraphWidth, kGraphHeight); }

void CHistogramView::SetHistogram(const CHistogram* histogram)
{
    m_histogram = histogram;
    update();
}

void CHistogramView::paintEvent(QPaintEvent*)
{
    if (!m_histogram || !m_histogram->IsComputed())
        return;
    QPainter painter(this);
    m_histogram->Draw(painter, nullptr, 0);
}
