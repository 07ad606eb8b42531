#pragma once
// The Options sheet apart from its widgets: the General, Acquisitions and Graph pages'
// values, loaded from the options when a page is first shown, checked all at once on OK
// and only then written back, so a refused OK changes nothing.
#include <QString>
#include <array>

class COptionsSheetModel {
public:
    enum Page { General, Acquisitions, Graph, PageCount };
    // The fields a check can refuse, for the sheet to put the focus back on.
    enum Field {
        BackgroundRed, BackgroundGreen, BackgroundBlue,
        RedWeight, GreenWeight, BlueWeight,
        NewWidth, NewHeight,
        ColumnX, ColumnY1, ColumnY2, ColumnY3,
        NoField,
    };
    // General's check boxes, in the page's order.
    enum GeneralFlag {
        FastPaint, FavorBlack, Dithering, MergeDrag, PlaybackMessages, SnapWhenResize,
        RetainCalibrations, DisplayUnCal, ConvertOnLoad, GeneralFlagCount,
    };
    enum PlotType { SymbolsOnly, LinesOnly, SymbolsAndLines };

    // The depths the bits-per-pixel list offers, in its order.
    static constexpr std::array<int, 9> kDepths = {1, 2, 4, 8, 10, 12, 16, 24, 32};
    // Each page's help topic is its dialog template's.
    static constexpr std::array<int, PageCount> kTemplates = {509, 508, 514};

    struct GeneralValues {
        QString background[3], weights[3], width, height;
        int depthIndex = 3;
        bool flags[GeneralFlagCount] = {};
    };
    struct AcquisitionValues {
        bool deviceUi = false, showStatus = false, native = false;
    };
    struct GraphValues {
        bool y2 = false, y3 = false;
        bool yVsRow = false;
        int plotType = SymbolsOnly;
        bool regression = false, grid = false, xLog = false, yLog = false;
        QString title, xTitle, yTitle;
        QString columns[4]; // X, Y1, Y2, Y3
    };

    struct Failure {
        int page = -1;
        Field field = NoField;
    };

    // The page to open at: `requested`, or LastOptionsTab for -1; a page the sheet does not
    // have (the Measurement Settings sheet shares the option) opens the first.
    static int StartPage(int requested);
    // OK and Cancel alike remember the page.
    static void Closed(int activePage);

    // Loads the page from the options the first time it is shown.
    void PageShown(int page);
    bool WasShown(int page) const { return page >= 0 && page < PageCount && m_shown[std::size_t(page)]; }

    // Checks every shown page; on the first failure its message is shown and it is returned
    // (the options untouched). Otherwise every shown page is written back, the graph redrawn
    // and the options saved; 0 or the save's message id.
    int Accept(Failure* failure = nullptr);
    // The first failure without showing it, or page -1.
    Failure Check() const;

    // Y3 brings Y2 with it; clearing Y2 clears Y3.
    void SetY2(bool on);
    void SetY3(bool on);
    void SetWhiteBackground();
    void SetBlackBackground();
    void SetDefaultWeights();

    GeneralValues general;
    AcquisitionValues acquisitions;
    GraphValues graph;

private:
    void load(int page);
    // The message of a failure, as the check found it.
    void report(const Failure& f) const;

    std::array<bool, PageCount> m_shown = {};
};
