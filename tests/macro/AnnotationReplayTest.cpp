// Annotations drawn with every tool while recording: they burn in as the window shows them,
// come back from their file, and the recording rebuilds them in a fresh program.
#include "MacroFixture.h"

#include "app/Application.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "core/Recorder.h"
#include "framework/ChildFrame.h"
#include "framework/CommandIds.h"
#include "image/Annotations.h"
#include "image/ImageAutomation.h"
#include "image/ImageDoc.h"
#include "image/ImageView.h"
#include "kit/KitAnn.h"
#include "kit/KitDlg.h"
#include "kit/KitDlgAnnProperties.h"
#include "kit/KitDlgAnnWindow.h"

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <vector>

namespace {

// Red is 2x and green is 3y, so neighbouring pixels differ and a shifted annotation shows in a
// comparison. Green wraps from row 86 on, where 258 becomes 2. PNG keeps the values exactly, so a
// reopened image compares equal.
QString MakeImage(const QString& dir)
{
    QImage img(120, 90, QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixelColor(x, y, QColor((x * 2) & 255, (y * 3) & 255, 120));
    const QString path = dir + "/marked.png";
    EXPECT_TRUE(img.save(path));
    return path;
}

// Writes the layer to memory in the form of its file, so that two layers, or a layer and a file,
// can be compared byte for byte.
QByteArray LayerText(CImageDoc* doc)
{
    QByteArray bytes;
    KitAnnSaveFile(CAnnotations::Of(*doc)->Container(), &bytes);
    return bytes;
}

// A file that can't be opened gives an empty array, so a missing file shows up as a failed
// comparison in the caller.
QByteArray FileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Burns the annotations into a copy, so the document keeps its own pixels and its layer. The
// result runs row by row: pixel (x, y) is at y * width + x.
std::vector<QRgb> Burnt(CImageDoc* doc)
{
    CTeskBitmap copy;
    EXPECT_EQ(copy.Copy(doc->GetBitmap()), kit::Ok);
    EXPECT_EQ(CAnnotations::Of(*doc)->BurnIntoBitmap(copy, false), kit::Ok);
    std::vector<QRgb> px;
    for (int y = 0; y < copy.Height(); ++y)
        for (int x = 0; x < copy.Width(); ++x) {
            // KitGetPixel takes the row before the column, the reverse of the QImage calls in this
            // file.
            const KitColorRef c = KitGetPixel(copy.Record(), y, x);
            px.push_back(qRgb(KitRed(c), KitGreen(c), KitBlue(c)));
        }
    return px;
}

// Presses at the first point, moves through the others and releases at the last. The path must
// hold at least one point, since the first is read without a check; with just one it is a press
// and release on the spot.
void Drag(QWidget* vp, std::initializer_list<QPoint> path)
{
    auto p = path.begin();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, *p);
    QPoint last = *p;
    for (++p; p != path.end(); ++p) {
        QTest::mouseMove(vp, *p);
        last = *p;
    }
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, last);
}

// The pointer is moved to each point before the click, so the view also gets the moves with no
// button down that a tool sees between two corners.
void Clicks(QWidget* vp, std::initializer_list<QPoint> points)
{
    for (const QPoint& p : points) {
        QTest::mouseMove(vp, p);
        QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, p);
    }
}

// The text editor is looked up as a child of the viewport, so the click or drag that opens it must
// come first. Line breaks are sent as Return, and Escape ends the entry with the text kept, as the
// later check of the text object requires. The assertion leaves only this helper, not the calling
// test.
void Type(QWidget* vp, const QString& text)
{
    auto* edit = vp->findChild<CKitAnnTextEdit*>();
    ASSERT_TRUE(edit);
    const QStringList lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, lines[i]);
    }
    QTest::keyClick(edit, Qt::Key_Escape);
}

} // namespace

TEST_F(MacroTest, AnnotationsDrawnWithEveryToolReplayToTheSameFileAndPixels)
{
    const QString image = MakeImage(dir);
    const QString side = CAnnotations::GetFileName(image);
    // Recording starts before the image is opened, so the script contains the opening too. The
    // restarted program has no document until the script opens one.
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Flush();
    auto* img = qobject_cast<CImageAutomation*>(CApplication::Instance().OpenImage(image));
    ASSERT_TRUE(img);
    CImageDoc* doc = &img->Document();
    auto* view = dynamic_cast<CImageView*>(doc->GetFirstView());
    ASSERT_TRUE(view);
    // The viewport has to cover the whole 120 by 90 image at zoom 1: the strokes click inside it,
    // and the comparison with the window reads up to pixel (119, 89).
    view->GetParentFrame()->resize(400, 300);
    Flush();
    QWidget* vp = view->Viewport();
    // Mode 7 stays on for all the strokes and is left before the window is painted.
    app->SetMouseMode(7);

    struct Stroke {
        const char* what;
        int tool;
        int type; // of the object it makes; 0: it makes none
        std::function<void()> draw;
    };
    // The order matters. It fixes the sequence of objects checked afterwards, and the last two
    // entries work on the rectangle and the ellipse drawn earlier.
    const std::vector<Stroke> strokes = {
        {"line", kit::AnnToolLine, kit::AnnLine, [&] { Drag(vp, {{5, 5}, {15, 10}, {30, 20}}); }},
        {"arrow", kit::AnnToolArrow, kit::AnnArrow, [&] { Drag(vp, {{40, 5}, {50, 12}, {70, 25}}); }},
        {"rectangle", kit::AnnToolRectangle, kit::AnnRectangle, [&] { Drag(vp, {{5, 30}, {20, 40}, {30, 50}}); }},
        {"ellipse", kit::AnnToolEllipse, kit::AnnEllipse, [&] { Drag(vp, {{35, 30}, {45, 45}, {60, 50}}); }},
        {"highlight", kit::AnnToolHighlight, kit::AnnHighlight, [&] { Drag(vp, {{65, 30}, {90, 35}, {110, 40}}); }},
        {"freehand", kit::AnnToolFreehand, kit::AnnFreehand,
         [&] { Drag(vp, {{5, 60}, {8, 62}, {12, 66}, {18, 65}, {25, 70}}); }},
        {"polylines", kit::AnnToolPolyline, kit::AnnPolyline, [&] {
             // The third click sets the last corner, and the double click on the same spot ends
             // the polyline.
             Clicks(vp, {{40, 60}, {55, 70}, {70, 60}});
             QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(70, 60));
         }},
        {"polygon", kit::AnnToolPolygon, kit::AnnPolygon, [&] {
             // A polygon is ended from the keyboard here, so both ways of finishing a shape of
             // many corners are covered.
             Clicks(vp, {{80, 50}, {110, 55}, {95, 75}});
             QTest::keyClick(vp, Qt::Key_Return);
         }},
        {"text", kit::AnnToolText, kit::AnnText, [&] {
             QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(75, 5));
             Type(vp, "Text \"tool\"");
         }},
        {"note", kit::AnnToolNote, kit::AnnNote, [&] {
             // The drag gives the note its rectangle, and only then is there an editor to type
             // into. The text has two lines, so a line break has to survive the file and the
             // script.
             Drag(vp, {{5, 74}, {30, 80}, {60, 88}});
             Type(vp, "Note\ntwo lines");
         }},
        // The rectangle moves by its left edge; the ellipse gets a wider line from its menu.
        {"select and move", kit::AnnToolSelect, 0, [&] { Drag(vp, {{5, 40}, {7, 41}, {9, 43}}); }},
        {"select and set properties", kit::AnnToolSelect, 0, [&] {
             // The runners answer the menu and the dialog in place of a user. They must be set
             // before the right click, because the menu and the dialog are run while that click is
             // handled. This one picks the properties entry by the number in its data, or nothing
             // if it is absent.
             KitSetMenuRunner([](QMenu& menu, const QPoint&) {
                 for (QAction* a : menu.actions())
                     if (a->data().toInt() == kit::AnnMenuProperties)
                         return a;
                 return static_cast<QAction*>(nullptr);
             });
             // A dialog of another kind is rejected, which leaves the ellipse as it was and makes
             // the width check further down fail.
             KitSetDialogRunner([](QDialog& d) {
                 auto* props = dynamic_cast<CKitAnnPropertiesDialog*>(&d);
                 if (!props)
                     return int(QDialog::Rejected);
                 props->WidthBox()->setValue(4);
                 props->Accept();
                 return d.result();
             });
             // The ellipse spans (35, 30) to (60, 50), so its leftmost point is at x 35 and half
             // height, y 40. The click has to hit the outline there to get the menu for this
             // object.
             QTest::mouseClick(vp, Qt::RightButton, Qt::NoModifier, QPoint(35, 40));
             // Empty functions replace the runners, so a menu or dialog opened later in the test
             // is not answered by them.
             KitSetMenuRunner({});
             KitSetDialogRunner({});
         }},
    };
    int count = 0;
    for (const Stroke& s : strokes) {
        SCOPED_TRACE(s.what);
        app->SetAnnotationTool(s.tool);
        s.draw();
        Flush();
        // Each drawing step must add exactly one object. The two steps of type 0 are not counted
        // here; an object they added by mistake would show in the list of types below.
        if (s.type) {
            ++count;
            ASSERT_EQ(CAnnotations::Of(*doc)->GetObjectCount(), count);
        }
    }
    std::vector<int> types;
    KitAnnEnumerate(CAnnotations::Of(*doc)->Container(), [&types](KitAnnObject* o, int type) {
        // The enumeration also reports the container itself, which is not a drawn object and is
        // left out of the list.
        if (type != kit::AnnContainer) {
            types.push_back(type);
            KitAnnProps p;
            KitAnnGetProps(o, &p);
            if (type == kit::AnnEllipse) {
                // This is the width of 4 entered in the properties dialog, so the right click did
                // reach the ellipse.
                EXPECT_EQ(p.common2, 4);
            }
            if (type == kit::AnnText) {
                EXPECT_EQ(p.text, QStringLiteral("Text \"tool\""));
            }
        }
        return kit::Ok;
    });
    // The list is in drawing order. Moving the rectangle and editing the ellipse must not have
    // changed their places.
    EXPECT_EQ(types, (std::vector<int>{kit::AnnLine, kit::AnnArrow, kit::AnnRectangle, kit::AnnEllipse, kit::AnnHighlight,
                                       kit::AnnFreehand, kit::AnnPolyline, kit::AnnPolygon, kit::AnnText, kit::AnnNote}));

    // Out of mode 7 nothing is selected; the window at zoom 1 shows what burning gives.
    app->SetMouseMode(0);
    ASSERT_FALSE(CAnnotations::Of(*doc)->HasSelection());
    // A 32-bit RGB image returns opaque pixels, and qRgb in Burnt makes opaque values too, so
    // whole QRgb values can be compared without masking the alpha.
    QImage shown(vp->size(), QImage::Format_RGB32);
    {
        QPainter p(&shown);
        view->Draw(p, shown.rect());
    }
    const std::vector<QRgb> burnt = Burnt(doc);
    // Just the area of the image is compared, since the viewport is larger. With a width of 120,
    // pixel (5, 2) is entry 245 of the burnt list.
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(burnt[std::size_t(y * 120 + x)], shown.pixel(x, y)) << x << "," << y;

    // The script is read after the recording has stopped, because stopping adds the final state of
    // the layer to it.
    ASSERT_TRUE(router->Execute(kCmdMacroStopRecording));
    const QString script = CRecorder::Instance().Script();
    EXPECT_TRUE(script.contains(".DeleteAllAnnotations")) << script.toStdString();
    // Ten objects make eight statements here and two of the text kind, for the text and the note.
    // The moved rectangle and the widened ellipse add no second statement of this kind.
    EXPECT_EQ(script.count(".AddAnnotation("), 8) << script.toStdString();
    EXPECT_EQ(script.count(".AddTextAnnotation("), 2) << script.toStdString();

    // Saved beside the image, the annotations come back as they were.
    ASSERT_EQ(doc->Save(), 0);
    const QByteArray ann = FileText(side);
    EXPECT_EQ(ann, LayerText(doc));
    // Everything is closed before the image is opened again, so the annotations come from disk and
    // not from the open document. The pointers img, doc and view must not be used after this.
    app->DocManager().CloseAllDocuments();
    Flush();
    auto* reopened = qobject_cast<CImageAutomation*>(CApplication::Instance().OpenImage(image));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(LayerText(&reopened->Document()), ann);
    EXPECT_EQ(Burnt(&reopened->Document()), burnt);

    // A fresh program, without the side file, rebuilds them from the recording alone.
    const QString macro = WriteMacro("annotations.bas", script);
    // Removing the side file leaves the script as the one source of annotations for the replay.
    // The removal has to succeed, which also shows that the file was there.
    ASSERT_TRUE(RestartProgram([&side] { EXPECT_TRUE(QFile::remove(side)); }));
    ASSERT_EQ(app->runMacroFile(macro), 0);
    // The documents are examined only once the program is idle, so the whole script has had its
    // effect.
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(prompter.Texts().isEmpty()) << prompter.Texts().join(" | ").toStdString();
    auto* again = qobject_cast<CImageDoc*>(app->FindOpenDocument(image));
    ASSERT_TRUE(again);
    EXPECT_EQ(LayerText(again), ann);
    EXPECT_EQ(Burnt(again), burnt);
    // Saving writes the side file anew, and the rebuilt layer must give the same bytes as the one
    // drawn by hand.
    ASSERT_EQ(again->Save(), 0);
    EXPECT_EQ(FileText(side), ann);
}

// Every annotation method called as a client would call it while recording; the recording,
// run as a macro in a fresh program, gives the same layer, the same visibility and the same
// pixels, burnt-in annotations included.
TEST_F(MacroTest, AnnotationMethodsReplayToTheSameLayerAndPixels)
{
    const QString image = MakeImage(dir);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Flush();
    auto* img = qobject_cast<CImageAutomation*>(CApplication::Instance().OpenImage(image));
    ASSERT_TRUE(img);
    CImageDoc* doc = &img->Document();
    CAnnotations* layer = CAnnotations::Of(*doc);
    ASSERT_TRUE(layer);
    // Coordinates are flat x, y pairs, and the number of points is passed separately: these four
    // numbers go with a count of 2, the eight below with 4 and the ten of the freehand with 5.
    const QVariant twoPoints = testsupport::LongArray({10, 60, 100, 20});
    const QVariant fourPoints = testsupport::LongArray({60, 50, 110, 55, 100, 85, 70, 80});
    const QVariant freehand = testsupport::LongArray({2, 2, 6, 9, 11, 7, 17, 15, 22, 12});
    // An invalid variant stands where a call passes no points, with a count of zero or a negative
    // one.
    const QVariant none;

    struct Call {
        const char* what;
        std::function<int()> call;
        int rc;      // what the method returns
        int objects; // in the layer afterwards
    };
    // The calls build on each other, so their order fixes the counts. Five objects are added, two
    // bad calls leave the five alone, and burning empties the layer. Two more are then cut to 0,
    // pasted to 2, pasted again to 4, and the highlight makes 5.
    const std::vector<Call> calls = {
        {"a note with quotes", [&] { return img->AddNote(4, 4, 50, 24, "A \"quoted\"\nnote"); }, 0, 1},
        {"a text", [&] { return img->AddTextAnnotation(kit::AnnText, 60, 4, 115, 20, "Label", "DejaVu Sans", 0, 10,
                                                        kit::AnnTextBold, 0x0000FF, 0xFFFFFF, 0, 1); }, 0, 2},
        {"a line", [&] { return img->AddAnnotation(kit::AnnLine, 10, 20, 100, 60, 0x00FF00, 3, 0, 0, 0, 0, 2, twoPoints); }, 0, 3},
        {"a polygon", [&] { return img->AddAnnotation(kit::AnnPolygon, 60, 50, 110, 85, 0xFF0000, 2, 0x00FFFF, 1, 0, 0, 4,
                                                       fourPoints); }, 0, 4},
        {"an ellipse without points", [&] { return img->AddAnnotation(kit::AnnEllipse, 20, 40, 55, 70, 0xFF00FF, 2, 0, 0, 0,
                                                                       0, 0, none); }, 0, 5},
        {"a negative point count", [&] { return img->AddAnnotation(kit::AnnPolyline, 0, 0, 9, 9, 0, 1, 0, 0, 0, 0, -2,
                                                                    none); }, kMsgValueOutOfRange, 5},
        {"the editing object's type", [&] { return img->AddAnnotation(kit::AnnAutomation, 0, 0, 9, 9, 0, 1, 0, 0, 0, 0, 0,
                                                                       none); }, KitErrorToMessageId(kit::ErrBadParameter), 5},
        {"hidden", [&] { return img->HideAnnotations(); }, 0, 5},
        {"shown", [&] { return img->ViewAnnotations(); }, 0, 5},
        {"burnt in", [&] { return img->AddAnnotationsToImage(); }, 0, 0},
        {"nothing to show", [&] { return img->ViewAnnotations(); }, kMsgNoAnnotations, 0},
        {"freehand after the burn", [&] { return img->AddAnnotation(kit::AnnFreehand, 2, 2, 22, 15, 0x000000, 1, 0, 0, 0, 0,
                                                                     5, freehand); }, 0, 1},
        {"an arrow", [&] { return img->AddAnnotation(kit::AnnArrow, 30, 30, 90, 70, 0x0080FF, 2, 0, 0, 0, 12, 2,
                                                      testsupport::LongArray({30, 70, 90, 30})); }, 0, 2},
        {"all selected", [&] { return img->SelectAllAnnotations(); }, 0, 2},
        {"copied", [&] { return img->CopySelectedAnnotations(); }, 0, 2},
        {"cut", [&] { return img->CutSelectedAnnotations(); }, 0, 0},
        {"pasted", [&] { return img->PasteToAnnotations(); }, 0, 2},
        {"pasted again", [&] { return img->PasteToAnnotations(); }, 0, 4},
        {"none selected", [&] { return img->UnselectAllAnnotations(); }, 0, 4},
        {"a highlight", [&] { return img->AddAnnotation(kit::AnnHighlight, 40, 10, 80, 30, 0, 0, 0xFFFF00, 0, 0, 0, 0,
                                                         none); }, 0, 5},
        {"hidden at the end", [&] { return img->HideAnnotations(); }, 0, 5},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        // The return code and the number of objects are both checked, so a call that fails must
        // also leave the layer as it was.
        EXPECT_EQ(c.call(), c.rc);
        Flush();
        EXPECT_EQ(layer->GetObjectCount(), c.objects);
    }
    EXPECT_TRUE(doc->IsModified()) << "annotations added by a client keep the close from losing them";
    EXPECT_FALSE(layer->IsVisible());

    ASSERT_TRUE(router->Execute(kCmdMacroStopRecording));
    const QString script = CRecorder::Instance().Script();
    // Showing, hiding and burning record the layer as it stands first, and stopping records it
    // as it ends, so that every statement replays onto the layer it was made on.
    const QStringList expected = {".DeleteAllAnnotations", ".AddTextAnnotation(9, 4, 4, 50, 24, \"A \"\"quoted\"\"",
                                  ".HideAnnotations", ".DeleteAllAnnotations", ".ViewAnnotations",
                                  ".DeleteAllAnnotations", ".AddAnnotation(3,", ".AddAnnotationsToImage",
                                  ".DeleteAllAnnotations", ".AddAnnotation(4,", ".HideAnnotations",
                                  ".DeleteAllAnnotations", ".AddAnnotation(4,"};
    // Each search starts just behind the last hit, so the fragments must occur in this order, and
    // a repeated one such as .DeleteAllAnnotations needs an occurrence of its own. Other
    // statements may stand between them.
    qsizetype at = 0;
    for (const QString& e : expected) {
        const qsizetype found = script.indexOf(e, at);
        ASSERT_GE(found, 0) << e.toStdString() << " after " << at << " in\n" << script.toStdString();
        at = found + 1;
    }
    // The method was called twice. The second call, on the layer emptied by the burn, returned
    // kMsgNoAnnotations.
    EXPECT_EQ(script.count(".ViewAnnotations"), 1) << "the call that failed is not recorded";

    // Everything to be compared is copied now, because the document and its layer do not outlast
    // the restart.
    const QByteArray ann = LayerText(doc);
    const std::vector<QRgb> burnt = Burnt(doc);
    // This is the bitmap without the present layer, but with the annotations burnt in earlier,
    // which are now ordinary pixels.
    CTeskBitmap pixels;
    ASSERT_EQ(pixels.Copy(doc->GetBitmap()), kit::Ok);
    const QString macro = WriteMacro("methods.bas", script);
    // With the layer marked unmodified, closing has no changes of it to save. The check after the
    // restart makes sure no side file exists, since annotations loaded from one would hide what
    // the script failed to rebuild.
    layer->SetModified(false);
    ASSERT_TRUE(RestartProgram());
    ASSERT_FALSE(QFile::exists(CAnnotations::GetFileName(image)));
    // Prompts from the first session stay in the list, so only those added from this index on are
    // held against the replay.
    const qsizetype before = prompter.Texts().size();
    ASSERT_EQ(app->runMacroFile(macro), 0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(prompter.Texts().mid(before), QStringList()) << "failed calls were not recorded";
    auto* again = qobject_cast<CImageDoc*>(app->FindOpenDocument(image));
    ASSERT_TRUE(again);
    EXPECT_EQ(LayerText(again), ann);
    // The last recorded call hid the layer, and the replay must end with it hidden as well.
    EXPECT_FALSE(CAnnotations::Of(*again)->IsVisible());
    EXPECT_EQ(Burnt(again), burnt);
    const CTeskBitmap& replayed = *again->GetBitmap();
    // The sizes are compared first because the loops read both bitmaps at the same coordinates.
    ASSERT_EQ(replayed.Width(), pixels.Width());
    ASSERT_EQ(replayed.Height(), pixels.Height());
    for (int y = 0; y < pixels.Height(); ++y)
        for (int x = 0; x < pixels.Width(); ++x)
            ASSERT_EQ(KitGetPixel(replayed.Record(), y, x), KitGetPixel(pixels.Record(), y, x)) << x << "," << y;
}
