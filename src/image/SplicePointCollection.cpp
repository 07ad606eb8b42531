/*
 * Runs the two-click collection as a small state machine kept in one function-static Collection.
 * StartSplicePointCollection fills it and switches the mouse mode, SpliceClick takes it from the
 * top point to the bottom point, and EndSplicePointCollection undoes the setup. A non-null lock
 * marks a collection as active. Clicks arrive through CSpliceMode, made for a view by the
 * installed factory.
 */
#include "SplicePointCollection.h"

#include "ImageDoc.h"
#include "ImageView.h"
#include "SplicePromptDialog.h"

#include "core/ErrorReport.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"
#include "framework/FrameworkHost.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"

#include <QPointer>
#include <memory>

namespace {

struct Collection {
    // Guarded: the menu lock does not stop a window's own close box.
    QPointer<CImageDoc> top, bottom;
    QPoint topPoint;
    bool firstPending = false;
    QPointer<SplicePromptDialog> prompt;
    std::unique_ptr<CMenuLockGuard> lock;
    int savedMode = 0;
    QMetaObject::Connection topClosed, bottomClosed;
};

Collection& collection()
{
    static Collection c;
    return c;
}

class CSpliceMode : public CImageViewMode {
public:
    explicit CSpliceMode(CImageView& view) : m_view(view) {}
    void OnLButtonUp(const CViewMouse& m) override
    {
        if (CImageDoc* doc = m_view.GetDocument())
            SpliceClick(*doc, m.image.x(), m.image.y());
    }

private:
    CImageView& m_view;
};

// Leaves the collection's state alone, so the user can click again in the image that was just
// activated.
int wrongWindow(CImageDoc& expected)
{
    const int id = kMsgSpliceWrongWindow;
    ShowAndLogError(FormatMessageText(StringTable::Get(id), {expected.GetImageName()}), id);
    expected.Activate();
    return id;
}

} // namespace

bool IsCollectingSplicePoints() { return collection().lock != nullptr; }

SplicePromptDialog* SplicePrompt() { return collection().prompt; }

int StartSplicePointCollection(CImageDoc& top, CImageDoc& bottom)
{
    // A collection still running ends first, which restores its saved mouse mode; otherwise the
    // splice mode itself would be saved below as the mode to return to.
    EndSplicePointCollection();
    Collection& c = collection();
    top.Activate();
    auto* prompt = new (std::nothrow) SplicePromptDialog(StringTable::Get(kTextSpliceTopPoint), CImageDoc::MainFrame());
    if (!prompt)
        return ReportError(kMsgNoMemory);
    c.prompt = prompt;
    c.top = &top;
    c.bottom = &bottom;
    c.lock = std::make_unique<CMenuLockGuard>();
    c.savedMode = CurrentMouseMode();
    SetCurrentMouseMode(kMouseModeSplice);
    c.firstPending = true;
    // Either image closing ends the collection; the other is left as it was.
    c.topClosed = QObject::connect(&top, &CDocument::closed, [] { EndSplicePointCollection(); });
    c.bottomClosed = QObject::connect(&bottom, &CDocument::closed, [] { EndSplicePointCollection(); });
    prompt->show();
    return 0;
}

int SpliceClick(CImageDoc& doc, int x, int y)
{
    Collection& c = collection();
    // The guarded pointers turn null when a document is destroyed; the click then just ends the
    // collection.
    if (!c.lock || !c.top || !c.bottom) {
        EndSplicePointCollection();
        return 0;
    }
    if (c.firstPending) {
        if (&doc != c.top)
            return wrongWindow(*c.top);
        c.topPoint = QPoint(x, y);
        c.firstPending = false;
        c.bottom->Activate();
        if (c.prompt) {
            c.prompt->SetPrompt(StringTable::Get(kTextSpliceBottomPoint));
            c.prompt->PlaceBesideActiveFrame();
        }
        return 0;
    }
    if (&doc != c.bottom)
        return wrongWindow(*c.bottom);
    // Copied out because ending the collection clears the shared state. It ends before Splice
    // runs, so the mouse mode and the menu lock are already released by then.
    QPointer<CImageDoc> top = c.top;
    const QPoint topPoint = c.topPoint;
    EndSplicePointCollection();
    // What Splice reports it has reported; the click itself went where it was asked.
    if (top)
        doc.Splice(top, topPoint.x(), topPoint.y(), x, y);
    return 0;
}

void EndSplicePointCollection()
{
    Collection& c = collection();
    if (!c.lock)
        return;
    QObject::disconnect(c.topClosed);
    QObject::disconnect(c.bottomClosed);
    if (SplicePromptDialog* prompt = c.prompt) {
        // This can run from inside the prompt's own reject, so the window is hidden now and
        // deleted later by the event loop.
        c.prompt = nullptr;
        prompt->hide();
        prompt->deleteLater();
    }
    SetCurrentMouseMode(c.savedMode);
    c.top = nullptr;
    c.bottom = nullptr;
    c.firstPending = false;
    c.lock.reset();
}

void InstallSpliceMode()
{
    CImageView::SetModeFactory(kMouseModeSplice, [](CImageView& view) { return std::make_unique<CSpliceMode>(view); });
}
