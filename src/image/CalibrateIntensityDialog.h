#pragma once
// "Calibrate Intensity": the modeless dialog of one image that sets its intensity
// calibration from two points or from two worksheet columns. While it is open the mouse
// mode is the intensity pick, and each click on the image fills the next uncalibrated
// value (or, with worksheet columns, appends the pixel value to the uncalibrated column).
#include "CalibrationToolDialog.h"

#include <QString>

class CImageDoc;
class QButtonGroup;
class QLabel;
class QLineEdit;

class CalibrateIntensityDialog : public CCalibrationToolDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 184;
    CalibrateIntensityDialog(CImageDoc& doc, QWidget* parent = nullptr);
    ~CalibrateIntensityDialog() override;

    // A click on the image with its raw pixel value.
    void OnImageClick(int pixelValue);

    // The fields, as the controls last read or filled them.
    int uncalibrated2 = 0;
    int uncalibrated1 = 0;
    double calibrated1 = 0;
    double calibrated2 = 0;
    int method = -1;
    QString units;
    QString nextField;
    QString calibratedColumn;
    QString uncalibratedColumn;
    int clickCount = 0;

protected:
    void OnInitDialog() override;
    bool ReadControls(bool report) override;
    int Apply(CImageDoc& doc) override;

private:
    void fillControls();
    void UpdateControls();

    QButtonGroup* m_method = nullptr;
    QLineEdit* m_uncal1 = nullptr;
    QLineEdit* m_uncal2 = nullptr;
    QLineEdit* m_cal1 = nullptr;
    QLineEdit* m_cal2 = nullptr;
    QLineEdit* m_units = nullptr;
    QLineEdit* m_uncalColumn = nullptr;
    QLineEdit* m_calColumn = nullptr;
    QLabel* m_note = nullptr;
};
