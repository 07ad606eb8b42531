// The Classify Objects dialog over a worksheet: its entries from the options, the boxes that
// pull each other, refusals that stay open at the entry at fault, and a classification that
// is recorded and keeps the entries.
#include "ClassifierCases.h"
#include "RecordingScope.h"
#include "ReportingTest.h"

#include "core/GeneralUtilities.h"
#include "core/OptionTable.h"
#include "worksheet/ClassifyDialog.h"
#include "worksheet/WorksheetDoc.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <memory>

namespace {

// Opens the dialog on a worksheet document of its own, with the options at their defaults before
// and after each test because they outlive it. The fixture owns the document and the test owns the
// dialog, so a test can let either go first.
class ClassifyDialogTest : public ReportingTest {
protected:
    void SetUp() override
    {
        ReportingTest::SetUp();
        OptionTable::DefineOptions();
        doc = std::make_unique<CWorksheetDoc>();
        // An empty list serves as the column labels; the hook is set before OnNewDocument so that
        // it is in place when the document is filled.
        doc->columnLabels = [] { return std::vector<ColumnLabel>{}; };
        doc->OnNewDocument();
    }
    void TearDown() override
    {
        OptionTable::DefineOptions();
        ReportingTest::TearDown();
    }
    // Shows the dialog without running a modal loop, so the call returns and the test can press
    // its buttons itself.
    std::unique_ptr<CClassifyDialog> open()
    {
        auto d = std::make_unique<CClassifyDialog>(*doc);
        d->show();
        // ASSERT_TRUE cannot be used here, as it returns without a value; a failure is recorded
        // and the dialog is handed out all the same.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
    static std::vector<int> storedOptions()
    {
        std::vector<int> v;
        // Walks the enum by number, so it covers just the options that stand between these two.
        // One added outside that range would not be compared.
        for (int o = int(IntOpt::ClassTrainAStart); o <= int(IntOpt::ClassResultsCol); ++o)
            v.push_back(Opt(IntOpt(o)));
        return v;
    }
    std::unique_ptr<CWorksheetDoc> doc;
};

TEST_F(ClassifyDialogTest, TheHandWorkedCasesAreClassifiedRecordedAndKept)
{
    for (const ClassifierCase& c : ClassifierCases()) {
        SCOPED_TRACE(c.name);
        // The case before left its entries in the options and its cells in the worksheet, so both
        // are reset.
        OptionTable::DefineOptions();
        doc->OnNewDocument();
        PutClassifierCase(*doc, c);
        // Has to exist before OK is clicked, and ends with the case, so each case sees only its
        // own statement.
        RecordingScope recording;
        auto d = open();
        FillClassifyDialog(*d, c);
        d->OkButton()->click();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(ClassifierResults(*doc, c), c.expected);
        EXPECT_EQ(recording.Recorded(), QString("    ResultCode = Worksheet.") + c.statement + "\r\n");
        EXPECT_TRUE(prompter.shown.empty());

        // The next opening shows what was entered.
        auto again = open();
        const ClassifierRequest r = again->Request();
        // The options keep column numbers, not the typed text, so a name entered in small letters
        // comes back in capitals. A column left out comes back empty.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(r.columns[i], QString(c.columns[i]).toUpper()) << i;
        EXPECT_EQ(r.classFirst, c.first);
        EXPECT_EQ(r.classLast, c.last);
        EXPECT_EQ(r.firstRow, c.firstRow);
        EXPECT_EQ(r.lastRow, c.lastRow);
        EXPECT_EQ(r.resultsColumn, c.results);
    }
}

TEST_F(ClassifyDialogTest, OpensWithTheOptionsAndGreysWhatIsNotUsed)
{
    // Columns count from 0: 1 is B, 25 is Z, 26 is AA and so 27 is AB.
    Opt(IntOpt::ClassFeature0) = 1;
    Opt(IntOpt::ClassFeature1) = 27;
    Opt(IntOpt::ClassFeat1Used) = 1;
    Opt(IntOpt::ClassTrainAStart) = 0; // no row of the sheet: the first one
    Opt(IntOpt::ClassTrainDStart) = 40;
    // Beyond the last row, so the box shows 16384 instead.
    Opt(IntOpt::ClassTrainDEnd) = 20000;
    Opt(IntOpt::ClassDataEnd) = 99;
    Opt(IntOpt::ClassResultsCol) = 255;
    auto d = open();
    EXPECT_EQ(d->windowTitle(), "Classify Objects");
    EXPECT_EQ(d->ColumnEdit(0)->text(), "B");
    EXPECT_EQ(d->ColumnEdit(1)->text(), "AB");
    EXPECT_EQ(d->ColumnEdit(2)->text(), "F");
    EXPECT_EQ(d->ColumnEdit(0)->maxLength(), 2);
    EXPECT_TRUE(d->ColumnBox(1)->isChecked());
    EXPECT_FALSE(d->ColumnBox(2)->isChecked());
    EXPECT_TRUE(d->ColumnEdit(1)->isEnabled());
    EXPECT_FALSE(d->ColumnEdit(2)->isEnabled());
    EXPECT_EQ(d->ClassFirst(0)->value(), 1);
    EXPECT_EQ(d->ClassFirst(3)->value(), 40);
    EXPECT_EQ(d->ClassLast(3)->value(), 16384);
    EXPECT_FALSE(d->ClassFirst(3)->isEnabled());
    EXPECT_FALSE(d->ClassBox(2)->isChecked());
    EXPECT_EQ(d->LastRow()->value(), 99);
    EXPECT_EQ(d->ResultsEdit()->text(), "IV");
    // What is switched off is left out of the request, though its entry still shows a value:
    // column 3 shows F but gives an empty name, and class 4 shows 40 but gives 0.
    const ClassifierRequest r = d->Request();
    EXPECT_EQ(r.columns, (std::array<QString, 3>{"B", "AB", ""}));
    EXPECT_EQ(r.classFirst, (std::array<int, 4>{1, 2, 0, 0}));
    EXPECT_EQ(r.classLast, (std::array<int, 4>{1, 2, 0, 0}));
}

TEST_F(ClassifyDialogTest, ALaterBoxNeedsTheEarlierOne)
{
    auto d = open();
    // The pointers belong to d, so the cases are usable only while it lives.
    struct Case {
        const char* name;
        QCheckBox* earlier;
        QCheckBox* later;
        QWidget* laterEntry;
    } cases[] = {
        {"columns", d->ColumnBox(1), d->ColumnBox(2), d->ColumnEdit(2)},
        {"classes", d->ClassBox(2), d->ClassBox(3), d->ClassLast(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both boxes start off, so that the click below is what turns the earlier one on.
        c.earlier->setChecked(false);
        c.later->setChecked(false);
        c.later->click();
        EXPECT_TRUE(c.later->isChecked());
        EXPECT_TRUE(c.earlier->isChecked());
        EXPECT_TRUE(c.laterEntry->isEnabled());
        // Works the other way round: with the earlier box off the later one may not stay on, and
        // its entry is greyed again.
        c.earlier->click();
        EXPECT_FALSE(c.earlier->isChecked());
        EXPECT_FALSE(c.later->isChecked());
        EXPECT_FALSE(c.laterEntry->isEnabled());
        // The earlier one alone.
        c.earlier->click();
        EXPECT_TRUE(c.earlier->isChecked());
        EXPECT_FALSE(c.later->isChecked());
    }
}

TEST_F(ClassifyDialogTest, ARefusalStaysOpenAtTheEntryAtFault)
{
    const ClassifierCase& two = ClassifierCases()[2]; // D and E, three classes
    PutClassifierCase(*doc, two);
    // Only the last case gets as far as reading the cells. It starts at row 6, so one row is
    // classified before this text stops it.
    doc->PutCellText(4, 6, "n/a"); // E7
    struct Case {
        const char* name;
        void (*change)(CClassifyDialog&);
        int id;
        // Takes the dialog as an argument because each case opens a new one. For a reversed range
        // the entry at fault is the first row, even where the case changed the last row, as for
        // class 2.
        QWidget* (*entry)(CClassifyDialog&);
        const char* text; // part of the message, or nothing
    } cases[] = {
        {"bad column 1", [](CClassifyDialog& d) { d.ColumnEdit(0)->setText("1"); }, 2037,
         [](CClassifyDialog& d) -> QWidget* { return d.ColumnEdit(0); }, "'1'"},
        {"ticked column 2 without a name", [](CClassifyDialog& d) { d.ColumnEdit(1)->clear(); }, 2037,
         [](CClassifyDialog& d) -> QWidget* { return d.ColumnEdit(1); }, "''"},
        {"bad column 3", [](CClassifyDialog& d) { d.ColumnBox(2)->setChecked(true); d.ColumnEdit(2)->setText("I?"); },
         2037, [](CClassifyDialog& d) -> QWidget* { return d.ColumnEdit(2); }, "'I?'"},
        {"bad results column", [](CClassifyDialog& d) { d.ResultsEdit()->setText("3"); }, 2037,
         [](CClassifyDialog& d) -> QWidget* { return d.ResultsEdit(); }, "'3'"},
        {"class 1 reversed", [](CClassifyDialog& d) { d.ClassFirst(0)->setValue(3); }, 20472,
         [](CClassifyDialog& d) -> QWidget* { return d.ClassFirst(0); }, nullptr},
        {"class 2 reversed", [](CClassifyDialog& d) { d.ClassLast(1)->setValue(2); }, 20472,
         [](CClassifyDialog& d) -> QWidget* { return d.ClassFirst(1); }, nullptr},
        {"class 3 reversed", [](CClassifyDialog& d) { d.ClassFirst(2)->setValue(6); }, 20472,
         [](CClassifyDialog& d) -> QWidget* { return d.ClassFirst(2); }, nullptr},
        {"class 4 reversed", [](CClassifyDialog& d) { d.ClassBox(3)->setChecked(true); d.ClassFirst(3)->setValue(9); },
         20472, [](CClassifyDialog& d) -> QWidget* { return d.ClassFirst(3); }, nullptr},
        {"rows reversed", [](CClassifyDialog& d) { d.LastRow()->setValue(1); d.FirstRow()->setValue(2); }, 20472,
         [](CClassifyDialog& d) -> QWidget* { return d.FirstRow(); }, nullptr},
        {"results over column 2", [](CClassifyDialog& d) { d.ResultsEdit()->setText("e"); }, 20761,
         [](CClassifyDialog& d) -> QWidget* { return d.ResultsEdit(); }, nullptr},
        // No entry is at fault: the focus stays where it was.
        {"a text among the rows", [](CClassifyDialog& d) { d.FirstRow()->setValue(6); }, 20438,
         [](CClassifyDialog& d) -> QWidget* { return d.ColumnEdit(0); }, "E7"},
    };
    // Read once for all cases: a refusal must store nothing, so the same values have to hold after
    // each of them.
    const std::vector<int> options = storedOptions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        RecordingScope recording;
        auto d = open();
        // Fills in a complete valid request first, so the single change after it is the only
        // reason for a refusal.
        FillClassifyDialog(*d, two);
        c.change(*d);
        d->OkButton()->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(shownIds(), std::vector<int>{c.id});
        // Without this guard a case that shows no message would index an empty list after the
        // check above has already failed.
        if (c.text && !prompter.shown.empty()) {
            EXPECT_TRUE(prompter.shown[0].text.contains(c.text)) << prompter.shown[0].text.toStdString();
        }
        // Asks the dialog for its own focus child, which is known even when the window is not the
        // active one.
        EXPECT_EQ(d->focusWidget(), c.entry(*d));
        EXPECT_EQ(storedOptions(), options);
        EXPECT_EQ(recording.Recorded(), "");
    }
    // Only the text row stopped it: the rows above it were classified.
    EXPECT_EQ(doc->GetCellNumber(6, 5), 1);
    // Column 6 is G and row 6 is row 7 of the sheet, the row whose E cell holds the text.
    EXPECT_FALSE(doc->IsCellNumber(6, 6));
}

TEST_F(ClassifyDialogTest, EntriesOfBoxesThatAreOffAreKeptWhenTheyAreNames)
{
    const ClassifierCase& one = ClassifierCases()[1];
    PutClassifierCase(*doc, one);
    // With its box off a bad name is no error. Q is stored as 16 and iv as 255, while 1 and an
    // empty entry are no names and leave the defaults 5 and 4.
    struct Case {
        const char* column2, *column3;
        int stored2, stored3;
    } cases[] = {
        {"Q", "1", 16, 5}, // not a name: the last column stays
        {"", "iv", 4, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column2);
        // Needed for the values that stay: without it the second case would find 16 in column 2
        // from the first, not 4.
        OptionTable::DefineOptions();
        auto d = open();
        FillClassifyDialog(*d, one);
        d->ColumnEdit(1)->setText(c.column2);
        d->ColumnEdit(2)->setText(c.column3);
        // Boxes count from 0, so this is class 4, and ticking it ticks class 3 as well.
        d->ClassBox(3)->setChecked(true);
        d->ClassFirst(3)->setValue(12);
        d->ClassLast(3)->setValue(13);
        d->ClassBox(2)->setChecked(false); // takes class 4 with it
        d->OkButton()->click();
        ASSERT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(Opt(IntOpt::ClassFeature1), c.stored2);
        EXPECT_EQ(Opt(IntOpt::ClassFeature2), c.stored3);
        EXPECT_EQ(Opt(IntOpt::ClassFeat1Used), 0);
        // The rows of class 4 are stored although its used flag is 0, so they are there when it is
        // ticked again.
        EXPECT_EQ(Opt(IntOpt::ClassTrainDStart), 12);
        EXPECT_EQ(Opt(IntOpt::ClassTrainDEnd), 13);
        EXPECT_EQ(Opt(IntOpt::ClassTrainDUsed), 0);
        EXPECT_EQ(ClassifierResults(*doc, one), one.expected);
    }
}

TEST_F(ClassifyDialogTest, CancelLeavesTheWorksheetAndTheOptions)
{
    const ClassifierCase& one = ClassifierCases()[1];
    PutClassifierCase(*doc, one);
    const std::vector<int> options = storedOptions();
    auto d = open();
    FillClassifyDialog(*d, one);
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_EQ(d->result(), QDialog::Rejected);
    // Zeros are what the result cells read as when nothing was written to them.
    EXPECT_EQ(ClassifierResults(*doc, one), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(storedOptions(), options);
}

TEST_F(ClassifyDialogTest, HelpOpensTheDialogsTopic)
{
    std::vector<int> topics;
    // The handler refers to the local topics, so it has to be removed before the test returns.
    SetHelpHandler([&](int context) { topics.push_back(context); });
    auto d = open();
    d->HelpButton()->click();
    SetHelpHandler({});
    EXPECT_EQ(topics, std::vector<int>{0x20000 + 760});
    EXPECT_TRUE(d->isVisible());
}

TEST_F(ClassifyDialogTest, AWorksheetThatGoesTakesTheDialogWithIt)
{
    auto d = open();
    // Destroys the document while the dialog is open. The test still owns the dialog, which is
    // therefore closed as rejected but not deleted, and can be examined afterwards.
    doc.reset();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);
    d->OkButton()->click(); // nothing left to classify, and nothing breaks
}

} // namespace
