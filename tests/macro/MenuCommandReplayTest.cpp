// Menu commands of the program's own that record a statement replay in a fresh program to
// the same state.
#include "MacroFixture.h"

#include "analysis/Measurement.h"
#include "analysis/MeasurementCatalogue.h"
#include "core/Recorder.h"
#include "framework/CommandIds.h"

#include <vector>

namespace {
// Puts all column assignments into one string, so two states of the program can be compared at
// once.
QString Assignments() { return BuildAssignmentString(TheMeasurementContext().Catalogue()); }
} // namespace

TEST_F(MacroTest, ShiftColumnCommandsReplayInAFreshProgram)
{
    // The second case moves right twice and left once. That replays both commands and still ends
    // one column away from the start, as the check for a change requires.
    const std::vector<std::vector<int>> cases = {
        {kCmdMeasurementsShiftColumnsRight},
        {kCmdMeasurementsShiftColumnsRight, kCmdMeasurementsShiftColumnsRight, kCmdMeasurementsShiftColumnsLeft},
    };
    for (const std::vector<int>& commands : cases) {
        // Every run starts from the first run's columns.
        ASSERT_TRUE(RestartProgram([] { testsupport::clearSettings(); }));
        const QString before = Assignments();
        ASSERT_TRUE(CRecorder::Instance().StartRecording());
        for (int id : commands)
            ASSERT_TRUE(router->Execute(id)) << id;
        CRecorder::Instance().StopRecording();
        const QString script = CRecorder::Instance().Script();
        const QString after = Assignments();
        // If nothing had changed, a replay that did nothing would pass as well.
        ASSERT_NE(after, before);

        const QString macro = WriteMacro("shift.bas", script);
        ASSERT_TRUE(RestartProgram([] { testsupport::clearSettings(); }));
        // The replay must begin from the unshifted columns. Shifted ones kept in the settings
        // would be shifted a second time.
        ASSERT_EQ(Assignments(), before);
        // From here on only messages of the replay count.
        prompter.shown.clear();
        ASSERT_EQ(app->runMacroFile(macro), 0);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(prompter.shown.empty()) << prompter.Texts().join(" | ").toStdString();
        EXPECT_EQ(Assignments(), after) << script.toStdString();
    }
}
