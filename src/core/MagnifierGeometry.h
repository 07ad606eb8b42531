#pragma once
// The arithmetic of the magnifying glass, apart from any window.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace MagnifierGeometry {

constexpr int kMinPosition = 0;
constexpr int kMaxPosition = 5;
// The picture's edges lie this far inside the window's client area.
constexpr int kPictureInset = 10;

// round(2 to the power of the slider position): 1, 2, 4, 8, 16 or 32.
int Magnification(int sliderPosition);
// The screen area a picture of `picture` client pixels shows at `magnification`:
// (picture + magnification - 2) / magnification each way, at least one pixel.
QSize SampleSize(QSize picture, int magnification);
// The sample's centre held so that the sample stays on `screen`; a sample larger than the
// screen is centred on it.
QPoint ClampCentre(QPoint centre, QSize sample, const QRect& screen);
// The area sampled around the clamped centre.
QRect SampleRect(QPoint centre, QSize sample, const QRect& screen);

} // namespace MagnifierGeometry
