/*
 * Builds and runs the modeless tracking dialog, which feeds a start pixel and one of eight
 * directions to a CTracker and shows where the tracker has got to. The constructor only lays out
 * widgets and connects signals; OnInitDialog creates the tracker and host and switches the mouse
 * mode, so it must run before a button or the mouse drives the tracker. The text fields hold
 * calibrated values: readControls turns them into a pixel for the tracker, and showControls writes
 * them back after a step or mouse action. m_running bars a second start while a run pumps events,
 * and m_busy keeps edited() from resetting the tracker.
 */
#include "TrackingDialog.h"

#include "ImageDoc.h"
#include "ImageDocMeasuredImage.h"

#include "analysis/Measurement.h"
#include "analysis/MeasurementSettingsModel.h"
#include "analysis/MeasurementSettingsSheet.h"
#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/Recorder.h"
#include "core/StringTable.h"
#include "framework/FrameworkHost.h"

#include <QButtonGroup>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kTemplate = 516;
constexpr int kEdgeCaption = 43300;
constexpr int kStartGroup = 43301, kDirectionGroup = 43302, kXLabel = 43303, kYLabel = 43304, kNote = 43305;
constexpr int kManualGroup = 43306, kFirstDirectionName = 43307; // N, NE, ... NW
constexpr int kAutomaticGroup = 43315, kStartText = 43316, kStopText = 43317, kSingleGroup = 43318;
constexpr int kForwardText = 43319, kBackText = 43320, kSettingsText = 43321, kCloseText = 43322, kHelpText = 43323;
constexpr int kManualIds[8] = {103, 104, 105, 106, 107, 108, 109, 110}; // N .. NW
// Index 0 to 7 runs clockwise from N in kManualIds, kSteps, kPlaces and the caption ids alike, and
// is also the radio button id. Reordering one table means reordering them all.
constexpr CIntPoint kSteps[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
// Compass places of the eight directions in a 3 x 3 grid (row, column).
constexpr int kPlaces[8][2] = {{0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}};

QString T(int id) { return StringTable::Get(id); }

// Enough digits that the text reads back as the same value, so the start pixel survives
// the round trip through the calibration.
QString format(double v)
{
    // 15 digits keep 0.1 as "0.1"; the sum 0.1 + 0.2 does not read back from 15 digits, so it gets
    // 17, which is enough for every finite double.
    const QString shortText = QString::number(v, 'g', 15);
    return shortText.toDouble() == v ? shortText : QString::number(v, 'g', 17);
}

} // namespace

CIntPoint CTrackingDialog::DirectionStep(int index) { return kSteps[index >= 0 && index < 8 ? index : 0]; }

int CTrackingDialog::DirectionIndex(CIntPoint step)
{
    for (int i = 0; i < 8; ++i)
        if (kSteps[i] == step)
            return i;
    // A zero step, as a drag that has not moved gives, also ends up here as N.
    return 0;
}

CIntPoint CTrackingDialog::DragDirection(CIntPoint from, CIntPoint to)
{
    // A vertical drag is settled first, because the slope below would divide by zero. Equal points
    // give {0, 0}.
    if (to.x == from.x)
        return {0, to.y > from.y ? 1 : to.y < from.y ? -1 : 0};
    const double slope = double(to.y - from.y) / double(to.x - from.x);
    const int sx = to.x > from.x ? 1 : -1, sy = to.y > from.y ? 1 : -1;
    // The slope limits 0.5 and 2 split the plane into eight sectors. From (10, 10), a drag to (20,
    // 14) has slope 0.4 and gives E {1, 0}; to (20, 17) it is 0.7 and gives SE {1, 1}; to (12, 20)
    // it is 5 and gives S {0, 1}. A level drag sets sy to -1, but returns here before sy is used.
    if (std::abs(slope) <= 0.5)
        return {sx, 0};
    if (std::abs(slope) < 2)
        return {sx, sy};
    return {0, sy};
}

CTrackingDialog::CTrackingDialog(CImageDoc& doc, bool edgeMode)
    : CModelessToolDialog(kTemplate, &doc, nullptr), m_doc(doc), m_edge(edgeMode)
{
    setWindowTitle(edgeMode ? T(kEdgeCaption) : T(kTextLineTracking));
    auto* layout = new QVBoxLayout(this);

    auto* start = new QGroupBox(T(kStartGroup));
    auto* startLayout = new QHBoxLayout(start);
    auto* directionBox = new QGroupBox(T(kDirectionGroup));
    auto* compass = new QGridLayout(directionBox);
    m_directions = new QButtonGroup(this);
    for (int i = 0; i < 8; ++i) {
        auto* radio = new QRadioButton;
        radio->setObjectName(QString("direction%1").arg(i));
        m_directions->addButton(radio, i);
        compass->addWidget(radio, kPlaces[i][0], kPlaces[i][1], Qt::AlignCenter);
    }
    auto* rose = new QLabel(QString::fromUtf8("\u2735"));
    rose->setAlignment(Qt::AlignCenter);
    compass->addWidget(rose, 1, 1);
    startLayout->addWidget(directionBox);
    auto* where = new QGridLayout;
    m_x = new QLineEdit;
    m_y = new QLineEdit;
    for (QLineEdit* e : {m_x, m_y}) {
        auto* validator = new QDoubleValidator(e);
        validator->setLocale(QLocale::c());
        e->setValidator(validator);
        // textEdited fires for typing only, not for setText, so showControls can refresh the
        // fields without resetting the tracker.
        connect(e, &QLineEdit::textEdited, this, &CTrackingDialog::edited);
    }
    auto* xLabel = new QLabel(T(kXLabel));
    auto* yLabel = new QLabel(T(kYLabel));
    xLabel->setBuddy(m_x);
    yLabel->setBuddy(m_y);
    where->addWidget(xLabel, 0, 0);
    where->addWidget(m_x, 0, 1);
    where->addWidget(yLabel, 1, 0);
    where->addWidget(m_y, 1, 1);
    auto* note = new QLabel(T(kNote));
    note->setWordWrap(true);
    where->addWidget(note, 2, 0, 1, 2);
    startLayout->addLayout(where, 1);
    layout->addWidget(start);
    // idClicked likewise comes from the user's click and not from setChecked in showControls.
    connect(m_directions, &QButtonGroup::idClicked, this, [this](int) { edited(); });

    auto* lower = new QHBoxLayout;
    auto* manual = new QGroupBox(T(kManualGroup));
    auto* manualGrid = new QGridLayout(manual);
    for (int i = 0; i < 8; ++i) {
        auto* b = new QPushButton(T(kFirstDirectionName + i));
        // An auto-default button would be pressed by Enter in a coordinate field and make a step
        // nobody asked for.
        b->setAutoDefault(false);
        m_buttons.push_back({kManualIds[i], b});
        manualGrid->addWidget(b, kPlaces[i][0], kPlaces[i][1]);
        connect(b, &QPushButton::clicked, this, [this, i] { manualStep(i); });
    }
    auto* rose2 = new QLabel(QString::fromUtf8("\u2735"));
    rose2->setAlignment(Qt::AlignCenter);
    manualGrid->addWidget(rose2, 1, 1);
    lower->addWidget(manual);

    auto* right = new QVBoxLayout;
    auto makeButton = [this](int id, int text) {
        auto* b = new QPushButton(T(text));
        b->setAutoDefault(false);
        m_buttons.push_back({id, b});
        return b;
    };
    auto* automatic = new QGroupBox(T(kAutomaticGroup));
    auto* automaticLayout = new QHBoxLayout(automatic);
    automaticLayout->addWidget(makeButton(kStart, kStartText));
    automaticLayout->addWidget(makeButton(kStop, kStopText));
    right->addWidget(automatic);
    auto* single = new QGroupBox(T(kSingleGroup));
    auto* singleLayout = new QHBoxLayout(single);
    singleLayout->addWidget(makeButton(kForward, kForwardText));
    singleLayout->addWidget(makeButton(kBack, kBackText));
    right->addWidget(single);
    right->addWidget(makeButton(kSettings, kSettingsText));
    auto* closing = new QHBoxLayout;
    closing->addWidget(makeButton(kClose, kCloseText));
    closing->addWidget(makeButton(kHelp, kHelpText));
    right->addLayout(closing);
    right->addStretch();
    lower->addLayout(right);
    layout->addLayout(lower);

    connect(Button(kStart), &QPushButton::clicked, this, &CTrackingDialog::onStart);
    connect(Button(kStop), &QPushButton::clicked, this, [this] { m_tracker->Stop(); });
    // The fields are read first so that the step uses the start and direction now shown; stepping
    // back works without them.
    connect(Button(kForward), &QPushButton::clicked, this, [this] {
        readControls();
        m_tracker->SingleStep();
    });
    connect(Button(kBack), &QPushButton::clicked, this, [this] { m_tracker->StepBack(); });
    connect(Button(kSettings), &QPushButton::clicked, this, [this] {
        CMeasurementSettingsSheet sheet(CMeasurementSettingsModel::Tracking, this);
        sheet.exec();
        // Init runs again however the sheet was closed, and picks up the source overlay option as
        // it stands now, limited to 0 to 4.
        m_tracker->Init(&CImageDocMeasuredImage::For(m_doc), OptClamped(IntOpt::SourceOverlay, 0, 4), m_edge);
    });
    connect(Button(kClose), &QPushButton::clicked, this, &CTrackingDialog::reject);
    connect(Button(kHelp), &QPushButton::clicked, this, [this] { OnHelp(); });
}

CTrackingDialog::~CTrackingDialog()
{
    // The tracker holds a plain pointer to m_host and to this dialog, so it goes first, while both
    // still exist.
    m_tracker.reset();
    SetCurrentMouseMode(m_savedMouseMode);
}

QPushButton* CTrackingDialog::Button(int id) const
{
    for (const auto& [i, b] : m_buttons)
        if (i == id)
            return b;
    return nullptr;
}

void CTrackingDialog::OnInitDialog()
{
    // Replaces the initial -1, so that a direction is set before the first showControls.
    m_direction = 0;
    CModelessToolDialog::OnInitDialog();
    m_tracker = std::make_unique<CTracker>(TheMeasurementContext());
    m_host = std::make_unique<CImageTrackerHost>(m_doc, this);
    m_tracker->SetHost(m_host.get());
    // The mode must be saved before it is overwritten, since the destructor puts it back.
    m_savedMouseMode = CurrentMouseMode();
    SetCurrentMouseMode(kMouseModeTracking);
    enableControls(true);
    m_tracker->Init(&CImageDocMeasuredImage::For(m_doc), OptClamped(IntOpt::SourceOverlay, 0, 4), m_edge);
    m_tracker->SetDialog(this);
    showControls();
    // m_busy starts out true, so edited() does nothing until the setup is complete.
    m_busy = false;
}

void CTrackingDialog::enableControls(bool enable)
{
    // Stop is the one button that works during a run; all others, Close and Help included, work
    // only outside it. The focus moves along because a disabled widget cannot keep it.
    for (const auto& [id, b] : m_buttons)
        b->setEnabled(id == kStop ? !enable : enable);
    for (QAbstractButton* r : m_directions->buttons())
        r->setEnabled(enable);
    m_x->setEnabled(enable);
    m_y->setEnabled(enable);
    (enable ? Button(kStart) : Button(kStop))->setFocus();
}

void CTrackingDialog::readControls()
{
    // Text that is not a number reads as 0.
    m_xValue = m_x->text().toDouble();
    m_yValue = m_y->text().toDouble();
    // checkedId is -1 when no radio button is checked; that counts as N.
    m_direction = std::max(m_directions->checkedId(), 0);
    m_startPixel = m_doc.Calibration().CalibratedToPixel({m_xValue, m_yValue});
    const CIntPoint step = DirectionStep(m_direction);
    // Every manual, single or automatic step started from the controls passes through here, so the
    // tracker starts from what the user sees rather than from an older m_startPixel.
    m_tracker->SetStart(m_startPixel.x, m_startPixel.y, step.x, step.y);
}

void CTrackingDialog::showControls()
{
    m_x->setText(format(m_xValue));
    m_y->setText(format(m_yValue));
    if (QAbstractButton* b = m_directions->button(std::max(m_direction, 0)))
        b->setChecked(true);
}

void CTrackingDialog::edited()
{
    // m_tracker is still null before OnInitDialog, when signals are already connected.
    if (!m_busy && m_tracker)
        m_tracker->Reset();
}

void CTrackingDialog::onStart()
{
    // RunTracker takes waiting events while it works, so this can be entered again before the
    // first call returns.
    if (m_running)
        return;
    readControls();
    enableControls(false);
    const CIntPoint step = DirectionStep(m_direction);
    // The call is recorded before the run, with the pixel and step just read, because the run
    // moves the shown position. The overlay option counts from 0 and the automation method from 1:
    // option 2 is recorded as 3.
    RecordCall5Int(m_doc.GetAutomationName(), m_edge ? "TrackEdge" : "TrackLine",
                   OptClamped(IntOpt::SourceOverlay, 0, 4) + 1, m_startPixel.x, m_startPixel.y, step.x, step.y);
    m_running = true;
    RunTracker(m_doc, *m_tracker);
    m_running = false;
    enableControls(true);
    m_doc.UpdateDocument(0);
}

void CTrackingDialog::manualStep(int index)
{
    // Sets the start and the checked direction; the step itself then goes in the direction of the
    // pressed button, which may differ from the checked one.
    readControls();
    const CIntPoint step = DirectionStep(index);
    m_tracker->ManualStep(step.x, step.y);
}

void CTrackingDialog::ShowTrackerPosition(CIntPoint current, CIntPoint lastStep)
{
    // Only the shown values change here, not m_startPixel; the next readControls derives it again
    // from the text, which format() keeps exact.
    const CDoublePoint c = m_doc.Calibration().PixelToCalibrated(current);
    m_xValue = c.x;
    m_yValue = c.y;
    m_direction = DirectionIndex(lastStep);
    showControls();
}

void CTrackingDialog::SetStartPoint(CIntPoint image)
{
    // The exact pixel is kept because DragTo measures the drag from it. The tracker learns of it
    // later, through readControls.
    m_startPixel = image;
    const CDoublePoint c = m_doc.Calibration().PixelToCalibrated(image);
    m_xValue = c.x;
    m_yValue = c.y;
    showControls();
}

void CTrackingDialog::DragTo(CIntPoint image)
{
    m_direction = DirectionIndex(DragDirection(m_startPixel, image));
    showControls();
}

void CTrackingDialog::ButtonReleased()
{
    if (m_running)
        return;
    // While m_busy is set, edited() cannot reset the tracker in the middle of a quick-start run.
    // The old value is put back, not simply false, so that an outer busy state survives.
    const bool kept = m_busy;
    m_busy = true;
    m_tracker->Reset();
    if (Opt(IntOpt::TrackingQuckStart))
        onStart();
    m_busy = kept;
}

bool CTrackingDialog::eventFilter(QObject* watched, QEvent* e)
{
    // Ctrl and the numeric keypad steer by hand while the dialog has the keyboard.
    if (e->type() == QEvent::KeyPress && watched->isWidgetType() && !m_running) {
        auto* w = static_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = key->modifiers();
        // isAncestorOf does not count the dialog itself, hence the separate test. Both modifiers
        // are required, so plain digits still reach the coordinate fields.
        if ((w == this || isAncestorOf(w)) && (mods & Qt::ControlModifier) && (mods & Qt::KeypadModifier)) {
            // Keypad 1 .. 9 as compass places; 5 is none, and types nothing either.
            static constexpr int kKeypad[10] = {-1, 5, 4, 3, 6, -1, 2, 7, 0, 1};
            // Keypad 9 gives index 1, NE, and so the step {1, -1}; keypad 1 gives 5, SW. Keys
            // other than digits fall outside 1 to 9 and go on to the base class.
            const int digit = key->key() - Qt::Key_0;
            if (digit >= 1 && digit <= 9) {
                if (kKeypad[digit] >= 0)
                    manualStep(kKeypad[digit]);
                return true;
            }
        }
    }
    return CModelessToolDialog::eventFilter(watched, e);
}

void CTrackingDialog::reject()
{
    // The tracker is still on the call stack inside RunTracker, so the dialog stays open and only
    // asks it to stop; closing takes another call once the run has ended.
    if (m_running) {
        m_tracker->Stop();
        return;
    }
    if (m_tracker) {
        // The dialog is detached before Stop, so that the tracker has no dialog left to report to.
        m_tracker->SetDialog(nullptr);
        m_tracker->Stop();
    }
    TheMeasurementContext().ClearTracePoints();
    CModelessToolDialog::reject();
}

int OnTrackCommand(CImageDoc& doc, bool edgeMode)
{
    // The nothrow form returns null when the allocation fails, which the test below relies on.
    auto* dialog = new (std::nothrow) CTrackingDialog(doc, edgeMode);
    if (!dialog)
        return ReportError(kMsgNoMemory);
    // CTrackingMode finds the dialog through the document, so without this clicks on the image
    // would not reach it.
    doc.SetTrackingDlg(dialog);
    // The snapshot comes before the dialog is shown, and so before the user can make a step.
    doc.SnapshotForUndo(false);
    dialog->show();
    return 0;
}
