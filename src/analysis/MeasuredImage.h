#pragma once
#include "PlaneGeometry.h"

#include "kit/KitBitmap.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class CCalibration;

// What the object map and the measurements need from the image they measure: its size,
// pixels, calibration and overlay planes. The image document implements it.
class IMeasuredImage {
public:
    virtual ~IMeasuredImage() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    bool IsPointInImage(int x, int y) const { return x >= 0 && y >= 0 && x < Width() && y < Height(); }

    virtual CCalibration& Calibration() = 0;
    // 16-bit red, green and blue of pixels x0 .. x1 - 1 of row y (deep grey: the value in
    // all three).
    virtual void GetRowRgb(int y, int x0, int x1, std::uint16_t* red, std::uint16_t* green,
                           std::uint16_t* blue) const = 0;
    // Images whose pixels index a table of colours (palette images, and deep grey ones whose
    // value is its own grey) fill the table and return true, so that passes over many
    // pixels look colours up per index; the others are read through GetRowRgb.
    virtual bool GetColorTable(std::vector<std::array<std::uint16_t, 3>>& table) const
    {
        table.clear();
        return false;
    }
    // The table indexes of pixels x0 .. x1 - 1 of row y.
    virtual void GetRowIndexes(int /*y*/, int x0, int x1, std::uint16_t* indexes) const
    {
        for (int x = x0; x < x1; ++x)
            indexes[x - x0] = 0;
    }
    // The raw value an intensity calibration applies to: deep grey value, else intensity.
    virtual int GetPixelValue(int x, int y) const = 0;
    // The cursor readout's mean calibrated intensity at a point.
    virtual double ReadoutIntensity(int x, int y) = 0;

    // Overlay plane 0..4 as a one-bit record of the image's size, made on first use; null
    // when it cannot be had.
    virtual KitBitmap* Plane(int index) = 0;
    // The plane's pixels changed: drop cached state, mark it modified.
    virtual void PlaneChanged(int index) = 0;
    // Both ends included; 0 or a message id.
    virtual int DrawPlaneLine(int index, CIntPoint a, CIntPoint b, bool set) = 0;
    // Text centred on its base line at (x, y), set or cleared pixels; 0 or a message id.
    virtual int DrawPlaneText(int index, int x, int y, const QString& text, bool set) = 0;

    virtual int MouseMode() const = 0;
    virtual void InvalidateView() = 0;
};
