#pragma once
// The automation object "Velmora.Image" of one image document: the methods of its dispatch
// table in the table's order, each a thin call into the module that does the work (the
// document's file road and geometry, the measuring commands, ...). It is a child of its
// document and goes with it, so a macro variable that holds it sees "Object no longer
// exists" once the image is closed. Families live in files of their own:
// ImageAutomationFile.cpp (file, geometry, undo), ImageAutomationColor.cpp,
// ImageAutomationMeasure.cpp (thresholds, objects, pixels, measuring clicks),
// ImageAutomationCalibration.cpp.
#include <QObject>
#include <QVariant>

class CImageDoc;

class CImageAutomation : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width)
    Q_PROPERTY(int Height READ Height)
    Q_PROPERTY(int BitsPerPixel READ BitsPerPixel)
public:
    explicit CImageAutomation(CImageDoc& doc);

    CImageDoc& Document() const { return m_doc; }
    // The image document behind an object that automation handed out, or nullptr.
    static CImageDoc* DocumentOf(QObject* object);

    int Width() const;
    int Height() const;
    int BitsPerPixel() const;

    Q_INVOKABLE int ConvertToGrayScale();
    Q_INVOKABLE int Show();
    Q_INVOKABLE int Rotate(double angle, bool flags, int red, int green, int blue);
    Q_INVOKABLE int SaveAs(const QString& path, int format, int bitsPerPixel, int quality, int overwrite);
    Q_INVOKABLE int Save();
    Q_INVOKABLE int Activate();
    Q_INVOKABLE int MakePermanent();
    Q_INVOKABLE int Resize(int width, int height);
    Q_INVOKABLE int Resample(int width, int height);
    Q_INVOKABLE int FlipHorizontal();
    Q_INVOKABLE int FlipVertical();
    Q_INVOKABLE int Undo();
    Q_INVOKABLE QObject* Duplicate();
    Q_INVOKABLE int SetZoomLevel(double zoom);
    Q_INVOKABLE int RestoreImage();
    Q_INVOKABLE int IntensityThreshold(int overlay, int count, const QVariant& left, const QVariant& right);
    Q_INVOKABLE int ColorThreshold(int overlay, bool includeMono, int count, const QVariant& left, const QVariant& top,
                                   const QVariant& right, const QVariant& bottom);
    Q_INVOKABLE int SetPixelIntensity(int x, int y, int value);
    Q_INVOKABLE int GetPixelIntensity(int x, int y);
    Q_INVOKABLE int CountObjects(int overlay);
    Q_INVOKABLE int MeasureObjects(int overlay);
    Q_INVOKABLE int SetDistanceUnits(const QString& units);
    Q_INVOKABLE int SetAreaUnits(const QString& units);
    Q_INVOKABLE int SetIntensityUnits(const QString& units);
    Q_INVOKABLE int UncalibrateXY(const QString& distanceUnits, const QString& areaUnits);
    Q_INVOKABLE int CalibrateTranslation(int x, int y, double calibratedX, double calibratedY,
                                         const QString& distanceUnits, const QString& areaUnits);
    Q_INVOKABLE int CalibrateScaling(double hardwareDistance, double calibratedDistance, const QString& distanceUnits,
                                     const QString& areaUnits);
    Q_INVOKABLE int CalibrateXYThreePoints(const QVariant& pixelPoints, const QVariant& calibratedPoints,
                                           const QString& distanceUnits, const QString& areaUnits);
    Q_INVOKABLE int CopyCalibrations(QObject* source);
    Q_INVOKABLE int UncalibrateIntensity(const QString& units);
    Q_INVOKABLE int CalibrateIntensity(double uncalibrated1, double uncalibrated2, double calibrated1,
                                       double calibrated2, const QString& units);
    Q_INVOKABLE int CalibrateIntensityFromWorksheet(int pixelColumn, int calibratedColumn, const QString& units);
    Q_INVOKABLE int GetNumberOfObjectAt(int x, int y);
    Q_INVOKABLE int EliminateObject(int number);
    Q_INVOKABLE int EliminateObjectAt(int x, int y);
    Q_INVOKABLE int TestFunc(int& value);
    Q_INVOKABLE int MeasurementLeftClick(int x, int y);
    Q_INVOKABLE int MeasurementRightClick(int x, int y);
    Q_INVOKABLE int EndMeasurement();
    Q_INVOKABLE int MeasurementBackspace();

private:
    CImageDoc& m_doc;
};
