#pragma once
// Image, Properties...: what is known about the active image, read-only.
#include <QDialog>
#include <QStringList>

class CImageDoc;

// The dialog's fourteen values, in its order: path, width, height, bits per pixel, colours,
// image modified, pixels, bytes in memory, annotation objects, planes modified, annotations
// modified, calibration modified, intensity calibrated, distance calibrated.
QStringList ImagePropertyValues(const CImageDoc& doc);
// 2 to the power of the depth, where 32 bits hold no more colours than 24.
long long MaxColorsOf(int bitsPerPixel);
// The bitmap's pixels and a header's worth.
long long ApproximateImageBytes(int width, int height, int bitsPerPixel);

class CImagePropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit CImagePropertiesDialog(const CImageDoc& doc, QWidget* parent = nullptr);
};
