/*
 * Works out the screen area under the glass: the slider gives the magnification, SampleSize the
 * area's size, and SampleRect places it after clamping its centre.
 */
#include "MagnifierGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

int clampAxis(int centre, int sample, int first, int last)
{
    // A sample of 50 on a screen from 0 to 1919 keeps its centre within 25 to 1894.
    const int lo = first + sample / 2;
    const int hi = last - sample / 2;
    // The screen is too small for the sample: no position keeps it on the screen.
    if (lo > hi)
        return first + (last - first) / 2;
    return std::clamp(centre, lo, hi);
}

} // namespace

namespace MagnifierGeometry {

int Magnification(int sliderPosition)
{
    const int p = std::clamp(sliderPosition, kMinPosition, kMaxPosition);
    return int(std::lround(std::pow(2.0, p)));
}

QSize SampleSize(QSize picture, int magnification)
{
    const int m = std::max(magnification, 1);
    // At 4, 201 pixels give 203 / 4 = 50 and 202 give 204 / 4 = 51.
    return QSize(std::max((picture.width() + m - 2) / m, 1), std::max((picture.height() + m - 2) / m, 1));
}

QPoint ClampCentre(QPoint centre, QSize sample, const QRect& screen)
{
    return QPoint(clampAxis(centre.x(), sample.width(), screen.left(), screen.right()),
                  clampAxis(centre.y(), sample.height(), screen.top(), screen.bottom()));
}

QRect SampleRect(QPoint centre, QSize sample, const QRect& screen)
{
    const QPoint c = ClampCentre(centre, sample, screen);
    return QRect(c.x() - sample.width() / 2, c.y() - sample.height() / 2, sample.width(), sample.height());
}

} // namespace MagnifierGeometry
