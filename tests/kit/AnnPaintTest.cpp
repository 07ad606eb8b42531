// Burning annotations in gives what the window shows at zoom 1, and annotations follow the
// bitmap's own geometry pixel for pixel.
#include "AnnTestUtil.h"
#include "KernelTestUtil.h"

#include "kit/Kit.h"
#include "kit/KitPaint.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>

using namespace anntest;

namespace {

// One of each kind, with fills, texts, dashes and an arrow head.
void fillLayer(KitAnnObject* c)
{
    // Every object lies within 80 by 60, the size the caller uses. Some overlap, as the note does
    // the highlight between x 40 and 70, so the order of drawing shows in the result as well.
    KitAnnObject* r = box(c, kit::AnnRectangle, 3, 4, 30, 20);
    KitAnnSetShapeInt2(r, 1);
    KitAnnSetShapeInt3(r, 1);
    box(c, kit::AnnEllipse, 35, 5, 60, 25);
    box(c, kit::AnnHighlight, 2, 30, 70, 38);
    KitAnnObject* note = box(c, kit::AnnNote, 40, 28, 78, 58);
    KitAnnSetText(note, QStringLiteral("Note with wrapped text"));
    KitAnnObject* t = box(c, kit::AnnText, 2, 40, 38, 58);
    KitAnnSetText(t, QStringLiteral("Tx"));
    KitAnnSetTextInt2(t, kit::AnnTextBold | kit::AnnTextItalic);
    line(c, kit::AnnLine, {{1, 1}, {70, 10}});
    line(c, kit::AnnArrow, {{5, 55}, {30, 45}});
    line(c, kit::AnnPolyline, {{60, 40}, {70, 50}, {60, 55}});
    KitAnnObject* pg = line(c, kit::AnnPolygon, {{10, 22}, {25, 28}, {12, 29}});
    KitAnnSetShapeInt2(pg, 1);
    line(c, kit::AnnFreehand, {{50, 2}, {51, 3}, {53, 3}, {55, 6}});
}

// Colours each pixel by its place, so a shift by one pixel is visible. The factors keep red and
// green within a byte up to 86 by 64: at 80 by 60 the largest are 237 and 236.
KitBitmap gradient(int w, int h)
{
    KitBitmap b = kittest::make(w, h, 24);
    kittest::paintRaw(b, [](int x, int y) { return KitRgb(x * 3, y * 4, 90); });
    return b;
}

QRgb rgbAt(const KitBitmap& b, int x, int y)
{
    // KitGetPixel takes the row before the column, the other way round from this function.
    const KitColorRef c = KitGetPixel(&b, y, x);
    return qRgb(KitRed(c), KitGreen(c), KitBlue(c));
}

} // namespace

// Draws the same layer over the same picture twice, once with a painter on a screen image and once
// into the bitmap, and compares every pixel.
TEST(AnnPaint, BurningGivesWhatTheWindowShowsAtZoomOne)
{
    KitBitmap b = gradient(80, 60);
    KitAnnPtr c = KitAnnCreateContainer(80, 60);
    fillLayer(c.get());
    QImage screen;
    ASSERT_EQ(KitConvertToDDB(&b, &screen), kit::Ok);
    screen = screen.convertToFormat(QImage::Format_RGB32);
    {
        // Lives in a block of its own, so the painting is finished before the pixels are read.
        QPainter p(&screen);
        // The target rectangle has the image's own size, which makes the scale 1.
        ASSERT_EQ(KitAnnDraw(&p, screen.rect(), c.get()), kit::Ok);
    }
    ASSERT_EQ(KitAnnRealize(&b, c.get()), kit::Ok);
    int changed = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            ASSERT_EQ(rgbAt(b, x, y), screen.pixel(x, y) | 0xFF000000u) << x << "," << y;
            // Counts the pixels that no longer have the gradient's colour.
            changed += rgbAt(b, x, y) != qRgb(x * 3, y * 4, 90);
        }
    // Without this, two layers that both drew nothing would agree as well. The whole picture has
    // 4800 pixels.
    EXPECT_GT(changed, 800);
}

TEST(AnnPaint, AHiddenContainerDrawsNothingButStillBurns)
{
    KitBitmap b = gradient(40, 30);
    KitAnnPtr c = KitAnnCreateContainer(40, 30);
    // Filled, so that the pixel (10, 10) inside it tells whether it was drawn.
    KitAnnSetShapeInt2(box(c.get(), kit::AnnRectangle, 2, 2, 20, 20), 1);
    KitAnnSetVisible(c.get(), 0);
    QImage screen(40, 30, QImage::Format_RGB32);
    screen.fill(Qt::black);
    {
        QPainter p(&screen);
        KitAnnDraw(&p, screen.rect(), c.get());
    }
    EXPECT_EQ(screen.pixel(10, 10), qRgb(0, 0, 0));
    // Burning looks past the container's own flag: it still paints the white fill.
    ASSERT_EQ(KitAnnRealize(&b, c.get()), kit::Ok);
    EXPECT_EQ(rgbAt(b, 10, 10), qRgb(255, 255, 255));
    // A hidden object is left out of both.
    KitBitmap again = gradient(40, 30);
    // The container is still hidden, so it is the object's own flag that keeps it out of this
    // second burning.
    KitAnnSetVisible(objects(c.get())[0], 0);
    ASSERT_EQ(KitAnnRealize(&again, c.get()), kit::Ok);
    EXPECT_EQ(rgbAt(again, 10, 10), rgbAt(gradient(40, 30), 10, 10));
}

TEST(AnnPaint, PalettedPixelsTakeTheNearestEntryAndUntouchedOnesKeepTheirIndex)
{
    // Entries 0 and 1 are both black: only a pixel the annotation changed may move.
    std::vector<KitRgbQuad> pal(256);
    pal[200] = {0, 0, 255, 0};   // red
    pal[201] = {255, 255, 255, 0};
    KitBitmap b = kittest::make(20, 10, 8, kit::OrderBgr, pal.data());
    // Alternates between the two black entries. They look alike, so the index alone tells whether
    // a pixel was touched.
    kittest::paintRaw(b, [](int x, int) { return x % 2 ? 1u : 0u; });
    KitAnnPtr c = KitAnnCreateContainer(20, 10);
    KitAnnObject* r = box(c.get(), kit::AnnRectangle, 5, 2, 9, 6);
    KitAnnSetCommonInt2(r, 0);
    KitAnnSetShapeInt2(r, 1);
    // Not in the palette. Entry 200, pure red, is nearest: it is off by 5, 10 and 10, far less
    // than white or black.
    KitAnnSetShapeInt1(r, int(KitRgb(250, 10, 10)));
    ASSERT_EQ(KitAnnRealize(&b, c.get()), kit::Ok);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            // Both corners belong to the box, so it covers 5 by 5 pixels.
            const bool inside = x >= 5 && x <= 9 && y >= 2 && y <= 6;
            // Matching every pixel anew by its colour would turn the odd columns from 1 to 0, or
            // the other way round.
            EXPECT_EQ(kittest::at(b, x, y), inside ? 200u : (x % 2 ? 1u : 0u)) << x << "," << y;
        }
    KitFreeBitmap(&b);
}

TEST(AnnPaint, DeepGreyPixelsTakeTheGreyOfTheColour)
{
    KitBitmap b = kittest::make(12, 8, 12, kit::OrderGray);
    // Twelve-bit values sit in the upper bits of a 16-bit pixel, hence the shift by 4. The largest
    // here is 1107, well under 4095.
    kittest::paintRaw(b, [](int x, int y) { return std::uint32_t((x * 100 + y) << 4); });
    KitAnnPtr c = KitAnnCreateContainer(12, 8);
    KitAnnObject* r = box(c.get(), kit::AnnRectangle, 2, 2, 4, 4);
    KitAnnSetCommonInt2(r, 0);
    KitAnnSetShapeInt2(r, 1);
    KitAnnSetShapeInt1(r, int(KitRgb(255, 255, 255)));
    ASSERT_EQ(KitAnnRealize(&b, c.get()), kit::Ok);
    EXPECT_EQ(kittest::at(b, 3, 3), 4095u << 4);
    // Outside the box the full value 705 must stay. A trip through eight-bit grey would lose its
    // low bits.
    EXPECT_EQ(kittest::at(b, 7, 5), std::uint32_t((700 + 5) << 4));
    KitFreeBitmap(&b);
}

namespace {

// Pairs a change of the bitmap with the change of the layer that must match it. The layer's
// function is given the size before the change.
struct Move {
    const char* name;
    std::function<int(KitBitmap*)> bitmap;
    std::function<int(KitAnnObject*, int w, int h)> layer;
};

// Turns either the bitmap or the layer by the same angle, in hundredths of a degree. For the layer
// the bitmap is left alone and lends only its size.
int turnBoth(KitBitmap* b, int hundredths, bool grow, KitAnnObject* c, bool onLayer)
{
    const int w = b->width, h = b->height;
    if (!onLayer)
        return KitRotateBitmap(b, hundredths, grow ? kit::RotateResize : 0, 0);
    int nw = w, nh = h;
    KitRotatedSize(w, h, hundredths, grow ? kit::RotateResize : 0, &nw, &nh);
    // Turns about the centre of the pixel grid, then shifts by half the growth. For 21 by 13
    // turned by 90 degrees the centre (10, 6) moves by (-4, 4) to (6, 10), the centre of 13 by 21.
    return KitAnnRotate(c, hundredths / 100.0, QPointF((w - 1) / 2.0, (h - 1) / 2.0),
                        QPointF((nw - w) / 2.0, (nh - h) / 2.0));
}

std::vector<Move> moves()
{
    std::vector<Move> m;
    for (const int a : {9000, 18000, 27000, -9000}) {
        m.push_back({"quarter turns", [a](KitBitmap* b) { return turnBoth(b, a, true, nullptr, false); },
                     [a](KitAnnObject* c, int w, int h) {
                         // Needed for its size alone, which turnBoth reads from a bitmap.
                         KitBitmap probe = kittest::make(w, h, 24);
                         return turnBoth(&probe, a, true, c, true);
                     }});
    }
    // Mirrors about (h - 1) / 2 and not h / 2, because coordinates name pixels: with 13 rows the
    // centre is 6 and row 0 lands on row 12.
    m.push_back({"top to bottom", [](KitBitmap* b) { return KitFlipBitmap(b); },
                 [](KitAnnObject* c, int w, int h) { return KitAnnFlip(c, QPointF((w - 1) / 2.0, (h - 1) / 2.0)); }});
    m.push_back({"left to right", [](KitBitmap* b) { return KitReverseBitmap(b); },
                 [](KitAnnObject* c, int w, int h) { return KitAnnReverse(c, QPointF((w - 1) / 2.0, (h - 1) / 2.0)); }});
    m.push_back({"twice the size", [](KitBitmap* b) { return KitResizeBitmap(b, 2 * b->width, 2 * b->height, 0); },
                 [](KitAnnObject* c, int, int) { return KitAnnResize(c, 2, 2, QPointF(0, 0)); }});
    // Whole sizes round down: 21 by 13 becomes 31 by 19. The layer therefore takes the real ratios
    // 31/21 and 19/13 instead of 1.5.
    m.push_back({"one and a half", [](KitBitmap* b) { return KitResizeBitmap(b, b->width * 3 / 2, b->height * 3 / 2, 0); },
                 [](KitAnnObject* c, int w, int h) { return KitAnnResize(c, double(w * 3 / 2) / w, double(h * 3 / 2) / h, QPointF(0, 0)); }});
    return m;
}

} // namespace

TEST(AnnPaint, FilledBoxesFollowTheBitmapPixelForPixel)
{
    // Odd, unequal sides: a centre off by half a pixel shows.
    const int w = 21, h = 13;
    for (const Move& mv : moves()) {
        SCOPED_TRACE(mv.name);
        KitAnnPtr c = KitAnnCreateContainer(w, h);
        // The boxes touch the first pixel, lie in the middle, and reach the last pixel (20, 12),
        // so an error at either border shows.
        for (const QRectF& r : {QRectF(QPointF(0, 0), QPointF(3, 2)), QRectF(QPointF(7, 5), QPointF(12, 11)),
                                QRectF(QPointF(19, 1), QPointF(20, 12))}) {
            KitAnnObject* o = add(c.get(), kit::AnnRectangle, r);
            KitAnnSetCommonInt2(o, 0);
            KitAnnSetShapeInt2(o, 1);
        }
        // Burnt first and then moved with the image ...
        KitBitmap first = kittest::make(w, h, 24);
        ASSERT_EQ(KitAnnRealize(&first, c.get()), kit::Ok);
        ASSERT_EQ(mv.bitmap(&first), kit::Ok);
        // ... or moved along and burnt after.
        KitBitmap after = kittest::make(w, h, 24);
        // Nothing is drawn on it yet. It is moved to get the size that the burnt layer needs.
        ASSERT_EQ(mv.bitmap(&after), kit::Ok);
        ASSERT_EQ(mv.layer(c.get(), w, h), kit::Ok);
        ASSERT_EQ(KitAnnRealize(&after, c.get()), kit::Ok);
        ASSERT_EQ(first.width, after.width);
        for (int y = 0; y < first.height; ++y)
            for (int x = 0; x < first.width; ++x)
                ASSERT_EQ(kittest::at(after, x, y), kittest::at(first, x, y)) << x << "," << y;
    }
}

TEST(AnnPaint, PointsLandWhereTheBitmapTakesTheirPixel)
{
    struct Turn {
        int hundredths;
        bool grow;
    };
    const int w = 100, h = 50;
    // Mixes right angles with slanted ones, and growing with keeping the size.
    for (const Turn t : {Turn{9000, true}, Turn{3000, true}, Turn{3000, false}, Turn{-4550, true}, Turn{18000, false}}) {
        SCOPED_TRACE(t.hundredths);
        // All lie within 19 pixels of the centre (49.5, 24.5), so a turn that keeps the height of
        // 50 cannot push them out.
        for (const QPoint p : {QPoint(40, 20), QPoint(63, 31), QPoint(50, 25), QPoint(31, 28)}) {
            SCOPED_TRACE(p.x() * 1000 + p.y());
            KitBitmap b = kittest::make(w, h, 24);
            KitPutPixel(&b, p.y(), p.x(), KitRgb(255, 255, 255));
            ASSERT_EQ(turnBoth(&b, t.hundredths, t.grow, nullptr, false), kit::Ok);
            KitAnnPtr c = KitAnnCreateContainer(w, h);
            // The same point twice makes the shortest polyline, and its first point is the one
            // followed.
            KitAnnObject* o = line(c.get(), kit::AnnPolyline, {QPointF(p), QPointF(p)});
            KitBitmap probe = kittest::make(w, h, 24);
            ASSERT_EQ(turnBoth(&probe, t.hundredths, t.grow, c.get(), true), kit::Ok);
            const QPointF q = pointsOf(o)[0];
            // Where the turned bitmap holds the dot: the centre of its brightness (a little
            // off, from sampling and eight-bit levels).
            double sum = 0, sx = 0, sy = 0;
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x) {
                    // The dot is white, so red alone can stand for brightness and serve as the
                    // weight of the pixel's place.
                    const double v = KitRed(KitGetPixel(&b, y, x));
                    sum += v;
                    sx += v * x;
                    sy += v * y;
                }
            // A dot lost in the turn would make the divisions below divide by zero.
            ASSERT_GT(sum, 0);
            EXPECT_LE(std::fabs(sx / sum - q.x()), 0.55) << q.x() << "," << q.y();
            EXPECT_LE(std::fabs(sy / sum - q.y()), 0.55) << q.x() << "," << q.y();
            // Right angles need no sampling between pixels, so the dot must stay one fully white
            // pixel exactly at the point.
            if (t.hundredths % 9000 == 0) {
                EXPECT_EQ(KitRed(KitGetPixel(&b, int(q.y()), int(q.x()))), 255);
            }
        }
    }
}

TEST(AnnPaint, ARotatedTextKeepsItsSizeAndStaysUpright)
{
    KitAnnPtr c = KitAnnCreateContainer(100, 50);
    KitAnnObject* t = box(c.get(), kit::AnnText, 10, 5, 49, 14);
    // The same box as the text, to show how an ordinary object turns beside it.
    KitAnnObject* r = box(c.get(), kit::AnnRectangle, 10, 5, 49, 14);
    // 100 x 50 by 90 degrees: about (49.5, 24.5), then 25 left and 25 down.
    ASSERT_EQ(KitAnnRotate(c.get(), 90, QPointF(49.5, 24.5), QPointF(-25, 25)), kit::Ok);
    // The sides change places: 39 by 9 becomes 9 by 39. Corner (10, 5) goes to (44, 10), and (49,
    // 14) to (35, 49).
    EXPECT_EQ(rectOf(r), QRectF(QPointF(35, 10), QPointF(44, 49)));
    EXPECT_EQ(rectOf(t).size(), QSizeF(39, 9));
    // The text keeps its 39 by 9 box and moves by its centre alone, to (39.5, 29.5), so it lies
    // from (20, 25) to (59, 34).
    EXPECT_EQ(rectOf(t).center(), rectOf(r).center());
}
