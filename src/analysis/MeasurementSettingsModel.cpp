/*
 * Keeps a working copy of the measurement selection and the option pages, and writes it back on
 * acceptance. Options sit in this object's own fields, while the selection is edited in the
 * pendingColumn and pendingSelected members of the shared catalogue's entries, beside the live
 * values. Construction loads all the pages, the first showing of a page loads it again, and Accept
 * stores the pages that were shown before it saves the option table. The list holds catalogue
 * indexes, so sorting moves no entry, and edits that change columns sort again when the order is
 * by column.
 */
#include "MeasurementSettingsModel.h"

#include "ColumnNames.h"
#include "Measurement.h"
#include "MeasurementCatalogue.h"
#include "MeasurementSink.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/StringTable.h"

#include <QStringList>
#include <algorithm>
#include <climits>

namespace {

// Has to stay equal to kMeasTally, the catalogue position of the entry whose count ResetTally
// clears.
constexpr int kTallyEntry = 1;
// Pairs of mode flag and string id. ModesText lists the names in this order.
constexpr int kModeNames[][2] = {{int(kModeTrace), 20150}, {int(kModeFill), 20173}, {int(kModeAuto), 20977},
                                 {int(kModeTrack), 20978}};

// The fields of the option pages: the option each shows, its range (a stored value outside
// it opens as the default, or at the nearer end for a size) or whether it is a check.
struct Binding {
    int page;
    IntOpt option;
    // A pointer to member, so one loop in loadPage and one in storePage can serve every row.
    int CMeasurementSettingsModel::*field;
    int lo = INT_MIN, hi = INT_MAX;
    bool flag = false;
    bool size = false;
};
using M = CMeasurementSettingsModel;
// The Measurements page has no row, because loadPage and storePage handle it in a case of their
// own. An option page field without a row would be neither loaded nor stored. Checks keep the full
// int range since loading them ignores it.
const Binding kBindings[] = {
    {M::Overlays, IntOpt::SourceOverlay, &M::sourceOverlay, 0, 4},
    {M::Overlays, IntOpt::MajMinLabelOverlay, &M::majMinOverlay, 0, 4},
    {M::Overlays, IntOpt::LabelingOverlay, &M::labelingOverlay, 0, 4},
    {M::Overlays, IntOpt::DrawObjNumbers, &M::drawNumbers, INT_MIN, INT_MAX, true},
    {M::Overlays, IntOpt::DrawMajMinAxes, &M::drawAxes, INT_MIN, INT_MAX, true},
    {M::Fill, IntOpt::FloodAbsolute, &M::floodAbsolute, INT_MIN, INT_MAX, true},
    {M::Fill, IntOpt::FloodDark, &M::floodDark, INT_MIN, INT_MAX, true},
    {M::Fill, IntOpt::FloodManualLevel, &M::floodManualLevel},
    {M::Fill, IntOpt::FloodAutoLevel, &M::floodAutoLevel},
    {M::Trace, IntOpt::XYContinuous, &M::xyContinuous, INT_MIN, INT_MAX, true},
    {M::Trace, IntOpt::LineIntenWidth, &M::lineWidth, 1, 50, false, true},
    {M::Tracking, IntOpt::TrackingGridOriginX, &M::gridOriginX},
    {M::Tracking, IntOpt::TrackingGridOriginY, &M::gridOriginY},
    {M::Tracking, IntOpt::TrackingGridSpacingX, &M::gridSpacingX},
    {M::Tracking, IntOpt::TrackingGridSpacingY, &M::gridSpacingY},
    {M::Tracking, IntOpt::SamplingFrequency, &M::samplingFrequency, 1, 100},
    {M::Tracking, IntOpt::GridSampling, &M::gridSampling, INT_MIN, INT_MAX, true},
    {M::Tracking, IntOpt::TrackingQuckStart, &M::quickStart, INT_MIN, INT_MAX, true},
    {M::Tracking, IntOpt::TrackingSpeed, &M::trackingSpeed, 1, 100},
    {M::Tracking, IntOpt::TrackingStability, &M::trackingStability, 1, 200},
    {M::Tracking, IntOpt::BlackOnWhite, &M::blackOnWhite, INT_MIN, INT_MAX, true},
};

// Texts compare byte by byte.
int compareBytes(const QString& a, const QString& b) { return a.toUtf8().compare(b.toUtf8()); }

} // namespace

// Loads without marking a page as shown: the fields are ready for building controls, yet Accept
// leaves the options of an unopened page alone.
CMeasurementSettingsModel::CMeasurementSettingsModel(CMeasurementContext& ctx) : m_ctx(ctx)
{
    for (int p = 0; p < PageCount; ++p)
        loadPage(p);
}

std::function<void()>& CMeasurementSettingsModel::EndManualMeasurement()
{
    // Empty until something is assigned through the returned reference, which is why PageShown
    // tests it before the call.
    static std::function<void()> hook;
    return hook;
}

int CMeasurementSettingsModel::StartPage(int requested)
{
    // With five pages, a remembered tab of 7 opens page 0, and so does a request for 9.
    const int page = requested < 0 ? Opt(IntOpt::LastOptionsTab) : requested;
    return page >= 0 && page < PageCount ? page : 0;
}

void CMeasurementSettingsModel::Closed(int activePage) { Opt(IntOpt::LastOptionsTab) = activePage; }

void CMeasurementSettingsModel::PageShown(int page)
{
    if (page < 0 || page >= PageCount || m_shown[std::size_t(page)])
        return;
    // Marked before the hook runs, so a nested call for the same page returns at once. The hook
    // comes before the load, so the pending values are copied from the catalogue as the hook
    // leaves it.
    m_shown[std::size_t(page)] = true;
    if (page == Measurements && EndManualMeasurement())
        EndManualMeasurement()();
    loadPage(page);
}

void CMeasurementSettingsModel::loadPage(int page)
{
    switch (page) {
    case Measurements: {
        m_sort = OptClamped(IntOpt::MeasSortType, 0, 2);
        MeasurementCatalogue& cat = m_ctx.Catalogue();
        // Refilled in catalogue order before sorting: the sort is stable, so entries that tie on
        // all keys stay in index order.
        m_list.clear();
        for (int i = 0; i < cat.Count(); ++i) {
            cat[i].pendingColumn = cat[i].column;
            cat[i].pendingSelected = cat[i].selected;
            m_list.push_back(i);
        }
        sortList();
        break;
    }
    default:
        for (const Binding& b : kBindings)
            if (b.page == page) {
                // A check is reduced to 0 or 1, so a stored 7 loads as 1 and is written back as 1.
                int& field = this->*b.field;
                field = b.flag ? Opt(b.option) != 0
                        : b.size ? OptWithin(b.option, b.lo, b.hi) : OptClamped(b.option, b.lo, b.hi);
            }
        break;
    }
}

void CMeasurementSettingsModel::storePage(int page)
{
    switch (page) {
    case Measurements: {
        MeasurementCatalogue& cat = m_ctx.Catalogue();
        // The live values have to be replaced first, since the selection string and the largest
        // trace kind are worked out from the catalogue afterwards.
        for (int i = 0; i < cat.Count(); ++i) {
            cat[i].column = cat[i].pendingColumn;
            cat[i].selected = cat[i].pendingSelected;
        }
        Opt(StrOpt::MeasurementsList) = BuildAssignmentString(cat);
        MaxTraceKind(m_ctx);
        if (IMeasurementSink* sheet = m_ctx.Sheet(false))
            sheet->RebuildColumnLabels();
        break;
    }
    default:
        for (const Binding& b : kBindings)
            if (b.page == page)
                Opt(b.option) = this->*b.field;
        break;
    }
}

int CMeasurementSettingsModel::Accept()
{
    for (int p = 0; p < PageCount; ++p)
        if (m_shown[std::size_t(p)])
            storePage(p);
    return OptionTable::SaveOptions();
}

void CMeasurementSettingsModel::SetSortType(int sort)
{
    // The option is set here and not in Accept, so a new sort order outlasts a Cancel.
    m_sort = std::clamp(sort, 0, 2);
    Opt(IntOpt::MeasSortType) = m_sort;
    sortList();
}

void CMeasurementSettingsModel::sortList()
{
    const MeasurementCatalogue& cat = m_ctx.Catalogue();
    std::stable_sort(m_list.begin(), m_list.end(), [&](int a, int b) {
        if (m_sort == 1) {
            // Only differing categories decide here. Equal ones fall through to the name.
            if (const int c = compareBytes(cat[a].Category(), cat[b].Category()))
                return c < 0;
        } else if (m_sort == 2) {
            // Entries without a column come after every column.
            const unsigned ca = unsigned(cat[a].pendingColumn), cb = unsigned(cat[b].pendingColumn);
            // The conversion turns -1 into the largest unsigned value, 4294967295 for a 32-bit
            // int, hence last. Two entries without a column tie and go by name.
            if (ca != cb)
                return ca < cb;
        }
        return compareBytes(cat[a].Name(), cat[b].Name()) < 0;
    });
}

bool CMeasurementSettingsModel::IsChecked(int entry) const { return m_ctx.Catalogue()[entry].pendingSelected; }

int CMeasurementSettingsModel::PendingColumn(int entry) const { return m_ctx.Catalogue()[entry].pendingColumn; }

// One past the highest pending column, ticked or not. Gaps are not filled: columns 0, 1 and 5 give
// 6, and no columns at all give 0.
int CMeasurementSettingsModel::nextFreeColumn() const
{
    const MeasurementCatalogue& cat = m_ctx.Catalogue();
    int top = -1;
    for (int i = 0; i < cat.Count(); ++i)
        top = std::max(top, cat[i].pendingColumn);
    return top + 1;
}

void CMeasurementSettingsModel::SetChecked(int entry, bool checked)
{
    // An entry whose tick and column already agree is left as it is, so calling this with the
    // current state merely repairs a mismatch.
    CMeasurement& m = m_ctx.Catalogue()[entry];
    m.pendingSelected = checked;
    if (checked && m.pendingColumn < 0)
        m.pendingColumn = nextFreeColumn();
    else if (!checked && m.pendingColumn >= 0)
        m.pendingColumn = -1;
    if (m_sort == 2)
        sortList();
}

void CMeasurementSettingsModel::SelectAll()
{
    MeasurementCatalogue& cat = m_ctx.Catalogue();
    // Columns follow the displayed order and replace earlier choices: the entry at the top gets
    // column 0 even if it had 7.
    for (std::size_t k = 0; k < m_list.size(); ++k) {
        cat[m_list[k]].pendingSelected = true;
        cat[m_list[k]].pendingColumn = int(k);
    }
    if (m_sort == 2)
        sortList();
}

void CMeasurementSettingsModel::SelectNone()
{
    MeasurementCatalogue& cat = m_ctx.Catalogue();
    for (int i = 0; i < cat.Count(); ++i) {
        cat[i].pendingSelected = false;
        cat[i].pendingColumn = -1;
    }
    if (m_sort == 2)
        sortList();
}

void CMeasurementSettingsModel::ChooseColumn(int entry,
                                             const std::function<bool(const QString& name, int* column)>& prompt)
{
    MeasurementCatalogue& cat = m_ctx.Catalogue();
    CMeasurement& m = cat[entry];
    // Kept apart from `column`, which the prompt overwrites. With others at 0, 1 and 4, a new
    // entry is offered 5. If 1 is entered it is refused and the prompt opens again showing 1, and
    // a Cancel then gives 5.
    const int offered = m.pendingColumn >= 0 ? m.pendingColumn : nextFreeColumn();
    int column = offered;
    for (;;) {
        // Cancel keeps the offered column, never one that was refused as taken.
        if (!prompt || !prompt(m.Name(), &column)) {
            column = offered;
            break;
        }
        // The entry itself is left out, so confirming its present column is accepted. Unticked
        // entries that hold a column count as taken.
        bool taken = false;
        for (int i = 0; i < cat.Count() && !taken; ++i)
            taken = i != entry && cat[i].pendingColumn == column;
        if (!taken)
            break;
        ReportError(kMsgColumnTwice);
    }
    m.pendingSelected = true;
    m.pendingColumn = column;
    if (m_sort == 2)
        sortList();
}

QString CMeasurementSettingsModel::NameText(int entry) const { return m_ctx.Catalogue()[entry].Name(); }

QString CMeasurementSettingsModel::ColumnText(int entry) const
{
    const int column = PendingColumn(entry);
    return column < 0 ? QStringLiteral("--") : ColumnLetters(column);
}

QString CMeasurementSettingsModel::CategoryText(int entry) const { return m_ctx.Catalogue()[entry].Category(); }

QString CMeasurementSettingsModel::ModesText(int entry) const
{
    // A bit mask, so an entry can list several modes. With none of the four flags set the text is
    // empty.
    const unsigned modes = m_ctx.Catalogue()[entry].Modes();
    QStringList names;
    for (const auto& [flag, id] : kModeNames)
        if (modes & unsigned(flag))
            names << StringTable::Get(id);
    return names.join(QStringLiteral(", "));
}

void CMeasurementSettingsModel::ResetTally() { m_ctx.Catalogue()[kTallyEntry].SetCount(0); }
