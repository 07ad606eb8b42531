/*
 * Checks the magnifying glass in two layers: the pure geometry that turns slider position, picture
 * size and pointer into a screen rectangle, and the dialog that reads that rectangle and shows it
 * enlarged. The dialog tests swap the static screen reader for one that records each requested
 * area in reads and returns a red pixmap, so the latest entry can be compared with SampleArea().
 * That reader is shared by the whole process, so the fixture puts the old one back after each
 * test.
 */
#include "core/MagnifierGeometry.h"
#include "framework/MagnifyingGlass.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>

using namespace MagnifierGeometry;

TEST(MagnifierGeometry, SliderPositionsGivePowersOfTwo)
{
    const int expected[] = {1, 2, 4, 8, 16, 32};
    for (int p = 0; p <= 5; ++p)
        EXPECT_EQ(Magnification(p), expected[p]) << p;
    // Positions outside 0 to 5 are clamped: 9 counts as 5 and gives 32, -2 counts as 0 and gives
    // 1.
    EXPECT_EQ(Magnification(9), 32);
    EXPECT_EQ(Magnification(-2), 1);
}

TEST(MagnifierGeometry, SampleSizeIsThePictureOverTheMagnification)
{
    // The expected sides fit (side + magnification - 2) / magnification in whole numbers: 200 at
    // 32 gives 230 / 32 = 7, 320 at 1 gives 319, and 5 at 32 gives 35 / 32 = 1, so a tiny picture
    // still samples one pixel.
    EXPECT_EQ(SampleSize(QSize(320, 200), 32), QSize(10, 7));
    EXPECT_EQ(SampleSize(QSize(320, 200), 1), QSize(319, 199));
    EXPECT_EQ(SampleSize(QSize(5, 5), 32), QSize(1, 1));
}

TEST(MagnifierGeometry, TheSampleStaysOnTheScreen)
{
    const QRect screen(0, 0, 1600, 1000); // right 1599, bottom 999
    const QSize sample(100, 60);
    // The centre stays half a sample from each edge: 50 and 30 at the left and top, 1599 - 50 =
    // 1549 and 999 - 30 = 969 at the right and bottom.
    const struct {
        QPoint centre, expected;
    } cases[] = {
        {{800, 500}, {800, 500}},   {{-50, 500}, {50, 500}},   {{3000, 500}, {1549, 500}},
        {{800, -9}, {800, 30}},     {{800, 5000}, {800, 969}}, {{0, 0}, {50, 30}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClampCentre(c.centre, sample, screen), c.expected) << c.centre.x() << "," << c.centre.y();
    // A second screen to the right keeps its own edges.
    EXPECT_EQ(ClampCentre({1610, 10}, sample, QRect(1600, 0, 800, 600)), QPoint(1650, 30));
    // A sample larger than the screen is centred on it instead of leaving it on one side.
    EXPECT_EQ(ClampCentre({10, 10}, QSize(2000, 100), screen), QPoint(799, 50));
    // The centre is first clamped to (50, 500); taking off half the sample then gives the corner
    // (0, 470).
    EXPECT_EQ(SampleRect({-50, 500}, sample, screen), QRect(0, 470, 100, 60));
}

class MagnifyingGlassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = CMagnifyingGlassDialog::ScreenReader();
        // The lambda holds the fixture's address, so it must leave the static slot before the
        // fixture is destroyed.
        CMagnifyingGlassDialog::ScreenReader() = [this](const QRect& area) {
            reads.push_back(area);
            QPixmap p(area.size());
            p.fill(Qt::red);
            return p;
        };
    }
    void TearDown() override
    {
        // A glass left open by a test that stopped early is deleted before the real reader
        // returns.
        if (CMagnifyingGlassDialog* g = CMagnifyingGlassDialog::Instance())
            delete g;
        CMagnifyingGlassDialog::ScreenReader() = saved;
    }
    std::function<QPixmap(const QRect&)> saved;
    std::vector<QRect> reads;
};

TEST_F(MagnifyingGlassTest, OpensAtTwiceWithAPictureFromTheScreen)
{
    CMagnifyingGlassDialog glass;
    glass.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&glass));
    EXPECT_EQ(glass.Slider()->value(), 1);
    EXPECT_EQ(glass.Magnification(), 2);
    const QSize client = glass.Picture()->contentsRect().size();
    EXPECT_EQ(glass.SampleSize(), QSize(client.width() / 2, client.height() / 2));
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.back(), glass.SampleArea());
    const QImage shown = glass.Picture()->pixmap().toImage();
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_NE(shown.pixelColor(0, 0), QColor(Qt::red)); // the picture keeps a one-pixel edge
    // The right and bottom edges of the picture lie ten pixels inside the window.
    const QRect picture = glass.Picture()->geometry();
    EXPECT_EQ(glass.width() - 1 - picture.right(), 10);
    EXPECT_EQ(glass.height() - 1 - picture.bottom(), 10);
    glass.Slider()->setValue(5);
    EXPECT_EQ(glass.Magnification(), 32);
    // At 32 the division rounds up for nearly every width, hence the 30 added first; at 2 the same
    // rule is a plain half.
    EXPECT_EQ(glass.SampleSize().width(), (client.width() + 30) / 32);
}

TEST_F(MagnifyingGlassTest, ADragMovesTheSampleAndHoldsTheRefresh)
{
    CMagnifyingGlassDialog glass;
    glass.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&glass));
    QLabel* picture = glass.Picture();
    QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(glass.IsDragging());
    const QPoint global = picture->mapToGlobal(QPoint(20, 20));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(glass.SampleArea(), SampleRect(global, glass.SampleSize(), screen));
    EXPECT_EQ(reads.back(), glass.SampleArea());
    const std::size_t before = reads.size();
    // OnTimer() is called directly to avoid waiting three seconds for the refresh timer. During a
    // drag it must read nothing; after the release it reads exactly once.
    glass.OnTimer();
    EXPECT_EQ(reads.size(), before);
    QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(glass.IsDragging());
    glass.OnTimer();
    EXPECT_EQ(reads.size(), before + 1);
    EXPECT_TRUE(glass.RefreshTimer()->isActive());
    EXPECT_EQ(glass.RefreshTimer()->interval(), 3000);
}

TEST_F(MagnifyingGlassTest, AResizeChangesTheSampleNotTheMagnification)
{
    CMagnifyingGlassDialog glass;
    glass.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&glass));
    const QSize before = glass.SampleSize();
    glass.resize(glass.width() + 100, glass.height() + 60);
    // Lets the resize event and the new layout run before the sizes are compared. At magnification
    // 2 the 100 by 60 extra picture pixels add 50 by 30 to the sample.
    QTest::qWait(20);
    EXPECT_EQ(glass.Magnification(), 2);
    EXPECT_EQ(glass.SampleSize(), before + QSize(50, 30));
    EXPECT_EQ(reads.back().size(), glass.SampleSize());
}

TEST_F(MagnifyingGlassTest, ToggleOpensTheOnlyGlassAndClosesIt)
{
    EXPECT_EQ(CMagnifyingGlassDialog::Toggle(nullptr), 0);
    CMagnifyingGlassDialog* glass = CMagnifyingGlassDialog::Instance();
    ASSERT_TRUE(glass);
    EXPECT_TRUE(glass->isVisible());
    EXPECT_FALSE(glass->isModal());
    EXPECT_EQ(CMagnifyingGlassDialog::Toggle(nullptr), 0);
    // The closed glass is deleted through a posted event, which has to be delivered by hand
    // because no event loop runs here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(CMagnifyingGlassDialog::Instance());
}
