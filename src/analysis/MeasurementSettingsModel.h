#pragma once
// What the Measurement Settings sheet edits, without its widgets: the catalogue selection
// with its pending columns and sort, the overlay, fill, trace and tracking options, the
// start page and what OK writes back.
#include <QString>
#include <array>
#include <functional>
#include <vector>

class CMeasurementContext;

class CMeasurementSettingsModel {
public:
    enum Page { Measurements, Overlays, Fill, Trace, Tracking, PageCount };

    explicit CMeasurementSettingsModel(CMeasurementContext& ctx);

    // The page to open at: `requested`, or LastOptionsTab for -1; a page the sheet does not
    // have (the Options sheet shares the option) gives the first.
    static int StartPage(int requested);
    // A page is shown for the first time: it takes the options (the Measurements page also
    // ends a manual measurement in progress and takes the catalogue).
    void PageShown(int page);
    bool WasShown(int page) const { return m_shown[std::size_t(page)]; }
    // OK: the shown pages store their fields, then every option is written (kMsgOptionNotSaved
    // reported once when that fails). Returns 0 or kMsgOptionNotSaved.
    int Accept();
    // OK or Cancel: the active page is remembered.
    static void Closed(int activePage);

    // Ends a manual measurement in progress; set by the manual measurement.
    static std::function<void()>& EndManualMeasurement();

    // Measurements page. The list holds catalogue indexes in sort order.
    const std::vector<int>& List() const { return m_list; }
    int SortType() const { return m_sort; }
    void SetSortType(int sort);
    bool IsChecked(int entry) const;
    int PendingColumn(int entry) const;
    // Ticks or clears an entry: a ticked entry without a column gets the next free one, a
    // cleared one loses its column. Also run when the current item changes.
    void SetChecked(int entry, bool checked);
    void SelectAll();
    void SelectNone();
    // The Column Selection dialog for an entry: `prompt` (name, column in and out) returns
    // false on Cancel, which still ticks the entry with the offered column. A column another
    // entry has is refused with kMsgColumnTwice and asked again.
    void ChooseColumn(int entry, const std::function<bool(const QString& name, int* column)>& prompt);
    // Name, column letters ("--" without one), category and modes of an entry.
    QString NameText(int entry) const;
    QString ColumnText(int entry) const;
    QString CategoryText(int entry) const;
    QString ModesText(int entry) const;

    // The option pages' fields, checks as 0 and 1. Overlays page: plane indexes 0 to 4.
    int sourceOverlay = 0, majMinOverlay = 3, labelingOverlay = 2;
    int drawNumbers = 1, drawAxes = 0;
    // Fill page.
    int floodAbsolute = 0, floodDark = 1;
    int floodManualLevel = 128, floodAutoLevel = 50;
    // Trace page: 0 individual, 1 continuous; the line width 1 to 50.
    int xyContinuous = 0, lineWidth = 1;
    // Sets the Tally counter to 0 at once, whatever the sheet's outcome.
    void ResetTally();
    // Tracking page.
    int gridOriginX = 0, gridOriginY = 0, gridSpacingX = 10, gridSpacingY = 10, samplingFrequency = 1;
    int gridSampling = 0, trackingSpeed = 100, trackingStability = 50, blackOnWhite = 1;
    int quickStart = 1;

private:
    void loadPage(int page);
    void storePage(int page);
    void sortList();
    int nextFreeColumn() const;

    CMeasurementContext& m_ctx;
    std::array<bool, PageCount> m_shown{};
    std::vector<int> m_list;
    int m_sort = 0;
};
