/*
 * Builds documents with their frames and views from the factories, and takes back what a failed
 * opening has made. OpenDocumentFile registers the document, has CreateNewFrame build the window,
 * loads or initialises the document, and only then shows the frame and calls OnInitialUpdate.
 * Window sizes are kept in the settings under the template's id: written when a frame signals
 * closingAtSize, read by InitialFrameSize.
 */
#include "DocTemplate.h"

#include "ChildFrame.h"
#include "DocManager.h"
#include "Document.h"
#include "Guards.h"
#include "View.h"

#include "core/Settings.h"

#include <QLayout>
#include <QMdiArea>

#include <algorithm>

namespace {

// Where the area placed a new window partly outside its room, it moves in as far as it fits.
void keepInside(CChildFrame* frame)
{
    QMdiArea* mdi = frame->mdiArea();
    if (!mdi || frame->isMaximized() || frame->isMinimized())
        return;
    const QSize room = CDocTemplate::FreeRoom(mdi);
    // In a room 800 wide, a frame 600 wide at x 300 moves to 200. One 900 wide would get -100,
    // which is raised to 0, so its left edge stays in view.
    const QPoint at(std::max(0, std::min(frame->x(), room.width() - frame->width())),
                    std::max(0, std::min(frame->y(), room.height() - frame->height())));
    if (at != frame->pos())
        frame->move(at);
}

} // namespace

CDocTemplate::CDocTemplate(int id, const QString& docString, CDocManager* manager)
    : m_id(id), m_strings(docString.split('\n')), m_manager(manager)
{
}

CDocTemplate::~CDocTemplate()
{
    // The documents still here go with this object; they must not reach back into it.
    for (CDocument* d : findChildren<CDocument*>(Qt::FindDirectChildrenOnly))
        d->m_template = nullptr;
}

// A field missing from the document string comes back empty, as value() tolerates an index past
// the end.
QString CDocTemplate::GetDocString(DocStringIndex index) const { return m_strings.value(int(index)); }

void CDocTemplate::SetFactories(DocumentFactory doc, ViewFactory view, FrameFactory frame)
{
    m_makeDocument = std::move(doc);
    m_makeView = std::move(view);
    m_makeFrame = std::move(frame);
}

CChildFrame* CDocTemplate::CreateNewFrame(CDocument* doc)
{
    // Without a view factory the documents have no window. OpenDocumentFile accepts the null in
    // that case, but treats it as a failure when a view factory is set.
    if (!m_makeView)
        return nullptr;
    CChildFrame* frame = m_makeFrame ? m_makeFrame() : new CChildFrame;
    if (!frame)
        return nullptr;
    CView* view = m_makeView(doc);
    if (!view) {
        frame->deleteLater();
        return nullptr;
    }
    frame->setWidget(view);
    frame->UpdateTitle();
    QObject::connect(doc, &CDocument::titleChanged, frame, &CChildFrame::UpdateTitle);
    if (QMdiArea* mdi = m_manager ? m_manager->MdiArea() : nullptr) {
        mdi->addSubWindow(frame);
        frame->resize(InitialFrameSize(FreeRoom(mdi), frame->minimumSizeHint()));
    }
    // The template is the context object, so the connection ends with it and the lambda cannot use
    // a dead `this`.
    QObject::connect(frame, &CChildFrame::closingAtSize, this, [this](const QSize& size) {
        CSettings::WriteString(FrameSizeSection(), QString::number(m_id),
                               QStringLiteral("%1,%2").arg(size.width()).arg(size.height()));
    });
    // A window made under a frame lock starts locked too.
    frame->setEnabled(FrameShouldBeEnabled(frame));
    return frame;
}

QSize CDocTemplate::FreeRoom(QMdiArea* mdi)
{
    // Bars shown or hidden a moment ago have not moved the area yet.
    if (QLayout* l = mdi->window()->layout())
        l->activate();
    // Before the main window first shows (a file named on the command line opens then)
    // the area has its size but its viewport not yet.
    return mdi->isVisible() ? mdi->viewport()->size() : mdi->contentsRect().size();
}

QSize CDocTemplate::InitialFrameSize(const QSize& room, const QSize& minimum) const
{
    // Two thirds of the room, 600 by 400 for 900 by 600, stands unless the saved entry holds
    // exactly two positive integers.
    QSize size = WorkingSize(room);
    const QStringList saved = CSettings::GetString(FrameSizeSection(), QString::number(m_id), QString()).split(',');
    if (saved.size() == 2) {
        bool okW = false, okH = false;
        const QSize last(saved[0].trimmed().toInt(&okW), saved[1].trimmed().toInt(&okH));
        if (okW && okH && last.width() > 0 && last.height() > 0)
            size = last;
    }
    // The minimum is applied last and so wins over the room: a saved 1000 by 700 is cut to a room
    // of 900 by 600, but a room of 100 by 100 with a minimum of 200 by 150 gives 200 by 150.
    return size.boundedTo(room).expandedTo(minimum);
}

// Frame and document leave the area and m_documents at once, so neither is found there any more,
// while their deletion waits for the event loop.
void CDocTemplate::Discard(CDocument* doc, CChildFrame* frame)
{
    if (frame) {
        if (QMdiArea* mdi = frame->mdiArea())
            mdi->removeSubWindow(frame);
        frame->deleteLater();
    }
    RemoveDocument(doc);
    doc->deleteLater();
}

CDocument* CDocTemplate::OpenDocumentFile(const QString& path, bool makeVisible)
{
    if (!m_makeDocument)
        return nullptr;
    CDocument* doc = m_makeDocument();
    if (!doc)
        return nullptr;
    // Being a direct child is what lets the destructor find the document and clear its m_template.
    doc->setParent(this);
    doc->m_template = this;
    m_documents.append(doc);
    // A docName of Graph gives Graph1, then Graph2; a number is used up even if the opening fails
    // later. Without a docName the title is plain Untitled.
    if (path.isEmpty())
        doc->SetTitle(GetDocString(docName).isEmpty() ? QStringLiteral("Untitled")
                                                      : GetDocString(docName) + QString::number(++m_untitledCount));
    CChildFrame* frame = CreateNewFrame(doc);
    if (m_makeView && !frame) {
        Discard(doc, nullptr);
        return nullptr;
    }
    if (path.isEmpty() ? !doc->OnNewDocument() : !doc->OnOpenDocument(path)) {
        Discard(doc, frame);
        return nullptr;
    }
    if (!path.isEmpty())
        doc->SetPathName(path);
    if (frame) {
        if (makeVisible) {
            frame->show();
            if (QMdiArea* mdi = frame->mdiArea())
                mdi->setActiveSubWindow(frame);
        }
        // Called after loading, so the view starts from the document's contents, and for hidden
        // frames too.
        if (CView* v = frame->GetActiveView())
            v->OnInitialUpdate();
        // Comes last, when the frame has been shown and the view's initial update, which may
        // change its size, is over.
        if (makeVisible)
            keepInside(frame);
    }
    return doc;
}

// Only takes the document off the list; deleting it is left to the caller.
void CDocTemplate::RemoveDocument(CDocument* doc) { m_documents.removeAll(doc); }
