#include "TrackCommand.h"

#include "ImageDoc.h"
#include "ImageDocMeasuredImage.h"
#include "ImageView.h"

#include "analysis/Measurement.h"
#include "core/GeneralUtilities.h"
#include "core/MessageIds.h"
#include "core/Prompter.h"
#include "framework/Guards.h"
#include "pixels/TeskOverlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>

namespace {

bool g_running = false;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

// Keeps the rest of the program waiting while a run pumps events: a click on the image
// would otherwise start another run inside this one.
class CRunInputFilter : public QObject {
public:
    CRunInputFilter(CTracker& tracker, QWidget* dialog) : m_tracker(tracker), m_dialog(dialog)
    {
        qApp->installEventFilter(this);
    }
    ~CRunInputFilter() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isUserInput(event->type()))
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false; // the widget it goes on to is asked in its turn
        if (m_dialog && (widget == m_dialog || m_dialog->isAncestorOf(widget)))
            return false;
        if (!m_dialog && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            m_tracker.Stop();
        return true;
    }

private:
    CTracker& m_tracker;
    QPointer<QWidget> m_dialog;
};

int track(CImageDoc& doc, int overlay, int x, int y, int dx, int dy, bool edge)
{
    if (const int r = CheckRange(kTextOverlay, 1, kOverlayCount, overlay))
        return r;
    if (g_running) {
        Prompter().Beep();
        return kMsgNoActionTaken;
    }
    CTracker tracker(TheMeasurementContext());
    if (const int r = tracker.Init(&CImageDocMeasuredImage::For(doc), overlay - 1, edge))
        return r;
    tracker.SetStart(x, y, dx, dy);
    doc.SnapshotForUndo(false);
    CImageTrackerHost host(doc, nullptr);
    tracker.SetHost(&host);
    const int r = RunTracker(doc, tracker, nullptr);
    if (tracker.PathLength() > 0)
        doc.UpdateDocument(0);
    return r;
}

} // namespace

CImageTrackerHost::CImageTrackerHost(CImageDoc& doc, QWidget* dialog) : m_doc(&doc), m_dialog(dialog) {}

void CImageTrackerHost::PathPixelChanged(int x, int y, bool now)
{
    if (!m_doc)
        return;
    bool first = true;
    for (CView* v : m_doc->Views()) {
        auto* view = dynamic_cast<CImageView*>(v);
        if (!view)
            continue;
        view->InvalidateImageRect(QRect(x, y, 1, 1));
        if (now)
            view->Viewport()->repaint();
        if (first)
            view->AutoScrollToPoint(QPoint(x, y));
        first = false;
    }
}

void CImageTrackerHost::Pause(int milliseconds) { QThread::msleep(unsigned(milliseconds)); }

void CImageTrackerHost::Pump(CTracker&) { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void CImageTrackerHost::Beep() { Prompter().Beep(); }

int RunTracker(CImageDoc&, CTracker& tracker, QWidget* dialog)
{
    if (g_running) {
        Prompter().Beep();
        return kMsgNoActionTaken;
    }
    g_running = true;
    int r = 0;
    {
        CMenuLockGuard menus;
        CCloseLockGuard closing;
        CRunInputFilter filter(tracker, dialog);
        r = tracker.Run();
    }
    g_running = false;
    return r;
}

bool IsTrackerRunning() { return g_running; }

int TrackEdge(CImageDoc& doc, int overlay, int x, int y, int dx, int dy) { return track(doc, overlay, x, y, dx, dy, true); }
int TrackLine(CImageDoc& doc, int overlay, int x, int y, int dx, int dy) { return track(doc, overlay, x, y, dx, dy, false); }
