/*
 * Puts a borderless picture on the screen at start-up and takes it down on a timer or on user
 * input. g_splash holds the one live window: ShowSplashScreen sets it, and HideSplashScreen clears
 * it before closing, so the timer, the event filter and outside callers may each ask for the hide
 * and the first one wins. The AfterHide hook runs later, from the event loop.
 */
#include "SplashWindow.h"

#include "core/GeneralUtilities.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/Paths.h"
#include "core/Prompter.h"
#include "core/StringTable.h"

#include <QApplication>
#include <QEvent>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {
constexpr int kTextVersion = 118;
constexpr int kTextPosition = 75; // percent of the picture's width and height

bool g_enabled = false;
QPointer<CSplashWindow> g_splash;

// Presses alone count; moving the mouse or releasing a key leaves the splash up.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        return true;
    default:
        return false;
    }
}
} // namespace

void CSplashWindow::SetSplashEnabled(bool enabled) { g_enabled = enabled; }

CSplashWindow* CSplashWindow::Current() { return g_splash; }

QString& CSplashWindow::PicturePath()
{
    // A local static, so the folder is asked for at the first call and not during static
    // initialisation.
    static QString path = Paths::ProgramDataDir() + QStringLiteral("index1.sov");
    return path;
}

std::function<void()>& CSplashWindow::AfterHide()
{
    static std::function<void()> hook;
    return hook;
}

void CSplashWindow::ShowSplashScreen(QWidget* owner)
{
    if (!g_enabled || g_splash)
        return;
    QImageReader reader(PicturePath());
    // The extension names no image format, so the reader has to go by the file's content.
    reader.setDecideFormatFromContent(true);
    QImage picture = reader.read();
    if (picture.isNull()) {
        Prompter().MessageBox(FormatMessageText(StringTable::Get(kMsgProgramFileMissing), {PicturePath()}),
                              StringTable::Get(kTextProductName), CPrompter::Buttons::Ok, CPrompter::Icon::Error, true);
        return;
    }
    g_splash = new CSplashWindow(std::move(picture), owner);
    g_splash->show();
    // Paints at once; a plain update would wait for the event loop, which start-up has not
    // reached.
    g_splash->repaint();
}

CSplashWindow::CSplashWindow(QImage picture, QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_picture(std::move(picture))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    setFixedSize(m_picture.size());
    // The main window is not up yet: the middle of the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    // Installed on the application, so input to any of its windows is seen.
    qApp->installEventFilter(this);
    QTimer::singleShot(kShowMs, this, &CSplashWindow::HideSplashScreen);
}

void CSplashWindow::HideSplashScreen()
{
    if (!g_splash)
        return;
    CSplashWindow* splash = g_splash;
    // Cleared before close, so a nested call returns at the test above.
    g_splash = nullptr;
    qApp->removeEventFilter(splash);
    QWidget* owner = splash->parentWidget();
    splash->close();
    if (owner)
        owner->update();
    // Out of the event that took the splash down, so the tip's own loop does not run in it.
    if (AfterHide())
        QTimer::singleShot(0, qApp, [] {
            // Tested again because the hook may be cleared between posting and running, as
            // CTeskApp's destructor does.
            if (AfterHide())
                AfterHide()();
        });
}

bool CSplashWindow::eventFilter(QObject*, QEvent* e)
{
    if (g_splash != this)
        return false;
    // A key's shortcut is held back too: the key press that follows takes the splash down.
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    if (!isUserInput(e->type()))
        return false;
    e->accept();
    HideSplashScreen();
    return true;
}

void CSplashWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
    int major = 0, minor = 0, third = 0, build = 0;
    GetProgramVersion(&major, &minor, &third, &build);
    p.setPen(Qt::black);
    // For a 400 by 200 picture the text starts at (300, 150) and has the remaining 100 by 50 to
    // itself.
    const QPoint at(m_picture.width() * kTextPosition / 100, m_picture.height() * kTextPosition / 100);
    const QString text = FormatMessageText(StringTable::Get(kTextVersion), {major, minor});
    p.drawText(QRect(at, QSize(width() - at.x(), height() - at.y())), Qt::AlignLeft | Qt::AlignTop, text);
}
