/*
 * Lets the user calibrate image coordinates by one of four methods: none, one moved point, a known
 * distance, or three point pairs. Values travel from the document's calibration into the public
 * fields, from there into the edits, and back through ReadControls before they are used. Clicks in
 * the image fill the fields that the chosen method needs. Apply then hands the fields to the
 * matching calibration command and stores the three reference points. The fields and the edits
 * must be kept in step, since UpdateControls reads the edits back over the fields.
 */
#include "CalibrateDistanceDialog.h"

#include "CalibrationCommands.h"
#include "ImageDoc.h"

#include "analysis/Calibration.h"
#include "core/StringTable.h"
#include "framework/DialogData.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kMouseModeDistance = 4;
constexpr int kTextCaption = 27130;
// In the order of the method numbers 0 to 3, which are also the button ids and the cases in
// OnImageClick and Apply.
constexpr int kTextMethods[4] = {27131, 27132, 27133, 27134};
constexpr int kTextOldPoint = 27135, kTextNewCoordinate = 27136;
constexpr int kTextOldDistance = 27137, kTextNewDistance = 27138;
constexpr int kTextUncalibrated = 27139, kTextCalibrated = 27140;
constexpr int kTextDistanceUnits = 27141, kTextAreaUnits = 27142;
constexpr int kTextNote = 27143;

// The click state of the program run, shared by every image and dialog.
bool g_firstClickPending = true;
// Holds a usable start point only while g_firstClickPending is false.
QPoint g_firstPoint;
// The point pair that the next click fills with method 3; stays within 0 to 2.
int g_threePointIndex = 0;

// Returns the edit so that creating, naming and storing it fit in one expression.
QLineEdit* named(QLineEdit* edit, const QString& name)
{
    edit->setObjectName(name);
    return edit;
}

// Both coordinates of a point; what does not read keeps its value.
template <class Point>
bool readPoint(QLineEdit* x, QLineEdit* y, Point* p, bool report, bool ok)
{
    // The copies take the type of the point's coordinates, so one template serves integer pixel
    // points and floating-point calibrated points. With report set, an earlier failure skips the
    // remaining reads, so the user gets one message rather than a series; without it both edits
    // are read whatever failed before.
    auto vx = p->x(), vy = p->y();
    if (ok || !report)
        ok = dialogdata::Read(x, &vx, report) && ok;
    if (ok || !report)
        ok = dialogdata::Read(y, &vy, report) && ok;
    *p = {vx, vy};
    return ok;
}

} // namespace

CalibrateDistanceDialog::CalibrateDistanceDialog(CImageDoc& doc, QWidget* parent)
    : CCalibrationToolDialog(kTemplate, kTextCaption, kMouseModeDistance, doc, parent)
{
    setObjectName("calibrateDistance");

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* methods = new QVBoxLayout;
    m_method = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(StringTable::Get(kTextMethods[i]));
        b->setObjectName(QStringLiteral("method%1").arg(i));
        // The id is the method number itself, so checkedId() can be stored in method without a
        // mapping.
        m_method->addButton(b, i);
        methods->addWidget(b);
    }
    // idClicked comes from user clicks, not from setChecked, so code that checks a button has to
    // call UpdateControls itself.
    connect(m_method, &QButtonGroup::idClicked, this, [this] { UpdateControls(); });
    top->addLayout(methods);
    auto* units = new QGridLayout;
    m_distanceUnits = named(new QLineEdit, "distanceUnits");
    m_areaUnits = named(new QLineEdit, "areaUnits");
    units->addWidget(dialogdata::Label(kTextDistanceUnits, m_distanceUnits), 0, 0);
    units->addWidget(m_distanceUnits, 0, 1);
    units->addWidget(dialogdata::Label(kTextAreaUnits, m_areaUnits), 1, 0);
    units->addWidget(m_areaUnits, 1, 1);
    units->setRowStretch(2, 1);
    top->addLayout(units, 1);
    layout->addLayout(top);

    auto* onePoint = new QGridLayout;
    m_oldX = named(dialogdata::IntEdit(), "oldX");
    m_oldY = named(dialogdata::IntEdit(), "oldY");
    m_newX = named(dialogdata::DoubleEdit(), "newX");
    m_newY = named(dialogdata::DoubleEdit(), "newY");
    onePoint->addWidget(new QLabel(StringTable::Get(kTextOldPoint)), 0, 0);
    onePoint->addWidget(m_oldX, 0, 1);
    onePoint->addWidget(m_oldY, 0, 2);
    onePoint->addWidget(new QLabel(StringTable::Get(kTextNewCoordinate)), 1, 0);
    onePoint->addWidget(m_newX, 1, 1);
    onePoint->addWidget(m_newY, 1, 2);
    m_oldDistance = named(dialogdata::DoubleEdit(), "oldDistance");
    m_newDistance = named(dialogdata::DoubleEdit(), "newDistance");
    onePoint->addWidget(new QLabel(StringTable::Get(kTextOldDistance)), 0, 3);
    onePoint->addWidget(m_oldDistance, 0, 4);
    onePoint->addWidget(new QLabel(StringTable::Get(kTextNewDistance)), 1, 3);
    onePoint->addWidget(m_newDistance, 1, 4);
    onePoint->setColumnMinimumWidth(3, 80);
    // One box holds the fields of both method 1 and method 2; UpdateControls enables only the part
    // in use.
    auto* simple = new QGroupBox;
    simple->setLayout(onePoint);
    layout->addWidget(simple);

    auto* three = new QGridLayout;
    three->addWidget(new QLabel(StringTable::Get(kTextUncalibrated)), 0, 1, 1, 2, Qt::AlignHCenter);
    three->addWidget(new QLabel(StringTable::Get(kTextCalibrated)), 0, 3, 1, 2, Qt::AlignHCenter);
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        m_uncalX[i] = named(dialogdata::IntEdit(), "uncalibratedX" + n);
        m_uncalY[i] = named(dialogdata::IntEdit(), "uncalibratedY" + n);
        m_calX[i] = named(dialogdata::DoubleEdit(), "calibratedX" + n);
        m_calY[i] = named(dialogdata::DoubleEdit(), "calibratedY" + n);
        three->addWidget(new QLabel(n), i + 1, 0);
        three->addWidget(m_uncalX[i], i + 1, 1);
        three->addWidget(m_uncalY[i], i + 1, 2);
        three->addWidget(m_calX[i], i + 1, 3);
        three->addWidget(m_calY[i], i + 1, 4);
    }
    auto* threeBox = new QGroupBox;
    threeBox->setLayout(three);
    layout->addWidget(threeBox);

    auto* note = new QLabel(StringTable::Get(kTextNote));
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(Buttons());
}

CalibrateDistanceDialog::~CalibrateDistanceDialog() = default;

// Fills the fields from the document's current calibration; without a document, method, units,
// distances and point pairs keep the values they had. The one-point fields start at zero either
// way.
void CalibrateDistanceDialog::OnInitDialog()
{
    if (CImageDoc* doc = Doc()) {
        const CCalibration& cal = doc->Calibration();
        method = cal.IsXYCalibrated() ? 3 : 0;
        distanceUnits = cal.distanceUnits;
        areaUnits = cal.areaUnits;
        oldDistance = 100.0;
        // The distance fields start with a pair that matches the present calibration: 100 pixels
        // along the x axis and their calibrated length. At 0.5 units per pixel that shows 100 and
        // 50.
        const CDoublePoint a = cal.PixelToCalibrated(0, 0), b = cal.PixelToCalibrated(100, 0);
        newDistance = Distance(a, b);
        for (int i = 0; i < 3; ++i) {
            // The calibrated side is computed from the stored pixel points, so the three pairs
            // agree with the present calibration when the dialog opens.
            const CIntPoint p = cal.referencePoints[std::size_t(i)];
            const CDoublePoint c = cal.PixelToCalibrated(p);
            uncalibrated[i] = {p.x, p.y};
            calibrated[i] = {c.x, c.y};
        }
    }
    oldPoint = {};
    newCoordinate = {};
    CCalibrationToolDialog::OnInitDialog();
    // Must precede UpdateControls, which would otherwise read the still unfilled edits back into
    // the fields just set.
    fillControls();
    UpdateControls();
}

// Moves the edits into the fields and returns whether all numbers were read. With report set,
// reading of numbers stops at the first failure; without it each edit is tried, so one half-typed
// number does not hold back the others. Method and units are taken over in both cases, even when
// the result is false.
bool CalibrateDistanceDialog::ReadControls(bool report)
{
    bool ok = readPoint(m_oldX, m_oldY, &oldPoint, report, true);
    ok = readPoint(m_newX, m_newY, &newCoordinate, report, ok);
    if (ok || !report)
        ok = dialogdata::Read(m_oldDistance, &oldDistance, report) && ok;
    if (ok || !report)
        ok = dialogdata::Read(m_newDistance, &newDistance, report) && ok;
    for (int i = 0; i < 3; ++i) {
        ok = readPoint(m_uncalX[i], m_uncalY[i], &uncalibrated[i], report, ok);
        ok = readPoint(m_calX[i], m_calY[i], &calibrated[i], report, ok);
    }
    method = m_method->checkedId();
    distanceUnits = m_distanceUnits->text();
    areaUnits = m_areaUnits->text();
    return ok;
}

void CalibrateDistanceDialog::fillControls()
{
    // button() gives null for an id without a button, such as the -1 that checkedId() returns when
    // nothing is checked.
    if (QAbstractButton* b = m_method->button(method))
        b->setChecked(true);
    dialogdata::Show(m_oldX, oldPoint.x());
    dialogdata::Show(m_oldY, oldPoint.y());
    dialogdata::Show(m_newX, newCoordinate.x());
    dialogdata::Show(m_newY, newCoordinate.y());
    dialogdata::Show(m_oldDistance, oldDistance);
    dialogdata::Show(m_newDistance, newDistance);
    for (int i = 0; i < 3; ++i) {
        dialogdata::Show(m_uncalX[i], uncalibrated[i].x());
        dialogdata::Show(m_uncalY[i], uncalibrated[i].y());
        dialogdata::Show(m_calX[i], calibrated[i].x());
        dialogdata::Show(m_calY[i], calibrated[i].y());
    }
    m_distanceUnits->setText(distanceUnits);
    m_areaUnits->setText(areaUnits);
}

// Enables the edits of the chosen method and disables the rest. It reads the controls first
// because a click on a radio button changes only the button, not yet the method field. Method 0
// leaves all coordinate and distance edits disabled, while the unit edits stay usable.
void CalibrateDistanceDialog::UpdateControls()
{
    ReadControls(false);
    for (QLineEdit* e : {m_oldX, m_oldY, m_newX, m_newY})
        e->setEnabled(method == 1);
    m_oldDistance->setEnabled(method == 2);
    m_newDistance->setEnabled(method == 2);
    for (int i = 0; i < 3; ++i)
        for (QLineEdit* e : {m_uncalX[i], m_uncalY[i], m_calX[i], m_calY[i]})
            e->setEnabled(method == 3);
}

void CalibrateDistanceDialog::OnImageClick(const QPoint& image)
{
    // Takes over what the user has typed so far, without messages; fillControls below rewrites
    // every edit and would otherwise replace that text with older values.
    ReadControls(false);
    switch (method) {
    case 0:
        // A click while uncalibrated switches to the one-point method and already counts as its
        // point.
        method = 1;
        oldPoint = image;
        break;
    case 1:
        oldPoint = image;
        break;
    case 2:
        // Clicks work in pairs: the first stores the start and shows 0, the second shows the
        // length in pixels. Clicks at (10, 20) and (13, 24) give dx 3, dy 4 and a distance of 5; a
        // third click starts a new pair.
        if (g_firstClickPending) {
            g_firstPoint = image;
            oldDistance = 0;
        } else {
            const double dx = image.x() - g_firstPoint.x(), dy = image.y() - g_firstPoint.y();
            oldDistance = std::sqrt(dx * dx + dy * dy);
        }
        g_firstClickPending = !g_firstClickPending;
        break;
    case 3:
        uncalibrated[g_threePointIndex] = image;
        // Goes 0, 1, 2 and back to 0, so a fourth click replaces the first point again.
        g_threePointIndex = (g_threePointIndex + 1) % 3;
        break;
    default:
        break;
    }
    fillControls();
    UpdateControls();
}

// Returns 0, or the code of the command that failed, in which case the reference points stay as
// they were. Method 0 shares the default branch, which removes the calibration but still passes
// the units on. On success the three pixel points are stored whichever method ran, so the next
// opening of the dialog shows them again.
int CalibrateDistanceDialog::Apply(CImageDoc& doc)
{
    int r = 0;
    switch (method) {
    case 1:
        r = CalibrateTranslation(doc, oldPoint.x(), oldPoint.y(), newCoordinate.x(), newCoordinate.y(), distanceUnits,
                                 areaUnits);
        break;
    case 2:
        r = CalibrateScaling(doc, oldDistance, newDistance, distanceUnits, areaUnits);
        break;
    case 3:
        r = CalibrateXYThreePointsFromPoints(doc, uncalibrated, calibrated, distanceUnits, areaUnits);
        break;
    default:
        r = UncalibrateXY(doc, distanceUnits, areaUnits);
        break;
    }
    if (r != 0)
        return r;
    // Kept only once applied, after the undo snapshot: Undo brings the old ones back too.
    for (int i = 0; i < 3; ++i)
        doc.Calibration().referencePoints[std::size_t(i)] = {uncalibrated[i].x(), uncalibrated[i].y()};
    return 0;
}
