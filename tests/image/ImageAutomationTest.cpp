// Methods of the image object that only pass the call on: printing through the first view,
// and calibrated intensities through the document's calibration and its macro rule.
#include "ImageDocFixture.h"

#include "image/ImageAutomation.h"

#include <cmath>

using namespace imagedoctest;

namespace {

class ImageAutomationTest : public ImageDocTest {
protected:
    CImageAutomation* objectOf(CImageDoc* doc) { return qobject_cast<CImageAutomation*>(doc->AutomationObject()); }
};

TEST_F(ImageAutomationTest, PrintGoesToTheFirstViewAndAnswersZero)
{
    CImageDoc* doc = newImage();
    ASSERT_TRUE(doc);
    viewOf(doc)->printResult = 20935;
    EXPECT_EQ(objectOf(doc)->Print(), 0);
    EXPECT_EQ(viewOf(doc)->prints, 1);
}

TEST_F(ImageAutomationTest, CalibratedIntensitiesFollowTheTableAndTheMacroRule)
{
    struct Case {
        bool calibrated, macroRunning;
        int value;
        double expected;
        int message; // 0: nothing reported
    };
    const Case cases[] = {
        {false, false, 37, 37.0, 0},
        {false, false, 300, 300.0, 0},
        {true, false, 37, 2 * 37 + 10.0, 0},
        {true, true, 255, 2 * 255 + 10.0, 0},
        // A macro may not ask beyond 8 bits, calibrated or not.
        {true, true, 256, 0.0, 147},
        {false, true, 4000, 0.0, 147},
        // Beyond the table the calibration is dropped and the value reads as itself.
        {true, false, 300, 300.0, 112},
    };
    for (const Case& c : cases) {
        CloseAll();
        CImageDoc* doc = newImage();
        ASSERT_TRUE(doc);
        if (c.calibrated) {
            const double pixel[2] = {0, 100}, units[2] = {10, 210};
            ASSERT_EQ(doc->Calibration().CalibrateIntensity(pixel, units, "OD"), 0);
        }
        MacroState::Hooks hooks;
        hooks.isRunning = [&c] { return c.macroRunning; };
        MacroState::SetHooks(hooks);
        Opt(IntOpt::MessagesDuringPlayback) = 1;
        prompter.shown.clear();
        EXPECT_DOUBLE_EQ(objectOf(doc)->GetCalibratedIntensity(c.value), c.expected) << c.value;
        if (c.message) {
            ASSERT_EQ(prompter.shown.size(), 1u) << c.value;
            EXPECT_EQ(prompter.shown[0].text, StringTable::Get(c.message));
        } else {
            EXPECT_TRUE(prompter.shown.empty()) << c.value;
        }
        MacroState::SetHooks({});
    }
}

} // namespace
