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
    // OK: the controls read, the chosen method applied to the image; a failure of either
    // keeps the dialog open so that the user can correct the values.
    void accept() override;
    // Controls to fields; false at the first edit that does not read (told when `report`).
    virtual bool ReadControls(bool report) = 0;
    // The chosen method applied through the image's calibration work: 0 or its message id.
    virtual int Apply(CImageDoc& doc) = 0;
    CImageDoc* Doc() const { return m_doc; }
    QDialogButtonBox* Buttons();

private:
    QPointer<CImageDoc> m_doc;
    int m_mode;
    int m_savedMode = 0;
    bool m_modeSaved = false;
    int m_savedDisplayUnCal = 0;
};
