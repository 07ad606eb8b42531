#pragma once
// The colour map of the threshold dialog: hue across (two pixels per hue), saturation up
// (two rows per percent, 100 at the top), every cell in its own colour at lightness 128,
// and a black dot in the cell of every colour the image holds.
#include <QImage>
#include <functional>

class CTeskBitmap;

class CMBitmap {
public:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 202;
    // (row done, rows) of the image; it cannot cancel.
    using Progress = std::function<void(int, int)>;

    // 0 or a message id.
    int Build(const CTeskBitmap& image, const Progress& progress = {});
    void AddImagePoints(const CTeskBitmap& image, const Progress& progress = {});
    bool IsBuilt() const { return m_bBuilt; }
    const QImage& Image() const { return m_image; }
    // The dot of a colour of hue h and saturation s (both rounded), or (-1, -1) when it
    // falls outside the map (s = 0).
    static QPoint DotOf(int hue, int saturation);

private:
    QImage m_image;
    bool m_bBuilt = false;
};
