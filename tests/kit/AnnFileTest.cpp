// The annotation file: every property survives, damaged files are refused whole.
#include "AnnTestUtil.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace anntest;

namespace {

// Writes containers to the annotation text format, reads them back and compares both the objects
// and the bytes. Other tests feed in text written by hand: loosely laid out files that must load,
// and damaged ones that must fail with a result code and leave the container alone. The last test
// sends the same format through the clipboard. The struct and the function below serve the round
// trip, keeping the expected values apart from the objects themselves.
struct Written {
    int type;
    QRectF rect;
    std::vector<QPointF> points;
    KitAnnProps props;
    bool visible;
};

// Gives the fields differing values, and shifts many of them by the seed, so that a field or
// object mixed up with another shows in the comparison.
KitAnnProps distinct(int seed)
{
    KitAnnProps p;
    p.common1 = 0x102030 + seed;
    p.common2 = 3 + seed;
    p.shape1 = 0x405060 + seed;
    p.shape2 = 1;
    // Stays within 0 to 4 for the ten seeds used: seed 5 gives 0 again.
    p.shape3 = seed % 5;
    p.shapeReal = 12.75 + seed;
    // The quote, backslash, line break and tab need escaping, since a text stands in quotes on one
    // line. The other characters take two, three and four bytes in UTF-8, and the last is a
    // surrogate pair in a QString.
    p.text = QString::fromUtf8("Zelle \"A\"\\ %1\nzweite Zeile\tTab \u00e9\u4e2d \xF0\x9F\x94\xAC").arg(seed);
    p.text2 = QStringLiteral("Liberation Serif");
    // 0.1 has no exact binary form, so the file must carry enough digits to give back a value that
    // compares equal.
    p.textReal = 0.1 + seed;
    p.textInt1 = 9 + seed;
    p.textInt2 = kit::AnnTextBold | kit::AnnTextOpaque;
    p.textInt3 = -1 - seed;
    // Counts down from the largest 32-bit int, since adding the seed would overflow.
    p.textInt4 = 0x7FFFFFFF - seed;
    return p;
}

} // namespace

TEST(AnnFile, EveryPropertyOfEveryTypeSurvivesARoundTrip)
{
    const int types[] = {kit::AnnLine,    kit::AnnRectangle, kit::AnnEllipse, kit::AnnHighlight, kit::AnnPolyline,
                         kit::AnnPolygon, kit::AnnNote,      kit::AnnFreehand, kit::AnnArrow,    kit::AnnText};
    KitAnnPtr c = KitAnnCreateContainer(300, 200);
    std::vector<Written> written;
    int seed = 0;
    for (const int type : types) {
        KitAnnPtr o = KitAnnCreateObject(type);
        // The insert takes the ownership, so the plain pointer is kept first to reach the object
        // afterwards.
        KitAnnObject* raw = o.get();
        ASSERT_EQ(KitAnnInsert(c.get(), std::move(o), kit::AnnInsertObject), kit::Ok);
        // Corners are negative, fractional and partly outside the image. Visibility is off for
        // seeds 0, 3, 6 and 9, which are the line, highlight, note and text.
        Written w{type, QRectF(QPointF(-5.5 + seed, 7), QPointF(120.25, 80 + seed)), {}, distinct(seed), seed % 3 != 0};
        ASSERT_EQ(KitAnnSetRect(raw, w.rect), kit::Ok);
        ASSERT_EQ(KitAnnSetProps(raw, w.props), kit::Ok);
        ASSERT_EQ(KitAnnSetVisible(raw, w.visible), kit::Ok);
        if (KitAnnIsPointType(type)) {
            w.points = type == kit::AnnLine ? std::vector<QPointF>{{1, 2}, {-3.5, 1e6}}
                                            : std::vector<QPointF>{{0, 0}, {10, 0.125}, {10, 10}, {-7, 3}};
            ASSERT_EQ(KitAnnSetPoints(raw, w.points), kit::Ok);
            // Setting points changes the rectangle set before, so the expected one is read again
            // from the object.
            KitAnnGetRect(raw, &w.rect);
        }
        written.push_back(w);
        ++seed;
    }
    const QByteArray bytes = text(c.get());
    EXPECT_TRUE(bytes.startsWith("VELMORA-ANNOTATIONS 1\n"));

    KitAnnPtr back = KitAnnCreateContainer(300, 200);
    ASSERT_EQ(KitAnnLoadFile(back.get(), bytes), kit::Ok);
    const std::vector<KitAnnObject*> read = objects(back.get());
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(written[i].type);
        EXPECT_EQ(KitAnnGetType(read[i]), written[i].type);
        EXPECT_EQ(rectOf(read[i]), written[i].rect);
        EXPECT_EQ(pointsOf(read[i]), written[i].points);
        EXPECT_EQ(propsOf(read[i]), written[i].props);
        EXPECT_EQ(KitAnnGetVisible(read[i]), written[i].visible ? 1 : 0);
    }
    // Saving what was loaded must give the same bytes, which also covers what the comparisons
    // above might miss.
    EXPECT_EQ(text(back.get()), bytes);
}

// Half a surrogate pair has no UTF-8 form and would be replaced by a plain conversion, so the file
// has to write it in another way.
TEST(AnnFile, TextsKeepWhatUtf8CannotCarry)
{
    KitAnnPtr c = KitAnnCreateContainer(10, 10);
    KitAnnObject* o = box(c.get(), kit::AnnText, 0, 0, 5, 5);
    // A lone surrogate half, control characters and DEL.
    const QString odd = QString(QChar(0xD800)) + QChar(1) + QChar(0x7F) + QStringLiteral("x\r\n") + QChar(0xDC00);
    ASSERT_EQ(KitAnnSetText(o, odd), kit::Ok);
    KitAnnPtr back = KitAnnCreateContainer(10, 10);
    ASSERT_EQ(KitAnnLoadFile(back.get(), text(c.get())), kit::Ok);
    // The line ends inside the text come back unchanged too, although the reader accepts both
    // kinds between its lines.
    EXPECT_EQ(propsOf(objects(back.get())[0]).text, odd);
}

TEST(AnnFile, CommentsBlankLinesAndCrLfAreRead)
{
    // Has a comment even before the header, indentation, a blank line and a comment inside an
    // object. The points, shape and text lines are left out.
    const QByteArray file = "# made by hand\r\nVELMORA-ANNOTATIONS 1\r\n\r\nobject 2\r\n  rect 1 2 30 40\r\n"
                            "# a comment inside\r\ncommon 255 4\r\nend\r\n";
    KitAnnPtr c = KitAnnCreateContainer(50, 50);
    ASSERT_EQ(KitAnnLoadFile(c.get(), file), kit::Ok);
    const std::vector<KitAnnObject*> o = objects(c.get());
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(rectOf(o[0]), QRectF(QPointF(1, 2), QPointF(30, 40)));
    EXPECT_EQ(propsOf(o[0]).common1, 255);
    // Lines left out keep the type's defaults.
    EXPECT_EQ(propsOf(o[0]).shape1, KitAnnDefaultProps(kit::AnnRectangle).shape1);
}

TEST(AnnFile, DamagedFilesAreRefusedAndTheContainerStaysAsItWas)
{
    const QByteArray head = "VELMORA-ANNOTATIONS 1\n";
    // A complete object. Its last four characters are "end" and the line break, so cutting them
    // off leaves an object that never ends.
    const QByteArray good = "object 1\nrect 0 0 9 9\npoints 2 0 0 9 9\nend\n";
    // Holds a zero byte in the middle. The case below passes the length, sizeof less the closing
    // zero, because a plain C string would stop at the first zero.
    static const char zero[] = "object 2\nrect 0 0 9 9\n\0end\n";
    struct Case {
        const char* what;
        QByteArray bytes;
        // Only the later version has a code of its own, so a caller can tell a newer file from a
        // damaged one.
        int expected;
    };
    // Each case breaks one thing in otherwise well-formed text. 4294967296 is 2 to the power 32:
    // cut down to 32 bits it would be 0 and pass as a valid number, so the range must be checked
    // before narrowing.
    const Case cases[] = {
        {"empty", "", kit::ErrFileFormat},
        {"another format", "ANN 1\n" + good, kit::ErrFileFormat},
        {"no version", "VELMORA-ANNOTATIONS\n", kit::ErrFileFormat},
        {"version 0", "VELMORA-ANNOTATIONS 0\n", kit::ErrFileFormat},
        {"a later version", "VELMORA-ANNOTATIONS 2\n" + good, kit::ErrSubType},
        {"truncated inside an object", head + good.left(good.size() - 4), kit::ErrFileFormat},
        {"truncated inside a number", head + "object 2\nrect 0 0 9", kit::ErrFileFormat},
        {"no rectangle", head + "object 2\ncommon 1 1\nend\n", kit::ErrFileFormat},
        {"an unknown line", head + "object 2\nrect 0 0 9 9\ncolour 3\nend\n", kit::ErrFileFormat},
        {"a line twice", head + "object 2\nrect 0 0 9 9\nrect 0 0 9 9\nend\n", kit::ErrFileFormat},
        {"words after a line", head + "object 2\nrect 0 0 9 9 9\nend\n", kit::ErrFileFormat},
        {"words after end", head + "object 2\nrect 0 0 9 9\nend now\n", kit::ErrFileFormat},
        {"not a number", head + "object 2\nrect 0 zero 9 9\nend\n", kit::ErrFileFormat},
        {"not a finite number", head + "object 2\nrect 0 nan 9 9\nend\n", kit::ErrFileFormat},
        {"a coordinate far outside", head + "object 2\nrect 0 0 9 1e300\nend\n", kit::ErrFileFormat},
        {"an integer too large", head + "object 2\nrect 0 0 9 9\ncommon 4294967296 1\nend\n", kit::ErrFileFormat},
        {"the container type", head + "object 0\nrect 0 0 9 9\nend\n", kit::ErrFileFormat},
        {"the editing type", head + "object 16\nrect 0 0 9 9\nend\n", kit::ErrFileFormat},
        {"an unknown type", head + "object 6\nrect 0 0 9 9\nend\n", kit::ErrFileFormat},
        {"points of a box", head + "object 2\nrect 0 0 9 9\npoints 1 3 3\nend\n", kit::ErrFileFormat},
        {"fewer points than counted", head + "object 5\nrect 0 0 9 9\npoints 3 0 0 1 1\nend\n", kit::ErrFileFormat},
        {"a count no line could hold", head + "object 5\nrect 0 0 9 9\npoints 2000000000 0 0\nend\n", kit::ErrFileFormat},
        {"a negative count", head + "object 5\nrect 0 0 9 9\npoints -1\nend\n", kit::ErrFileFormat},
        {"a line of three points", head + "object 1\nrect 0 0 9 9\npoints 3 0 0 1 1 2 2\nend\n", kit::ErrFileFormat},
        {"an open text", head + "object 15\nrect 0 0 9 9\ntext \"no end\nend\n", kit::ErrFileFormat},
        {"an unknown escape", head + "object 15\nrect 0 0 9 9\ntext \"a\\qb\"\nend\n", kit::ErrFileFormat},
        {"a short unicode escape", head + "object 15\nrect 0 0 9 9\ntext \"\\u12\"\nend\n", kit::ErrFileFormat},
        {"a text without quotes", head + "object 15\nrect 0 0 9 9\ntext plain\nend\n", kit::ErrFileFormat},
        {"a zero byte", head + QByteArray(zero, sizeof zero - 1), kit::ErrFileFormat},
        {"an object inside an object", head + "object 2\nrect 0 0 9 9\nobject 2\nend\n", kit::ErrFileFormat},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        KitAnnPtr c = KitAnnCreateContainer(20, 20);
        // Gives the container something to lose: a loader that cleared it before reading the whole
        // file would fail below.
        box(c.get(), kit::AnnRectangle, 1, 1, 5, 5);
        // The saved text stands for the whole state, so any change that the format records would
        // show.
        const QByteArray before = text(c.get());
        EXPECT_EQ(KitAnnLoadFile(c.get(), k.bytes), k.expected);
        EXPECT_EQ(text(c.get()), before);
    }
}

TEST(AnnFile, AContainerWithoutObjectsIsJustTheHeader)
{
    KitAnnPtr c = KitAnnCreateContainer(5, 5);
    // Nothing but the header, so the size of the container is not part of the file.
    EXPECT_EQ(text(c.get()), QByteArray("VELMORA-ANNOTATIONS 1\n"));
    KitAnnPtr back = KitAnnCreateContainer(5, 5);
    box(back.get(), kit::AnnNote, 0, 0, 4, 4);
    // Loading replaces the contents and does not add to them: the note is gone although the file
    // names no object.
    ASSERT_EQ(KitAnnLoadFile(back.get(), text(c.get())), kit::Ok);
    EXPECT_TRUE(objects(back.get()).empty());
}

TEST(AnnFile, TheClipboardCarriesTheSelectedObjectsOnly)
{
    KitAnnPtr c = KitAnnCreateContainer(100, 100);
    KitAnnObject* kept = box(c.get(), kit::AnnRectangle, 1, 1, 5, 5);
    KitAnnObject* taken = box(c.get(), kit::AnnEllipse, 10, 10, 50, 30);
    KitAnnSetSelected(taken, 1, 0);
    // Puts foreign data on the clipboard first, so whatever an earlier test left there cannot be
    // taken for annotations.
    QGuiApplication::clipboard()->setText(QStringLiteral("plain"));
    EXPECT_EQ(KitAnnClipboardReady(), 0);
    KitAnnPtr nothing;
    EXPECT_EQ(KitAnnPasteFromClipboard(&nothing), kit::ErrFileFormat);

    ASSERT_EQ(KitAnnCutToClipboard(c.get()), kit::Ok);
    // Compares pointers: the object not selected is still the same one, not a copy.
    EXPECT_EQ(objects(c.get()), std::vector<KitAnnObject*>{kept});
    ASSERT_EQ(KitAnnClipboardReady(), 1);
    KitAnnPtr pasted;
    ASSERT_EQ(KitAnnPasteFromClipboard(&pasted), kit::Ok);
    const std::vector<KitAnnObject*> p = objects(pasted.get());
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(KitAnnGetType(p[0]), kit::AnnEllipse);
    // The ellipse keeps its coordinates. Moving objects into the image is left to the editor's
    // paste.
    EXPECT_EQ(rectOf(p[0]), QRectF(QPointF(10, 10), QPointF(50, 30)));
    // Damaged data under our format is no annotation data.
    auto* bad = new QMimeData;
    // The header is right but the object has no rectangle and no end. The clipboard takes
    // ownership of the data, so nothing is deleted here.
    bad->setData(QString::fromLatin1(kit::AnnMimeType), "VELMORA-ANNOTATIONS 1\nobject 2\n");
    QGuiApplication::clipboard()->setMimeData(bad);
    EXPECT_EQ(KitAnnPasteFromClipboard(&pasted), kit::ErrFileFormat);
}
