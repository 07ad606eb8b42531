// The source dialog that the acquisition layer calls.
#include "DialogTestUtil.h"

#include "kit/KitDlgSelectSource.h"

#include <QListWidget>
#include <gtest/gtest.h>

using dialogtest::Click;
using dialogtest::ScopedRunner;

namespace {

// A vector of three devices goes to KitDlgSelectSource, which shows one row for each in the same
// order and uses chosen as a row index both ways: the row proposed going in, the row picked coming
// out on OK. The runner's lambda reads the list and moves the selection in place of a user. The
// devices differ in which of vendor and model are filled in, to cover the ways a row can be
// labelled.
const std::vector<KitTwainSource> sources = {
    {"test:0", "Noname", "frontend-tester", "virtual device"},
    {"net:scanner.local:pixma:04A91234_5678", "Canon", "", "flatbed scanner"},
    {"v4l:/dev/video0", "", "", "camera"},
};

TEST(DialogSource, ListShowsTheDevicesAndOkTakesTheRowPicked)
{
    QStringList shown;
    int selectedAtStart = -1;
    ScopedRunner runner([&](QDialog& d) {
        auto& s = dynamic_cast<CKitSelectSourceDialog&>(d);
        for (int i = 0; i < s.List()->count(); ++i)
            shown << s.List()->item(i)->text();
        // Taken before the row is moved, so it shows that the incoming 1 was preselected.
        selectedAtStart = s.List()->currentRow();
        s.List()->setCurrentRow(2);
        Click(d, QDialogButtonBox::Ok);
    });
    int chosen = 1;
    EXPECT_EQ(KitDlgSelectSource(nullptr, sources, chosen), kit::Ok);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(selectedAtStart, 1);
    // Vendor and model when known, else the device name whole.
    EXPECT_EQ(shown, (QStringList{"Noname frontend-tester", "Canon", "v4l:/dev/video0"}));
}

TEST(DialogSource, CancelKeepsTheChoiceAndNoSourcesShowNoDialog)
{
    ScopedRunner runner([](QDialog& d) {
        // Moves to row 0 first, so that Cancel has a changed selection to throw away.
        dynamic_cast<CKitSelectSourceDialog&>(d).List()->setCurrentRow(0);
        Click(d, QDialogButtonBox::Cancel);
    });
    int chosen = 2;
    EXPECT_EQ(KitDlgSelectSource(nullptr, sources, chosen), kit::ErrDialogCancelled);
    EXPECT_EQ(chosen, 2);
    // An empty list gives its own code, and the count stays at 1 because the runner is not called
    // again.
    EXPECT_EQ(KitDlgSelectSource(nullptr, {}, chosen), kit::ErrTwainNoSource);
    EXPECT_EQ(runner.calls, 1);
    // It fits the acquisition layer's chooser slot.
    KitTwainChooser chooser = KitDlgSelectSource;
    chosen = 7; // out of range: the nearest row is proposed
    // Installed on top of the first runner. Locals are destroyed in reverse order, so each one
    // restores the right predecessor.
    ScopedRunner again([&](QDialog& d) {
        EXPECT_EQ(dynamic_cast<CKitSelectSourceDialog&>(d).List()->currentRow(), 2);
        Click(d, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(chooser(nullptr, sources, chosen), kit::Ok);
    EXPECT_EQ(chosen, 2);
}

} // namespace
