#pragma once
// "Calibrate Distance and Area": the modeless dialog of one image that sets its spatial
// calibration from one point (translation), two points (rescaling) or three points. While
// it is open the mouse mode is the distance calibration, and each click on the image fills
// the uncalibrated values of the chosen method.
#include "CalibrationToolDialog.h"

#include <QPoint>
#include <QPointF>
#include <QString>

class CImageDoc;
class QButtonGroup;
class QLineEdit;

class CalibrateDistanceDialog : public CCalibrationToolDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 185;
    CalibrateDistanceDialog(CImageDoc& doc, QWidget* parent = nullptr);
    ~CalibrateDistanceDialog() override;

    // A click on the image at an image pixel.
    void OnImageClick(const QPoint& image);

    // The fields, as the controls last read or filled them.
    int method = -1;
    QPoint oldPoint;
    QPointF newCoordinate;
    double oldDistance = 0;
    double newDistance = 0;
    QPoint uncalibrated[3];
    QPointF calibrated[3];
    QString distanceUnits;
    QString areaUnits;

protected:
    void OnInitDialog() override;
    bool ReadControls(bool report) override;
    int Apply(CImageDoc& doc) override;

private:
    void fillControls();
    void UpdateControls();

    QButtonGroup* m_method = nullptr;
    QLineEdit* m_oldX = nullptr;
    QLineEdit* m_oldY = nullptr;
    QLineEdit* m_newX = nullptr;
    QLineEdit* m_newY = nullptr;
    QLineEdit* m_oldDistance = nullptr;
    QLineEdit* m_newDistance = nullptr;
    QLineEdit* m_uncalX[3] = {};
    QLineEdit* m_uncalY[3] = {};
    QLineEdit* m_calX[3] = {};
    QLineEdit* m_calY[3] = {};
    QLineEdit* m_distanceUnits = nullptr;
    QLineEdit* m_areaUnits = nullptr;
};
