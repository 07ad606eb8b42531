#pragma once
// An image template over a main frame, a view that notes what the document asks of it,
// an annotation layer that keeps a count in its side file, and small image helpers.
#include "core/GeneralUtilities.h"
#include "core/MacroState.h"
#include "core/OptionTable.h"
#include "core/Recorder.h"
#include "core/StringTable.h"
#include "framework/ChildFrame.h"
#include "framework/DocManager.h"
#include "framework/DocTemplate.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"
#include "framework/View.h"
#include "image/DocAnnotations.h"
#include "image/ImageDoc.h"
#include "image/ImageViewHooks.h"
#include "kit/Kit.h"
#include "kit/KitFile.h"

#include "FakePrompter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <memory>
#include <vector>

namespace imagedoctest {

// Counts the calls the document makes through the view hooks, so a test can check that one came,
// and how often, without any drawing.
class FakeImageView : public CView, public CImageViewHooks {
public:
    explicit FakeImageView(CDocument* doc) : CView(doc) {}
    void FitFrameToImage() override { ++fits; }
    void OnSnap() override { ++snaps; }
    void ClearSelection() override { ++selectionClears; }
    void UpdateCursor() override { ++cursorUpdates; }
    // Without a cursorPoint it returns false and leaves *p alone, as if the cursor were off the
    // image.
    bool ImagePointUnderCursor(QPoint* p) const override
    {
        if (cursorPoint)
            *p = *cursorPoint;
        return cursorPoint != nullptr;
    }
    void CenterOnImagePoint(const QPoint& p) override { centred.push_back(p); }
    int PrintFromAutomation() override
    {
        ++prints;
        return printResult;
    }

    int fits = 0, snaps = 0, selectionClears = 0, cursorUpdates = 0, prints = 0, printResult = 0;
    // Not owned: a test points this at its own QPoint, which has to live as long as the view may
    // be asked.
    const QPoint* cursorPoint = nullptr;
    std::vector<QPoint> centred;
};

// Annotations as a list of (x, y) marks; the side file holds "marks" and the points, and a
// file that starts with anything else is refused.
class FakeAnnotations : public CDocAnnotations {
public:
    struct Mark {
        double x, y;
        bool operator==(const Mark&) const = default;
    };
    // Clears the old marks before reading, so a refused file leaves the layer empty. An empty path
    // or a missing file is no error, only a layer without marks.
    int Create(const QString& path) override
    {
        marks.clear();
        modified = false;
        if (path.isEmpty())
            return 0;
        QFile f(GetPathWithoutExtension(path) + ".ann");
        if (!f.exists())
            return 0;
        if (!f.open(QIODevice::ReadOnly))
            return 20766;
        const QList<QByteArray> words = f.readAll().split(' ');
        if (words.value(0) != "marks")
            return 20122;
        // Reads the numbers in pairs after the first word. "marks 3 4" gives three words and one
        // mark (3, 4); a single number left at the end is ignored.
        for (qsizetype i = 1; i + 1 < words.size(); i += 2)
            marks.push_back({words[i].toDouble(), words[i + 1].toDouble()});
        return 0;
    }
    int Save(const QString& path) override
    {
        const QString name = GetPathWithoutExtension(path) + ".ann";
        ++saves;
        // An empty layer removes its side file, so old marks do not come back at the next open.
        // Otherwise the text is what Create reads, such as "marks 3 4 7 8".
        if (marks.empty()) {
            QFile::remove(name);
        } else {
            QFile f(name);
            if (!f.open(QIODevice::WriteOnly))
                return 20960;
            QByteArray text = "marks";
            for (const Mark& m : marks)
                text += ' ' + QByteArray::number(m.x) + ' ' + QByteArray::number(m.y);
            f.write(text);
        }
        modified = false;
        return 0;
    }
    void Destroy() override { marks.clear(); }
    int CopyFrom(const CDocAnnotations& other) override
    {
        // The cast is unchecked, so both documents must have got their annotations from the
        // factory set in SetUp.
        marks = static_cast<const FakeAnnotations&>(other).marks;
        return 0;
    }
    bool IsModified() const override { return modified; }
    int ObjectCount() const override { return int(marks.size()); }
    void SetModified(bool m) override { modified = m; }
    void RecordInto(const QString&) override {}
    // With false the old undo marks stay in memory, but hasUndo keeps RestoreUndo from using them.
    int SaveUndo(bool with) override
    {
        hasUndo = with;
        if (with)
            undo = marks;
        return 0;
    }
    void RestoreUndo() override
    {
        // A saved state can be restored once: the flag is cleared, so a second call changes
        // nothing.
        if (hasUndo)
            marks = undo;
        hasUndo = false;
    }
    bool Changed() const override { return changed; }
    int UndoEdit() override
    {
        changed = false;
        return 0;
    }
    void SetBounds(int w, int h) override { bounds = {w, h}; }
    int Rotate(double degrees, int, int, int, int) override
    {
        // Only the angle is noted and the marks stay where they are. The transforms return
        // failTransform, which a test can set to make the document see an error.
        rotations.push_back(degrees);
        return failTransform;
    }
    int Scale(double fx, double fy) override
    {
        for (Mark& m : marks)
            m = {m.x * fx, m.y * fy};
        return failTransform;
    }
    int Mirror(bool topBottom, int w, int h) override
    {
        // Pixels count from 0, so the far edge is h - 1: with h = 30 a mark at y = 0 moves to 29,
        // and a second mirror brings it back.
        for (Mark& m : marks)
            m = topBottom ? Mark{m.x, h - 1 - m.y} : Mark{w - 1 - m.x, m.y};
        return failTransform;
    }
    void SetDisplayZoom(int z) override { zoom = z; }
    int CropLayer(const QRect& r) override
    {
        std::vector<Mark> kept;
        // Marks outside the rectangle are dropped and the rest move to its origin. With a corner
        // at (5, 5), a mark at (7, 8) becomes (2, 3).
        for (const Mark& m : marks)
            if (r.contains(int(m.x), int(m.y)))
                kept.push_back({m.x - r.left(), m.y - r.top()});
        marks = kept;
        return failTransform;
    }

    std::vector<Mark> marks, undo;
    bool hasUndo = false, modified = false, changed = false;
    int saves = 0, zoom = 0, failTransform = 0;
    QSize bounds;
    std::vector<double> rotations;
};

class ImageDocTest : public ::testing::Test {
protected:
    // Options are defined before they are set, and the factories are in place before the first
    // document. The counter is reset so automation names start at Image0 in each test.
    void SetUp() override
    {
        testsupport::clearSettings();
        OptionTable::DefineOptions();
        Opt(IntOpt::DefaultWidth) = 40;
        Opt(IntOpt::DefaultHeight) = 30;
        Opt(IntOpt::DefaultBPP) = 24;
        Opt(IntOpt::SnapWhenResize) = 0;
        frame = std::make_unique<CMainFrame>(nullptr);
        SetGuardedFrame(frame.get());
        frame->show();
        manager.SetMdiArea(frame->MdiArea());
        tmpl = manager.AddTemplate(129, "\nImage\nImage\n\n\nVelmora.Image\nVelmora Image");
        CImageDoc::RegisterTemplate(tmpl, [](CDocument* d) { return new FakeImageView(d); });
        CImageDoc::SetAnnotationFactory([](CImageDoc&) { return std::make_unique<FakeAnnotations>(); });
        CImageDoc::ResetAutomationCounter();
        dir = testsupport::freshDir("imagedoc");
    }
    void TearDown() override
    {
        if (CRecorder::Instance().IsRecording())
            CRecorder::Instance().StopRecording();
        // Hooks go first, because a paused macro makes a document refuse to close. The deferred
        // deletes then run while the frame still exists.
        MacroState::SetHooks({});
        manager.CloseAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CImageDoc::SetAnnotationFactory({});
        SetGuardedFrame(nullptr);
        frame.reset();
    }

    // Closes every image and lets them go, between the cases of a table.
    void CloseAll()
    {
        // Drops the messages of the finished case, so the next one counts from zero.
        prompter.shown.clear();
        manager.CloseAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // An empty path asks the template for a new image, sized by the default options from SetUp: 40
    // x 30 at 24 bits.
    CImageDoc* newImage() { return qobject_cast<CImageDoc*>(tmpl->OpenDocumentFile(QString())); }
    CImageDoc* open(const QString& path) { return qobject_cast<CImageDoc*>(manager.OpenDocumentFile(tmpl, path)); }
    static FakeImageView* viewOf(CImageDoc* d) { return dynamic_cast<FakeImageView*>(d->GetFirstView()); }
    static FakeAnnotations* annotationsOf(CImageDoc* d) { return static_cast<FakeAnnotations*>(d->Annotations()); }
    QString path(const QString& name) const { return dir + "/" + name; }

    // Writes an image of w x h at bpp whose pixel (x, y) is (x * 7 + y) & 255 in every
    // channel (the nearest grey of the ramp below 24 bits).
    static void WriteImage(const QString& file, int w, int h, int bpp, int format = kit::FormatBmp)
    {
        KitBitmap b;
        // A failed ASSERT leaves only this helper and not the calling test, which goes on with the
        // failure recorded.
        ASSERT_EQ(KitCreateBitmap(&b, 0, w, h, bpp, bpp <= 8 ? kit::OrderGray : kit::OrderBgr), kit::Ok);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The mask wraps the ramp: at x = 40, y = 0 the value is 280 & 255 = 24.
                // Neighbours differ by 7 across and 1 down, so shifts and flips show up.
                const int v = (x * 7 + y) & 255;
                KitPutPixel(&b, y, x, KitRgb(v, v, v));
            }
        ASSERT_EQ(KitSaveFile(file, b, format, bpp, 0), kit::Ok);
        KitFreeBitmap(&b);
    }
    static constexpr KitColorRef kPlaneFileColor = KitRgb(0, 128, 255);
    static void WritePlane(const QString& file, int w, int h, const std::vector<QPoint>& set)
    {
        CTeskOverlay p;
        ASSERT_EQ(p.Create(w, h), kit::Ok);
        p.SetColor(kPlaneFileColor);
        for (const QPoint& q : set)
            p.SetPixel(q.x(), q.y());
        ASSERT_EQ(KitSaveFile(file, *p.Record(), kit::FormatBmp, 1, 0), kit::Ok);
    }
    static void WriteText(const QString& file, const QByteArray& text)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    static QByteArray ReadAll(const QString& file)
    {
        QFile f(file);
        // A file that cannot be opened reads as empty, so comparing with earlier content also
        // catches a file that has vanished.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every pixel of a bitmap as COLORREF (deep grey: the raw value), row by row.
    static std::vector<KitColorRef> PixelsOf(const CTeskBitmap& b)
    {
        std::vector<KitColorRef> out;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                out.push_back(KitGetPixel(b.Record(), y, x));
        return out;
    }
    void pressEsc()
    {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
        // Posted and not sent: the key arrives when events are next processed, and Qt then deletes
        // the event. Without a focus widget it goes to the main frame.
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto& s : prompter.shown)
            out << s.text;
        return out;
    }

    std::unique_ptr<CMainFrame> frame;
    FakePrompter prompter;
    CDocManager manager;
    CDocTemplate* tmpl = nullptr;
    QString dir;
};

} // namespace imagedoctest
