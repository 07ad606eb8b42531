/*
 * Turns a typed location into cursor moves and synthetic mouse events for the first view of the
 * image that the finder returns. A change in either box runs UpdateLocation, which converts the
 * calibrated values to an image pixel and then to a client point, and puts the real cursor there.
 * The click and drag buttons take the same route, but send their events straight to the view's
 * viewport. Each successful click or drag leaves its point behind as the start of the next drag. A
 * guarded global pointer holds the one dialog that Toggle opens and closes.
 */
#include "KeyboardPointerDialog.h"

#include "ImageDoc.h"
#include "ImageView.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "framework/DialogHelp.h"
#include "framework/ToolDialog.h"

#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kTemplateKeyboardPointer = 515;
// Far beyond any image, in any unit.
constexpr double kLocationLimit = 1e9;
constexpr int kLocationDecimals = 3;

// The frame owns the dialog as its parent and may destroy it; the QPointer then turns null by
// itself.
QPointer<CKeyboardPointerDialog> g_pointer;

QDoubleSpinBox* locationBox(QWidget* parent, const char* name)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(-kLocationLimit, kLocationLimit);
    box->setDecimals(kLocationDecimals);
    box->setSingleStep(1.0);
    // With tracking on, valueChanged comes with every typed digit and not only on Enter or loss of
    // focus, so the pointer follows the typing.
    box->setKeyboardTracking(true);
    return box;
}

QLineEdit* lastBox(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    return edit;
}
} // namespace

CKeyboardPointerDialog* CKeyboardPointerDialog::Instance() { return g_pointer; }

// When the dialog is open, `findImage` is dropped unused; the open dialog keeps the finder it was
// built with.
int CKeyboardPointerDialog::Toggle(QWidget* frame, ImageFinder findImage)
{
    if (g_pointer) {
        g_pointer->close();
        return 0;
    }
    g_pointer = new CKeyboardPointerDialog(std::move(findImage), frame);
    g_pointer->show();
    return 0;
}

CKeyboardPointerDialog::CKeyboardPointerDialog(ImageFinder findImage, QWidget* parent)
    : QDialog(parent), m_findImage(std::move(findImage))
{
    // Closing destroys the dialog, so the next Toggle builds a new one with empty last boxes and
    // Drag To grey again.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Tool);
    setModal(false);
    setWindowTitle(QStringLiteral("Keyboard Pointer"));

    auto* group = new QGroupBox(QStringLiteral("Location"), this);
    auto* grid = new QGridLayout(group);
    m_x = locationBox(group, "X104");
    m_y = locationBox(group, "Y106");
    m_lastX = lastBox(group, "LastX105");
    m_lastY = lastBox(group, "LastY108");
    auto* xLabel = new QLabel(QStringLiteral("&X:"), group);
    auto* yLabel = new QLabel(QStringLiteral("&Y:"), group);
    xLabel->setBuddy(m_x);
    yLabel->setBuddy(m_y);
    grid->addWidget(xLabel, 0, 0);
    grid->addWidget(m_x, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Last X:"), group), 0, 2);
    grid->addWidget(m_lastX, 0, 3);
    grid->addWidget(yLabel, 1, 0);
    grid->addWidget(m_y, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Last Y:"), group), 1, 2);
    grid->addWidget(m_lastY, 1, 3);

    m_left = new QPushButton(QStringLiteral("&Left Click"), this);
    m_right = new QPushButton(QStringLiteral("&Right Click"), this);
    m_drag = new QPushButton(QStringLiteral("Drag &To"), this);
    // A drag needs a start: the first click gives it.
    m_drag->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    // Push buttons in a QDialog are auto-default; Enter in a location box could then press one and
    // send a click into the image.
    for (QPushButton* b : {m_left, m_right, m_drag, close})
        b->setAutoDefault(false);
    auto* help = MakeDialogHelpButton(this, [] { return kTemplateKeyboardPointer; });
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_left, m_right, m_drag, close, help})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);

    // The result codes are dropped here because UpdateLocation has already reported any failure.
    connect(m_left, &QPushButton::clicked, this, [this] { OnLeftClick(); });
    connect(m_right, &QPushButton::clicked, this, [this] { OnRightClick(); });
    connect(m_drag, &QPushButton::clicked, this, [this] { OnDragTo(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Typing and the arrows both move the pointer.
    connect(m_x, &QDoubleSpinBox::valueChanged, this, [this] { OnLocationChanged(); });
    connect(m_y, &QDoubleSpinBox::valueChanged, this, [this] { OnLocationChanged(); });
}

CKeyboardPointerDialog::~CKeyboardPointerDialog()
{
    // The constructor is public, so a dialog made without Toggle must not clear the pointer to the
    // tracked one.
    if (g_pointer == this)
        g_pointer = nullptr;
}

void CKeyboardPointerDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_ready)
        return;
    if (QWidget* frame = parentWidget())
        PlaceWindowBeside(this, frame);
    // Set once, after the first placement: later shows keep the user's position, and value changes
    // before this point leave the cursor alone.
    m_ready = true;
}

// Asks the finder again on every call, so the dialog follows a change of image. On failure the
// earlier points and last boxes stay as they were. The converted point is not checked against the
// image's bounds here.
int CKeyboardPointerDialog::UpdateLocation(bool clicked)
{
    CImageDoc* doc = m_findImage ? m_findImage() : nullptr;
    // The cast gives null when the document's first view is of another kind, which is reported
    // like having no image.
    auto* view = doc ? qobject_cast<CImageView*>(doc->GetFirstView()) : nullptr;
    if (!doc || !view)
        return ReportError(kMsgPointerNeedsImage);
    m_doc = doc;
    m_view = view;
    const CIntPoint p = doc->Calibration().CalibratedToPixel({m_x->value(), m_y->value()});
    m_imagePoint = QPoint(p.x, p.y);
    m_point = view->ImageToClient(m_imagePoint);
    if (clicked) {
        m_lastPoint = m_point;
        m_hasLastPoint = true;
        m_lastX->setText(m_x->text());
        m_lastY->setText(m_y->text());
        m_drag->setEnabled(true);
    }
    return 0;
}

void CKeyboardPointerDialog::OnLocationChanged()
{
    // Typing with no image open moves nothing and asks nothing: every key would report.
    if (!m_ready || !m_findImage || !m_findImage() || UpdateLocation(false) != 0)
        return;
    // A point outside the image leaves the cursor where it was. At one unit per pixel in an image
    // 100 wide, typing 250 passes 2 and 25, and the cursor then stays at 25. The click and drag
    // buttons make no such test.
    if (m_doc->IsPointInImage(m_imagePoint.x(), m_imagePoint.y()))
        QCursor::setPos(m_view->Viewport()->mapToGlobal(m_point));
}

void CKeyboardPointerDialog::Send(QEvent::Type type, const QPoint& client, Qt::MouseButton button,
                                  Qt::MouseButtons buttons)
{
    // The view may go with its image in the middle of what a click does.
    if (!m_view)
        return;
    QWidget* target = m_view->Viewport();
    QMouseEvent e(type, QPointF(client), QPointF(target->mapToGlobal(client)), button, buttons, Qt::NoModifier);
    // Delivery is synchronous: the view has handled the event, with all its consequences, before
    // the next one is built.
    QCoreApplication::sendEvent(target, &e);
}

int CKeyboardPointerDialog::Click(Qt::MouseButton button)
{
    if (const int r = UpdateLocation(true))
        return r;
    // A move with no button held comes first, so the mode's handler sees the pointer arrive before
    // the press.
    Send(QEvent::MouseMove, m_point, Qt::NoButton, Qt::NoButton);
    Send(QEvent::MouseButtonPress, m_point, button, button);
    Send(QEvent::MouseButtonRelease, m_point, button, Qt::NoButton);
    return 0;
}

int CKeyboardPointerDialog::OnLeftClick() { return Click(Qt::LeftButton); }

// The right button with the right button's state, so that the view sees a right click.
int CKeyboardPointerDialog::OnRightClick() { return Click(Qt::RightButton); }

int CKeyboardPointerDialog::OnDragTo()
{
    if (!m_hasLastPoint)
        return 0;
    // Copied first because UpdateLocation(true) overwrites the last point with the new end. Drags
    // therefore chain: after a click at A and a drag to B, a drag to C starts at B.
    const QPoint from = m_lastPoint;
    if (const int r = UpdateLocation(true))
        return r;
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, m_point, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, m_point, Qt::LeftButton, Qt::NoButton);
    return 0;
}
