#pragma once
// What the two calibration dialogs share: each works on one image, shows uncalibrated
// readings (option DisplayUnCal) while it lives, and holds its mouse mode from its opening
// to its end, when the mode it found comes back.
#include "framework/ToolDialog.h"

#include <QPointer>

class CImageDoc;
class QDialogButtonBox;

class CCalibrationToolDialog : public CModelessToolDialog {
    Q_OBJECT
public:
    CCalibrationToolDialog(int templateId, int captionId, int mouseMode, CImageDoc& doc, QWidget* parent);
    ~CCalibrationToolDialog() override;

protected:
    // The base opening, then the dialog's mouse mode.
    void OnInitDialog() override;
    CImageDoc* Doc() const { return m_doc; }
    QDialogButtonBox* Buttons();

private:
    QPointer<CImageDoc> m_doc;
    int m_mode;
    int m_savedMode = 0;
    bool m_modeSaved = false;
    int m_savedDisplayUnCal = 0;
};
