/*
 * Borrows two pieces of global state for a calibration dialog, the DisplayUnCal option from
 * construction and the mouse mode from OnInitDialog, and gives both back in the destructor.
 */
#include "CalibrationToolDialog.h"

#include "ImageDoc.h"

#include "core/OptionTable.h"
#include "core/StringTable.h"
#include "framework/DialogData.h"
#include "framework/FrameworkHost.h"

CCalibrationToolDialog::CCalibrationToolDialog(int templateId, int captionId, int mouseMode, CImageDoc& doc,
                                               QWidget* parent)
    : CModelessToolDialog(templateId, &doc, nullptr, parent), m_doc(&doc), m_mode(mouseMode),
      m_savedDisplayUnCal(Opt(IntOpt::DisplayUnCal))
{
    setWindowFlag(Qt::Tool);
    setWindowTitle(StringTable::Get(captionId));
    Opt(IntOpt::DisplayUnCal) = 1;
}

CCalibrationToolDialog::~CCalibrationToolDialog()
{
    // A dialog destroyed before OnInitDialog ran has saved no mode, and restoring the initial 0
    // would change the user's mode.
    if (m_modeSaved)
        SetCurrentMouseMode(m_savedMode);
    Opt(IntOpt::DisplayUnCal) = m_savedDisplayUnCal;
}

void CCalibrationToolDialog::OnInitDialog()
{
    CModelessToolDialog::OnInitDialog();
    m_savedMode = CurrentMouseMode();
    m_modeSaved = true;
    SetCurrentMouseMode(m_mode);
}

void CCalibrationToolDialog::accept()
{
    if (!ReadControls(true))
        return;
    // The QPointer turns null when the image is destroyed; with nothing to calibrate, the dialog
    // closes as if cancelled.
    if (!m_doc) {
        reject();
        return;
    }
    if (Apply(*m_doc) == 0)
        CModelessToolDialog::accept();
}

QDialogButtonBox* CCalibrationToolDialog::Buttons()
{
    return dialogdata::OkCancelHelp(this, [this] { OnHelp(); });
}
