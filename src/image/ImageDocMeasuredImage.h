#pragma once
#include "analysis/MeasuredImage.h"

#include <QObject>

class CImageDoc;

// The image document as the object map and the measurements see it. One lives beside each
// document that is measured, as its child, and its object map is bound to it.
class CImageDocMeasuredImage : public QObject, public IMeasuredImage {
    Q_OBJECT
public:
    // The document's adapter, made and bound to its object map on first use.
    static CImageDocMeasuredImage& For(CImageDoc& doc);
    ~CImageDocMeasuredImage() override;

    int Width() const override;
    int Height() const override;
    CCalibration& Calibration() override;
    void GetRowRgb(int y, int x0, int x1, std::uint16_t* red, std::uint16_t* green,
                   std::uint16_t* blue) const override;
    bool GetColorTable(std::vector<std::array<std::uint16_t, 3>>& table) const override;
    void GetRowIndexes(int y, int x0, int x1, std::uint16_t* indexes) const override;
    int GetPixelValue(int x, int y) const override;
    double ReadoutIntensity(int x, int y) override;
    KitBitmap* Plane(int index) override;
    void PlaneChanged(int index) override;
    int DrawPlaneLine(int index, CIntPoint a, CIntPoint b, bool set) override;
    int DrawPlaneText(int index, int x, int y, const QString& text, bool set) override;
    int MouseMode() const override;
    void InvalidateView() override;

    CImageDoc& Document() const { return m_doc; }

private:
    explicit CImageDocMeasuredImage(CImageDoc& doc);
    CImageDoc& m_doc;
};
