/*
 * Shows an enlarged copy of part of the screen in a modeless dialog, of which Toggle keeps at most
 * one open. A drag from the picture sets the centre and the slider sets the magnification;
 * layoutPicture turns the label's size and the magnification into the sample size. Redraw then
 * reads that area through ScreenReader and paints it scaled into the label. A timer repeats Redraw
 * while no drag is on. After a change of size or magnification, layoutPicture has to run before
 * Redraw, which works from the stored sample size.
 */
#include "MagnifyingGlass.h"

#include "DialogHelp.h"

#include "core/MagnifierGeometry.h"
#include "core/StringTable.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kCaption = 42570;
constexpr int kTextMagnification = 42571;
constexpr int kTextCannotRead = 42572;
constexpr int kTextClose = 42563;
constexpr int kStartPosition = 1;

// A QPointer turns null by itself when the dialog is destroyed, so closing the window by any route
// leaves no dangling pointer for Toggle or Instance.
QPointer<CMagnifyingGlassDialog> g_glass;

// The default ScreenReader. An area that spans two screens is read from the one holding its
// centre; with the centre on no screen, the primary one is used.
QPixmap readScreen(const QRect& area)
{
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen || !CMagnifyingGlassDialog::CanReadScreen())
        return QPixmap();
    // The grab counts from the screen's own corner, not the desktop's: on a screen starting at
    // (1920, 0), the global point (1930, 40) becomes (10, 40).
    const QRect local = area.translated(-screen->geometry().topLeft());
    return screen->grabWindow(0, local.x(), local.y(), local.width(), local.height());
}

// One side of the sample area's outline on the screen: a thin window that lets every click
// through, black and white so that it shows on any background. Drawing straight on the
// screen is not possible under a compositor, and a see-through window needs one.
QWidget* makeOutlineSide()
{
    auto* w = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                       | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    // Showing a side in the middle of a drag must not take the activation away from the glass.
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A 2 by 2 tile with black on one diagonal. Repeated along a side one pixel thick, it
    // alternates black and white in either direction.
    QPixmap checker(2, 2);
    checker.fill(Qt::white);
    QPainter p(&checker);
    p.fillRect(0, 0, 1, 1, Qt::black);
    p.fillRect(1, 1, 1, 1, Qt::black);
    p.end();
    QPalette pal = w->palette();
    pal.setBrush(QPalette::Window, QBrush(checker));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    return w;
}

} // namespace

// Returns a reference to one function-local static, so assigning to it swaps the reader for the
// whole process. Redraw also copes with an empty function and then shows a blank picture.
std::function<QPixmap(const QRect&)>& CMagnifyingGlassDialog::ScreenReader()
{
    static std::function<QPixmap(const QRect&)> reader = readScreen;
    return reader;
}

bool CMagnifyingGlassDialog::CanReadScreen()
{
    // A Wayland compositor keeps other programs' pixels to itself.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

CMagnifyingGlassDialog* CMagnifyingGlassDialog::Instance() { return g_glass; }

int CMagnifyingGlassDialog::Toggle(QWidget* frame)
{
    if (g_glass) {
        g_glass->close();
        return 0;
    }
    g_glass = new CMagnifyingGlassDialog(frame);
    g_glass->show();
    return 0;
}

CMagnifyingGlassDialog::CMagnifyingGlassDialog(QWidget* parent)
    : QDialog(parent), m_slider(new QSlider(Qt::Horizontal)), m_picture(new QLabel), m_timer(new QTimer(this))
{
    // Closing destroys the dialog, which is what clears g_glass and lets the next Toggle open a
    // new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(StringTable::Get(kCaption));
    m_slider->setRange(MagnifierGeometry::kMinPosition, MagnifierGeometry::kMaxPosition);
    m_slider->setPageStep(1);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setValue(kStartPosition);
    // The slider's signal is connected only further down, so setValue above does not reach
    // onSlider and the magnification has to be set here as well.
    m_magnification = MagnifierGeometry::Magnification(kStartPosition);
    auto* label = new QLabel(StringTable::Get(kTextMagnification));
    label->setBuddy(m_slider);
    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton(StringTable::Get(kTextClose), QDialogButtonBox::RejectRole);
    close->setAutoDefault(false);
    buttons->addButton(MakeDialogHelpButton(this, [] { return kTemplate; }), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_slider, 1);
    top->addWidget(buttons);
    // A label's minimum otherwise follows the pixmap it shows. Without this explicit minimum the
    // window could be enlarged but not made smaller again.
    m_picture->setMinimumSize(64, 64);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setWordWrap(true);
    m_picture->setCursor(Qt::CrossCursor);
    m_picture->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    // The picture's right and bottom edges lie 10 pixels inside the window.
    const int inset = MagnifierGeometry::kPictureInset;
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addLayout(top);
    layout->addWidget(m_picture, 1);
    m_slider->setMinimumWidth(120);
    resize(440, 360);
    connect(m_slider, &QSlider::valueChanged, this, &CMagnifyingGlassDialog::onSlider);
    connect(m_timer, &QTimer::timeout, this, &CMagnifyingGlassDialog::OnTimer);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_centre = screen->geometry().center();
    // This text stays up, because Redraw returns before touching the label on such a display.
    if (!CanReadScreen())
        m_picture->setText(StringTable::Get(kTextCannotRead));
    m_timer->start(kRefreshMs);
}

// The outline sides are windows without a parent, so Qt does not delete them along with the
// dialog.
CMagnifyingGlassDialog::~CMagnifyingGlassDialog() { qDeleteAll(m_outline); }

QRect CMagnifyingGlassDialog::screenOf(const QPoint& global) const
{
    QScreen* screen = QGuiApplication::screenAt(global);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(QPoint(0, 0), m_sample);
}

QRect CMagnifyingGlassDialog::SampleArea() const
{
    return MagnifierGeometry::SampleRect(m_centre, m_sample, screenOf(m_centre));
}

void CMagnifyingGlassDialog::layoutPicture()
{
    m_sample = MagnifierGeometry::SampleSize(m_picture->contentsRect().size(), m_magnification);
}

// Also runs before the window first appears, which gives m_sample its first value. Until then it
// is empty and Redraw does nothing.
void CMagnifyingGlassDialog::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    layoutPicture();
    Redraw();
}

void CMagnifyingGlassDialog::onSlider(int position)
{
    m_magnification = MagnifierGeometry::Magnification(position);
    layoutPicture();
    Redraw();
}

// During a drag moveCentre redraws on each mouse move, so the tick has nothing to add.
void CMagnifyingGlassDialog::OnTimer()
{
    if (!m_dragging)
        Redraw();
}

void CMagnifyingGlassDialog::Redraw()
{
    if (!CanReadScreen() || m_sample.isEmpty())
        return;
    const QRect area = SampleArea();
    // The outline must not end up in its own picture.
    const bool outlined = m_outlineShown;
    // showOutline(false) clears m_outlineShown, so the copy taken above decides whether the
    // outline comes back after the grab.
    if (outlined)
        showOutline(false);
    const QPixmap sample = ScreenReader() ? ScreenReader()(area) : QPixmap();
    if (outlined)
        showOutline(true);
    const QSize size = m_picture->contentsRect().size();
    if (size.isEmpty())
        return;
    QPixmap canvas(size);
    canvas.fill(palette().color(QPalette::Window));
    if (!sample.isNull()) {
        QPainter p(&canvas);
        // Keeps a one-pixel margin and cuts off what overhangs. In a label 200 wide, a sample of
        // 25 pixels at 8 times covers 1 to 200, but painting stops at 198.
        p.setClipRect(QRect(QPoint(0, 0), size).adjusted(1, 1, -1, -1));
        p.drawPixmap(QRect(QPoint(1, 1), sample.size() * m_magnification), sample);
    }
    m_picture->setPixmap(canvas);
}

void CMagnifyingGlassDialog::showOutline(bool shown)
{
    m_outlineShown = shown;
    if (!shown) {
        for (QWidget* side : m_outline)
            side->hide();
        return;
    }
    if (m_outline.empty())
        for (int i = 0; i < 4; ++i)
            m_outline.push_back(makeOutlineSide());
    // The outline lies one pixel outside the sample: an area covering x 100 to 149 gets its sides
    // at 99 and 150.
    const QRect r = SampleArea().adjusted(-1, -1, 1, 1);
    m_outline[0]->setGeometry(r.left(), r.top(), r.width(), 1);
    m_outline[1]->setGeometry(r.left(), r.bottom(), r.width(), 1);
    m_outline[2]->setGeometry(r.left(), r.top(), 1, r.height());
    m_outline[3]->setGeometry(r.right(), r.top(), 1, r.height());
    for (QWidget* side : m_outline)
        side->show();
}

// The centre is clamped to the screen under the pointer, so a drag can cross to another screen.
// showOutline comes before Redraw so that the outline is already at the new place when Redraw
// hides and reshows it around the grab.
void CMagnifyingGlassDialog::moveCentre(const QPoint& global)
{
    m_centre = MagnifierGeometry::ClampCentre(global, m_sample, screenOf(global));
    showOutline(true);
    Redraw();
}

bool CMagnifyingGlassDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_picture)
        return QDialog::eventFilter(watched, e);
    const auto* mouse = dynamic_cast<const QMouseEvent*>(e);
    if (!mouse)
        return QDialog::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            break;
        // While the button is held, Qt keeps sending the moves to the label even outside the
        // window, so the drag can reach any part of the screen.
        m_dragging = true;
        moveCentre(mouse->globalPosition().toPoint());
        return true;
    case QEvent::MouseMove:
        if (!m_dragging)
            break;
        moveCentre(mouse->globalPosition().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        // Releasing another button during a drag does not end it.
        if (!m_dragging || mouse->button() != Qt::LeftButton)
            break;
        m_dragging = false;
        showOutline(false);
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, e);
}
