/*
 * Classifies worksheet rows by their distance to the example rows of two to four classes. A
 * request passes CheckClassifierRequest before any cell is read; CClassifier::Run then resolves
 * columns and classes, learns a mean and spread per class and feature, and writes a class number
 * for each row. The steps share the member arrays, so their order is fixed. ClassifierSettings
 * carries the dialog's entries to and from the option table, apart from this path.
 */
#include "Classifier.h"

#include "DataSheetCells.h"
#include "WorksheetCells.h"

#include "core/ErrorReport.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/StringTable.h"
#include "pixels/WaitCursor.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// These tables are indexed by column or class number. The two tables of used flags start at the
// first optional entry, so column 2 (index 1) is at 0 there, and so is class 3 (index 2).
constexpr IntOpt kColumnOptions[] = {IntOpt::ClassFeature0, IntOpt::ClassFeature1, IntOpt::ClassFeature2};
constexpr IntOpt kColumnUsedOptions[] = {IntOpt::ClassFeat1Used, IntOpt::ClassFeat2Used};
constexpr IntOpt kFirstOptions[] = {IntOpt::ClassTrainAStart, IntOpt::ClassTrainBStart, IntOpt::ClassTrainCStart,
                                    IntOpt::ClassTrainDStart};
constexpr IntOpt kLastOptions[] = {IntOpt::ClassTrainAEnd, IntOpt::ClassTrainBEnd, IntOpt::ClassTrainCEnd,
                                   IntOpt::ClassTrainDEnd};
constexpr IntOpt kClassUsedOptions[] = {IntOpt::ClassTrainCUsed, IntOpt::ClassTrainDUsed};

bool columnUsed(const ClassifierRequest& r, size_t i) { return i == 0 || !r.columns[i].isEmpty(); }
// The first two classes always take part, even with a first row of 0; for the other two that 0 is
// the only sign of being left out.
bool classUsed(const ClassifierRequest& r, size_t c) { return c < 2 || r.classFirst[c] != 0; }

} // namespace

ClassifierRefusal CheckClassifierRequest(const ClassifierRequest& r)
{
    return CheckClassifierRequest(r, {true, columnUsed(r, 1), columnUsed(r, 2)});
}

// Stops at the first failure, so a request with several faults names one entry at a time. The
// first element of `used` is ignored, as column 1 is always checked.
ClassifierRefusal CheckClassifierRequest(const ClassifierRequest& r, const std::array<bool, 3>& used)
{
    const ClassifierEntry columnEntries[] = {ClassifierEntry::Column1, ClassifierEntry::Column2,
                                             ClassifierEntry::Column3};
    std::array<int, 3> columns{};
    for (size_t i = 0; i < 3; ++i) {
        if (i > 0 && !used[i])
            continue;
        int error = 0;
        columns[i] = ParseColumnName(r.columns[i], &error);
        if (error)
            return {error, columnEntries[i], r.columns[i]};
    }
    int error = 0;
    const int results = ParseColumnName(r.resultsColumn, &error);
    if (error)
        return {error, ClassifierEntry::Results, r.resultsColumn};

    const ClassifierEntry classEntries[] = {ClassifierEntry::Class1, ClassifierEntry::Class2, ClassifierEntry::Class3,
                                            ClassifierEntry::Class4};
    // A range of one row passes: 5 to 5 is accepted, 5 to 4 is refused. Classes left out are not
    // compared, so their last row may hold anything.
    for (size_t c = 0; c < 4; ++c)
        if (classUsed(r, c) && r.classLast[c] < r.classFirst[c])
            return {kMsgBadColumnRange, classEntries[c], {}};
    if (r.lastRow < r.firstRow)
        return {kMsgBadColumnRange, ClassifierEntry::Rows, {}};

    // A column left out still has index 0 in the array, which could equal the results index; the
    // test on `used` keeps that from being taken for a clash.
    for (size_t i = 0; i < 3; ++i)
        if ((i == 0 || used[i]) && columns[i] == results)
            return {kMsgResultsOverData, ClassifierEntry::Results, {}};
    return {};
}

int ReportClassifierRefusal(const ClassifierRefusal& refusal)
{
    if (!refusal.id)
        return 0;
    // This message alone takes the name as its text; for other ids the name is dropped.
    if (refusal.id == kMsgBadColumnName)
        return ReportErrorWithText(refusal.id, refusal.name);
    return ReportError(refusal.id);
}

ClassifierSettings ClassifierSettings::FromOptions()
{
    ClassifierSettings s;
    for (size_t i = 0; i < 3; ++i)
        s.columns[i] = Opt(kColumnOptions[i]);
    // Starts at 1: column 1 has no stored flag and keeps the true of its initialiser, as classes 1
    // and 2 do below.
    for (size_t i = 1; i < 3; ++i)
        s.columnUsed[i] = Opt(kColumnUsedOptions[i - 1]) != 0;
    for (size_t c = 0; c < 4; ++c) {
        s.classFirst[c] = Opt(kFirstOptions[c]);
        s.classLast[c] = Opt(kLastOptions[c]);
    }
    for (size_t c = 2; c < 4; ++c)
        s.classUsed[c] = Opt(kClassUsedOptions[c - 2]) != 0;
    s.firstRow = Opt(IntOpt::ClassDataStart);
    s.lastRow = Opt(IntOpt::ClassDataEnd);
    s.resultsColumn = Opt(IntOpt::ClassResultsCol);
    return s;
}

// Mirrors FromOptions through the same tables; an entry added to one must be added to the other,
// or its value is lost between two openings of the dialog.
void ClassifierSettings::StoreInOptions() const
{
    for (size_t i = 0; i < 3; ++i)
        Opt(kColumnOptions[i]) = columns[i];
    for (size_t i = 1; i < 3; ++i)
        Opt(kColumnUsedOptions[i - 1]) = columnUsed[i];
    for (size_t c = 0; c < 4; ++c) {
        Opt(kFirstOptions[c]) = classFirst[c];
        Opt(kLastOptions[c]) = classLast[c];
    }
    for (size_t c = 2; c < 4; ++c)
        Opt(kClassUsedOptions[c - 2]) = classUsed[c];
    Opt(IntOpt::ClassDataStart) = firstRow;
    Opt(IntOpt::ClassDataEnd) = lastRow;
    Opt(IntOpt::ClassResultsCol) = resultsColumn;
}

// The request is copied, but the sheet is held by reference and must outlive the classifier.
CClassifier::CClassifier(CWorksheetCells& sheet, const ClassifierRequest& request) : m_sheet(sheet), m_request(request) {}

// Training ends before the first result is written, so an example that is no number leaves the
// results column untouched.
int CClassifier::Run()
{
    if (int bad = validate())
        return bad;
    CWaitCursor wait;
    if (int bad = train())
        return bad;
    return classify();
}

// Packs the columns and classes in use to the front of their arrays. With column 2 left out,
// column 3 becomes feature 1; with class 3 left out, m_classes holds 0, 1, 3. The names are parsed
// again without an error pointer, since the check has just accepted them.
int CClassifier::validate()
{
    if (int bad = ReportClassifierRefusal(CheckClassifierRequest(m_request)))
        return bad;
    m_featureCount = 0;
    for (size_t i = 0; i < 3; ++i)
        if (columnUsed(m_request, i))
            m_features[size_t(m_featureCount++)] = ParseColumnName(m_request.columns[i], nullptr);
    m_results = ParseColumnName(m_request.resultsColumn, nullptr);
    m_classCount = 0;
    for (size_t c = 0; c < 4; ++c)
        if (classUsed(m_request, c))
            m_classes[size_t(m_classCount++)] = int(c);
    return 0;
}

// Takes indices from 0 and shows the row from 1, so row index 4 is reported as 5. The message is
// shown here, and callers only pass the id on.
int CClassifier::notNumeric(int column, int row) const
{
    const QString text = FormatMessageText(StringTable::Get(kMsgNotNumeric), {ColumnLetters(column), row + 1});
    return ShowAndLogError(text, kMsgNotNumeric);
}

// Fills m_mean and m_sd, indexed by the class's own number but by the packed feature position;
// classify must use the same pair. Examples 2, 4 and 6 give a mean of 4, squares of 8 and a
// deviation of sqrt(8 / 2) = 2.
int CClassifier::train()
{
    std::vector<double> examples;
    for (int k = 0; k < m_classCount; ++k) {
        const size_t c = size_t(m_classes[size_t(k)]);
        // Rows outside the sheet are no numbers: the first of them is named.
        const int first = DataSheetCells::ZeroBasedRow(m_request.classFirst[c]);
        const int last = DataSheetCells::ZeroBasedRow(m_request.classLast[c]);
        for (int f = 0; f < m_featureCount; ++f) {
            const int column = m_features[size_t(f)];
            examples.clear();
            double sum = 0;
            for (int row = first; row <= last; ++row) {
                if (!m_sheet.IsCellNumber(column, row))
                    return notNumeric(column, row);
                examples.push_back(m_sheet.GetCellNumber(column, row));
                sum += examples.back();
            }
            const double n = double(examples.size());
            const double mean = sum / n;
            // A single example has no spread, and n - 1 would be 0; with 1.0 its distance is
            // measured in plain units.
            double sd = 1.0;
            if (examples.size() >= 2) {
                // Deviations from the mean, not a sum of squares: large values with a small
                // spread would cancel to nothing.
                double squares = 0;
                for (double x : examples)
                    squares += (x - mean) * (x - mean);
                sd = std::sqrt(squares / (n - 1));
            }
            // A class whose examples agree would divide by nothing.
            if (!(sd >= 1e-15))
                sd = 1.0;
            m_mean[c][size_t(f)] = mean;
            m_sd[c][size_t(f)] = sd;
        }
    }
    return 0;
}

// Reads all features of a row before writing its class, and works row by row, so a failure stops
// at that row with the earlier ones already written.
int CClassifier::classify()
{
    const int first = DataSheetCells::ZeroBasedRow(m_request.firstRow);
    const int last = DataSheetCells::ZeroBasedRow(m_request.lastRow);
    for (int row = first; row <= last; ++row) {
        std::array<double, 3> x{};
        for (int f = 0; f < m_featureCount; ++f) {
            const int column = m_features[size_t(f)];
            if (!m_sheet.IsCellNumber(column, row))
                return notNumeric(column, row);
            x[size_t(f)] = m_sheet.GetCellNumber(column, row);
        }
        // The first class stands if no distance compares below infinity, so a row always gets a
        // class that is in use.
        int best = m_classes[0];
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int k = 0; k < m_classCount; ++k) {
            const size_t c = size_t(m_classes[size_t(k)]);
            double distance = 0;
            for (int f = 0; f < m_featureCount; ++f) {
                // Each feature is measured in the class's own deviations: a value of 7 against
                // mean 4 and deviation 2 gives z = 1.5 and adds 2.25.
                const double z = (x[size_t(f)] - m_mean[c][size_t(f)]) / m_sd[c][size_t(f)];
                distance += z * z;
            }
            // Strictly less, with classes visited in rising order, is what leaves a tie with the
            // lower class.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = int(c);
            }
        }
        // Classes are numbered from 1 in the sheet. A failed write has not been reported yet,
        // unlike a cell that is no number, so it is reported here.
        if (int bad = m_sheet.PutCellNumber(m_results, row, best + 1))
            return ReportError(bad);
    }
    return 0;
}

int ClassifyObjects(CWorksheetCells& sheet, const ClassifierRequest& request)
{
    return CClassifier(sheet, request).Run();
}
