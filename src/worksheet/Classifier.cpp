#include "Classifier.h"

#include "WorksheetCells.h"

#include "core/ErrorReport.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/StringTable.h"
#include "pixels/WaitCursor.h"
#include "sheet/SheetModel.h"

#include <QCursor>
#include <QGuiApplication>

#include <cmath>
#include <limits>

namespace {

bool rowInSheet(int row) { return row >= 1 && row <= SheetModel::kRows; }

} // namespace

ClassifierRequest ClassifierRequest::FromOptions()
{
    ClassifierRequest r;
    r.columns[0] = ColumnLetters(Opt(IntOpt::ClassFeature0));
    if (Opt(IntOpt::ClassFeat1Used))
        r.columns[1] = ColumnLetters(Opt(IntOpt::ClassFeature1));
    if (Opt(IntOpt::ClassFeat2Used))
        r.columns[2] = ColumnLetters(Opt(IntOpt::ClassFeature2));
    r.classFirst = {Opt(IntOpt::ClassTrainAStart), Opt(IntOpt::ClassTrainBStart),
                    Opt(IntOpt::ClassTrainCUsed) ? Opt(IntOpt::ClassTrainCStart) : 0,
                    Opt(IntOpt::ClassTrainDUsed) ? Opt(IntOpt::ClassTrainDStart) : 0};
    r.classLast = {Opt(IntOpt::ClassTrainAEnd), Opt(IntOpt::ClassTrainBEnd), Opt(IntOpt::ClassTrainCEnd),
                   Opt(IntOpt::ClassTrainDEnd)};
    r.firstRow = Opt(IntOpt::ClassDataStart);
    r.lastRow = Opt(IntOpt::ClassDataEnd);
    r.resultsColumn = ColumnLetters(Opt(IntOpt::ClassResultsCol));
    return r;
}

void ClassifierRequest::StoreInOptions() const
{
    // Names were checked before the classification that let them be stored.
    auto column = [](const QString& name, IntOpt o) {
        if (!name.isEmpty())
            Opt(o) = ParseColumnName(name, nullptr);
    };
    column(columns[0], IntOpt::ClassFeature0);
    column(columns[1], IntOpt::ClassFeature1);
    column(columns[2], IntOpt::ClassFeature2);
    Opt(IntOpt::ClassFeat1Used) = !columns[1].isEmpty();
    Opt(IntOpt::ClassFeat2Used) = !columns[2].isEmpty();
    const IntOpt starts[] = {IntOpt::ClassTrainAStart, IntOpt::ClassTrainBStart, IntOpt::ClassTrainCStart, IntOpt::ClassTrainDStart};
    const IntOpt ends[] = {IntOpt::ClassTrainAEnd, IntOpt::ClassTrainBEnd, IntOpt::ClassTrainCEnd, IntOpt::ClassTrainDEnd};
    for (int c = 0; c < 4; ++c) {
        if (c >= 2 && classFirst[size_t(c)] == 0)
            continue;
        Opt(starts[c]) = classFirst[size_t(c)];
        Opt(ends[c]) = classLast[size_t(c)];
    }
    Opt(IntOpt::ClassTrainCUsed) = classFirst[2] != 0;
    Opt(IntOpt::ClassTrainDUsed) = classFirst[3] != 0;
    Opt(IntOpt::ClassDataStart) = firstRow;
    Opt(IntOpt::ClassDataEnd) = lastRow;
    Opt(IntOpt::ClassResultsCol) = ParseColumnName(resultsColumn, nullptr);
}

CClassifier::CClassifier(CWorksheetCells& sheet, const ClassifierRequest& request) : m_sheet(sheet), m_request(request) {}

int CClassifier::Run()
{
    if (int bad = validate())
        return bad;
    CWaitCursor wait;
    if (int bad = train())
        return bad;
    return classify();
}

int CClassifier::validate()
{
    m_featureCount = 0;
    for (size_t i = 0; i < 3; ++i) {
        const QString& name = m_request.columns[i];
        if (i > 0 && name.isEmpty())
            continue;
        int error = 0;
        const int column = ParseColumnName(name, &error);
        if (error)
            return ReportErrorWithText(error, name);
        m_features[size_t(m_featureCount++)] = column;
    }
    int error = 0;
    m_results = ParseColumnName(m_request.resultsColumn, &error);
    if (error)
        return ReportErrorWithText(error, m_request.resultsColumn);

    m_classCount = 0;
    auto range = [](int first, int last) -> int {
        if (!rowInSheet(first) || !rowInSheet(last))
            return ReportError(kMsgBadRow);
        return last < first ? ReportError(kMsgBadColumnRange) : 0;
    };
    for (int c = 0; c < 4; ++c) {
        if (c >= 2 && m_request.classFirst[size_t(c)] == 0)
            continue;
        if (int bad = range(m_request.classFirst[size_t(c)], m_request.classLast[size_t(c)]))
            return bad;
        m_classes[size_t(m_classCount++)] = c;
    }
    if (int bad = range(m_request.firstRow, m_request.lastRow))
        return bad;

    for (int f = 0; f < m_featureCount; ++f)
        if (m_features[size_t(f)] == m_results)
            return ReportError(kMsgResultsOverData);
    return 0;
}

int CClassifier::notNumeric(int column, int row) const
{
    const QString text = FormatMessageText(StringTable::Get(kMsgNotNumeric), {ColumnLetters(column), row + 1});
    return ShowAndLogError(text, kMsgNotNumeric);
}

int CClassifier::train()
{
    for (int k = 0; k < m_classCount; ++k) {
        const size_t c = size_t(m_classes[size_t(k)]);
        const int first = m_request.classFirst[c] - 1, last = m_request.classLast[c] - 1;
        const int n = last - first + 1;
        for (int f = 0; f < m_featureCount; ++f) {
            const int column = m_features[size_t(f)];
            double sum = 0, squares = 0;
            for (int row = first; row <= last; ++row) {
                if (!m_sheet.IsCellNumber(column, row))
                    return notNumeric(column, row);
                const double x = m_sheet.GetCellNumber(column, row);
                sum += x;
                squares += x * x;
            }
            const double mean = sum / n;
            double sd = 1.0;
            if (n >= 2)
                sd = std::sqrt((squares - 2 * mean * sum + mean * mean * n) / (n - 1));
            // A class whose examples agree (or round below zero) would divide by nothing.
            if (!(sd >= 1e-15))
                sd = 1.0;
            m_mean[c][size_t(f)] = mean;
            m_sd[c][size_t(f)] = sd;
        }
    }
    return 0;
}

int CClassifier::classify()
{
    for (int row = m_request.firstRow - 1; row <= m_request.lastRow - 1; ++row) {
        std::array<double, 3> x{};
        for (int f = 0; f < m_featureCount; ++f) {
            const int column = m_features[size_t(f)];
            if (!m_sheet.IsCellNumber(column, row))
                return notNumeric(column, row);
            x[size_t(f)] = m_sheet.GetCellNumber(column, row);
        }
        int best = m_classes[0];
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int k = 0; k < m_classCount; ++k) {
            const size_t c = size_t(m_classes[size_t(k)]);
            double distance = 0;
            for (int f = 0; f < m_featureCount; ++f) {
                const double z = (x[size_t(f)] - m_mean[c][size_t(f)]) / m_sd[c][size_t(f)];
                distance += z * z;
            }
            if (distance < bestDistance) {
                bestDistance = distance;
                best = int(c);
            }
        }
        if (int bad = m_sheet.PutCellNumber(m_results, row, best + 1))
            return ReportError(bad);
    }
    return 0;
}

int ClassifyObjects(CWorksheetCells& sheet, const ClassifierRequest& request)
{
    return CClassifier(sheet, request).Run();
}
