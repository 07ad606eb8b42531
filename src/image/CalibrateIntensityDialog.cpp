/*
 * Collects an intensity calibration for one image, typed or picked by clicking pixels, and applies
 * it through the calibration commands. OnInitDialog loads the fields from the image and from the
 * values last applied in this run, then fills the controls from them. Fields and controls are two
 * copies of one state: ReadControls moves text to fields and fillControls moves fields to text.
 * Code that changes a field must therefore call fillControls before UpdateControls, which reads
 * the controls again. OK runs through the base class, which calls ReadControls and then Apply.
 */
#include "CalibrateIntensityDialog.h"

#include "CalibrationCommands.h"
#include "ImageDoc.h"

#include "analysis/Calibration.h"
#include "analysis/ColumnNames.h"
#include "analysis/Measurement.h"
#include "analysis/MeasurementSink.h"
#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"
#include "framework/DialogData.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Must equal kModeIntensity in CalibrationClickMode.cpp, as that mode routes the clicks to this
// dialog.
constexpr int kMouseModePick = 5;
constexpr int kTextCaption = 27110;
constexpr int kTextIntensity1 = 27111, kTextIntensity2 = 27112;
constexpr int kTextUncalibrated = 27113, kTextCalibrated = 27114;
constexpr int kTextMethods[3] = {27115, 27116, 27117};
constexpr int kTextUnits = 27118;
constexpr int kTextCalibratedColumn = 27119, kTextUncalibratedColumn = 27120;
constexpr int kTextNote = 27121;

// What the last applied dialog left, for the next one of the program run, whatever image.
int g_lastUncalibrated1 = 0;
int g_lastUncalibrated2 = 255;
QString g_lastUncalibratedColumn = QStringLiteral("A");
QString g_lastCalibratedColumn = QStringLiteral("B");

QLineEdit* columnEdit(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setMaxLength(2);
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("MMMM")));
    return edit;
}

// The zero-based column a name gives; a bad name is told with the name itself.
int column(const QString& name, int* index)
{
    // The index is written whether or not the name parses, so callers use it only after a result
    // of 0.
    int error = 0;
    *index = ParseColumnName(name, &error);
    if (error) {
        ReportErrorWithText(kMsgBadColumnName, name);
        return kMsgBadColumnName;
    }
    return 0;
}

} // namespace

CalibrateIntensityDialog::CalibrateIntensityDialog(CImageDoc& doc, QWidget* parent)
    : CCalibrationToolDialog(kTemplate, kTextCaption, kMouseModePick, doc, parent)
{
    setObjectName("calibrateIntensity");

    auto* layout = new QVBoxLayout(this);
    m_method = new QButtonGroup(this);
    // The loop index becomes the button id and so the value of method: 0 clears the calibration, 1
    // uses two points, 2 uses worksheet columns. The order of kTextMethods has to match.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(StringTable::Get(kTextMethods[i]));
        b->setObjectName(QStringLiteral("method%1").arg(i));
        m_method->addButton(b, i);
        layout->addWidget(b);
    }
    // idClicked follows a click of the user, not setChecked, so code that checks a button through
    // fillControls has to call UpdateControls itself.
    connect(m_method, &QButtonGroup::idClicked, this, [this] { UpdateControls(); });

    auto* grid = new QGridLayout;
    m_uncal1 = dialogdata::IntEdit();
    m_uncal2 = dialogdata::IntEdit();
    m_cal1 = dialogdata::DoubleEdit();
    m_cal2 = dialogdata::DoubleEdit();
    m_uncal1->setObjectName("uncalibrated1");
    m_uncal2->setObjectName("uncalibrated2");
    m_cal1->setObjectName("calibrated1");
    m_cal2->setObjectName("calibrated2");
    grid->addWidget(new QLabel(StringTable::Get(kTextIntensity1)), 0, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel(StringTable::Get(kTextIntensity2)), 0, 2, Qt::AlignHCenter);
    grid->addWidget(dialogdata::Label(kTextUncalibrated, m_uncal1), 1, 0);
    grid->addWidget(m_uncal1, 1, 1);
    grid->addWidget(m_uncal2, 1, 2);
    grid->addWidget(dialogdata::Label(kTextCalibrated, m_cal1), 2, 0);
    grid->addWidget(m_cal1, 2, 1);
    grid->addWidget(m_cal2, 2, 2);
    layout->addLayout(grid);
    m_note = new QLabel;
    m_note->setObjectName("note");
    m_note->setWordWrap(true);
    layout->addWidget(m_note);

    auto* columns = new QGridLayout;
    m_uncalColumn = columnEdit("uncalibratedColumn");
    m_calColumn = columnEdit("calibratedColumn");
    columns->addWidget(dialogdata::Label(kTextUncalibratedColumn, m_uncalColumn), 0, 0);
    columns->addWidget(m_uncalColumn, 0, 1);
    columns->addWidget(dialogdata::Label(kTextCalibratedColumn, m_calColumn), 1, 0);
    columns->addWidget(m_calColumn, 1, 1);
    m_units = new QLineEdit;
    m_units->setObjectName("units");
    columns->addWidget(dialogdata::Label(kTextUnits, m_units), 2, 0);
    columns->addWidget(m_units, 2, 1, 1, 2);
    columns->setColumnStretch(2, 1);
    layout->addLayout(columns);
    layout->addWidget(Buttons());
}

CalibrateIntensityDialog::~CalibrateIntensityDialog() = default;

void CalibrateIntensityDialog::OnInitDialog()
{
    uncalibrated1 = g_lastUncalibrated1;
    uncalibrated2 = g_lastUncalibrated2;
    uncalibratedColumn = g_lastUncalibratedColumn;
    calibratedColumn = g_lastCalibratedColumn;
    if (CImageDoc* doc = Doc()) {
        CCalibration& cal = doc->Calibration();
        method = cal.intensityMethod;
        units = cal.intensityUnits;
        // The remembered pixel values are run through the image's present calibration, so the
        // dialog opens with two points taken from it. Before anything has been applied these are
        // pixels 0 and 255.
        calibrated1 = cal.GetCalibratedIntensity(uncalibrated1);
        calibrated2 = cal.GetCalibratedIntensity(uncalibrated2);
    }
    CCalibrationToolDialog::OnInitDialog();
    // An even count sends the next click to the first intensity, the one nextField names.
    clickCount = 0;
    nextField = StringTable::Get(kTextIntensity1);
    fillControls();
    UpdateControls();
}

// With report on, reading stops at the first bad number, so the user is told of one problem at a
// time. With it off, all four numbers are tried: if the first is bad, the other three are still
// read, and the "&& ok" behind each call keeps the result false. The method and the texts are
// taken in both cases.
bool CalibrateIntensityDialog::ReadControls(bool report)
{
    bool ok = dialogdata::Read(m_uncal1, &uncalibrated1, report);
    if (ok || !report)
        ok = dialogdata::Read(m_uncal2, &uncalibrated2, report) && ok;
    if (ok || !report)
        ok = dialogdata::Read(m_cal1, &calibrated1, report) && ok;
    if (ok || !report)
        ok = dialogdata::Read(m_cal2, &calibrated2, report) && ok;
    method = m_method->checkedId();
    units = m_units->text();
    calibratedColumn = m_calColumn->text();
    uncalibratedColumn = m_uncalColumn->text();
    return ok;
}

void CalibrateIntensityDialog::fillControls()
{
    dialogdata::Show(m_uncal1, uncalibrated1);
    dialogdata::Show(m_uncal2, uncalibrated2);
    dialogdata::Show(m_cal1, calibrated1);
    dialogdata::Show(m_cal2, calibrated2);
    // A method of -1 has no button, and the group is then left as it is.
    if (QAbstractButton* b = m_method->button(method))
        b->setChecked(true);
    m_units->setText(units);
    m_calColumn->setText(calibratedColumn);
    m_uncalColumn->setText(uncalibratedColumn);
    m_note->setText(StringTable::Get(kTextNote) + QLatin1Char(' ') + nextField);
}

void CalibrateIntensityDialog::UpdateControls()
{
    // Brings method in line with the checked button before it decides which edits are enabled. The
    // read is silent because a half-typed number is no error at this point.
    ReadControls(false);
    const bool twoPoints = method == 1, columns = method == 2;
    for (QLineEdit* e : {m_uncal2, m_uncal1, m_cal1, m_cal2})
        e->setEnabled(twoPoints);
    m_uncalColumn->setEnabled(columns);
    m_calColumn->setEnabled(columns);
}

void CalibrateIntensityDialog::OnImageClick(int pixelValue)
{
    // Takes what the user typed since the last read; otherwise fillControls below would replace it
    // with older field values.
    ReadControls(false);
    if (method == 2) {
        CMeasurementContext& ctx = TheMeasurementContext();
        int col = 0;
        if (column(uncalibratedColumn, &col) != 0)
            return;
        IMeasurementSink* sheet = ctx.Sheet(true);
        if (!sheet)
            return;
        // The column's length serves as the row to write: with a length of 3 the value goes to row
        // 3 and ScrollToRow gets 4.
        const int row = sheet->GetColumnLength(col);
        if (const int r = sheet->PutCellNumber(col, row, pixelValue)) {
            ReportError(r);
            return;
        }
        sheet->ScrollToRow(row + 1);
        return;
    }
    // Clicks alternate: count 0 sets uncalibrated1, count 1 sets uncalibrated2, and count 2 sets
    // uncalibrated1 again, so further clicks replace earlier picks.
    if (clickCount % 2 == 0) {
        uncalibrated1 = pixelValue;
        nextField = StringTable::Get(kTextIntensity2);
    } else {
        uncalibrated2 = pixelValue;
        nextField = StringTable::Get(kTextIntensity1);
    }
    // A click while method is 0 or -1 switches the dialog to two points.
    method = 1;
    // The order matters: UpdateControls reads the controls back, so without filling them first the
    // old text would overwrite the picked value.
    fillControls();
    UpdateControls();
    ++clickCount;
}

int CalibrateIntensityDialog::Apply(CImageDoc& doc)
{
    int r = 0;
    switch (method) {
    case 1:
        r = CalibrateIntensity(doc, uncalibrated1, uncalibrated2, calibrated1, calibrated2, units);
        break;
    case 2: {
        int pixelColumn = 0, calibrated = 0;
        r = column(uncalibratedColumn, &pixelColumn);
        if (r == 0)
            r = column(calibratedColumn, &calibrated);
        if (r == 0)
            r = CalibrateIntensityFromWorksheet(doc, pixelColumn, calibrated, units);
        break;
    }
    // Reached with 0 and also with -1, when no button is checked; the units text is still passed
    // on.
    default:
        r = UncalibrateIntensity(doc, units);
        break;
    }
    // Leaving here on failure keeps the remembered values at those of the last successful apply.
    if (r != 0)
        return r;
    doc.Calibration().intensityMethod = method < 0 ? 0 : method;
    g_lastUncalibrated1 = uncalibrated1;
    g_lastUncalibrated2 = uncalibrated2;
    g_lastUncalibratedColumn = uncalibratedColumn;
    g_lastCalibratedColumn = calibratedColumn;
    return 0;
}
