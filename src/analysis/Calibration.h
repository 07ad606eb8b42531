#pragma once
#include "AnalysisProgress.h"
#include "PlaneGeometry.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

class IMeasurementSink;

// One image's spatial calibration (an affine pixel-to-unit matrix) and intensity
// calibration (a lookup table), with the ".cal" side file that keeps them.
class CCalibration {
public:
    CCalibration();
    virtual ~CCalibration() = default;
    CCalibration(const CCalibration&) = delete;
    CCalibration& operator=(const CCalibration&) = delete;

    // Defaults; the unit texts and the matrix stay as they are.
    void Reset();

    bool IsXYCalibrated() const { return m_xyCalibrated; }
    bool IsIntensityCalibrated() const { return m_intensityCalibrated; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    CDoublePoint PixelToCalibrated(int x, int y) const
    {
        if (!m_xyCalibrated)
            return {double(x), double(y)};
        return {m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]};
    }
    CDoublePoint PixelToCalibrated(const CIntPoint& p) const { return PixelToCalibrated(p.x, p.y); }
    CIntPoint CalibratedToPixel(const CDoublePoint& c) const;

    // The table's value for v; a value beyond the table switches the intensity calibration
    // off (kMsgCalibrationInvalid, once) and reads as itself.
    double GetCalibratedIntensity(int v)
    {
        if (!m_intensityCalibrated || v < 0)
            return double(v);
        if (v >= m_maxIntensities || v >= m_entries)
            return tableNoLongerValid(v);
        return m_table[std::size_t(v)];
    }

    void UncalibrateXY();
    void UncalibrateIntensity();

    int CalibrateTranslation(const CIntPoint& pixel, const CDoublePoint& calibrated);
    int CalibrateScaling(double pixelDistance, double calibratedDistance);
    int CalibrateThreePoints(const CIntPoint pixel[3], const CDoublePoint calibrated[3]);
    int SolveThreePoints(const CIntPoint pixel[3], const CDoublePoint calibrated[3]);
    int ResetXYMatrix();

    int CalibrateIntensity(const double pixel[2], const double calibrated[2], const QString& units);
    // Pairs of (pixel value, calibrated value) from two worksheet columns; no worksheet is
    // kMsgNoWorksheet.
    int CalibrateFromWorksheet(IMeasurementSink* sheet, int pixelColumn, int calibratedColumn,
                               const QString& units);

    void CopyFrom(const CCalibration& other);
    void SetMaxIntensities(int levels) { m_maxIntensities = levels; }
    int MaxIntensities() const { return m_maxIntensities; }

    int Save(const QString& imagePath, const AnalysisProgress& progress = {});
    int Load(const QString& imagePath, int imageHeight, const AnalysisProgress& progress = {});
    static QString GetFileName(const QString& imagePath);

    // Fields the calibration dialogs read and set directly.
    int intensityMethod = 0;
    std::array<CIntPoint, 3> referencePoints;
    QString distanceUnits, areaUnits, intensityUnits;

    // m00, m01, m02, m10, m11, m12.
    const std::array<double, 6>& Matrix() const { return m; }
    void SetMatrix(const std::array<double, 6>& matrix) { m = matrix; }
    const std::vector<double>& Table() const { return m_table; }
    int TableEntries() const { return m_entries; }
    int ImageHeight() const { return m_imageHeight; }

private:
    double tableNoLongerValid(int v);
    bool replaceTable(const double* values, int count);
    int loadVersion3(const QByteArray& bytes, const QString& fileName, const AnalysisProgress& progress);
    int loadTable(const QByteArray& bytes, const QString& fileName, const AnalysisProgress& progress);
    int loadLegacyRecord(const QByteArray& bytes, const QString& fileName);
    void buildIntensityTable(std::vector<double>& values, std::vector<char>& given) const;

    int m_imageHeight = 0;
    bool m_xyCalibrated = false;
    std::array<double, 6> m{1, 0, 0, 0, 1, 0};
    bool m_intensityCalibrated = false;
    std::vector<double> m_table;
    int m_entries = 0;
    bool m_modified = false;
    int m_maxIntensities = 256;
};
