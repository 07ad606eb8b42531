/*
 * Declares the object through which macros and menu commands reach the options and the
 * application-level methods. Three macros generate the accessors that the property list names, and
 * these read and write the option table without recording or redrawing. The invokable methods add
 * recording, checks and hand-out on top, with private helpers doing the work that several of them
 * share. Documents leave through HandOut under the instance's holder name, while options and
 * measurements are common to all instances.
 */
#pragma once
// The Application automation object "Velmora.Application": properties that read and write
// the options, and the application-level methods. Every instance works on the one program
// state; the menu commands use Instance(), each macro or client gets an instance of its own
// whose holder name says who keeps the documents it hands out.
#include "core/OptionTable.h"

#include <QObject>
#include <QString>

class CDocument;
class CImageDoc;

// For options kept as plain numbers. No range is checked, so whatever a macro assigns is stored.
#define TESK_APP_LONG_PROPERTY(Name, Option)                \
    int Get##Name() const { return Opt(IntOpt::Option); }  \
    void Set##Name(int v) { Opt(IntOpt::Option) = v; }
// For options kept as numbers but seen as switches: any non-zero value reads as true, while
// writing stores exactly 1 or 0.
#define TESK_APP_BOOL_PROPERTY(Name, Option)                       \
    bool Get##Name() const { return Opt(IntOpt::Option) != 0; }    \
    void Set##Name(bool v) { Opt(IntOpt::Option) = v ? 1 : 0; }
// Overlay numbers are 1 to 5 outside and 0 to 4 in the option; any value passes, wrapping
// at the ends of the range.
#define TESK_APP_OVERLAY_PROPERTY(Name, Option)                                   \
    int Get##Name() const { return int(qint64(Opt(IntOpt::Option)) + 1); }       \
    void Set##Name(int v) { Opt(IntOpt::Option) = int(qint64(v) - 1); }

// Methods that return an object give nullptr on failure. Those that return int give 0 for success
// and otherwise a message id or a code passed on from the recorder or the document.
class CApplication : public QObject {
    Q_OBJECT
    Q_PROPERTY(int CursorWindowShape READ GetCursorWindowShape WRITE SetCursorWindowShape)
    Q_PROPERTY(bool XYContinuous READ GetXYContinuous WRITE SetXYContinuous)
    Q_PROPERTY(bool PlotRegression READ GetPlotRegression WRITE SetPlotRegression)
    Q_PROPERTY(bool PlotGridLines READ GetPlotGridLines WRITE SetPlotGridLines)
    Q_PROPERTY(bool PlotYVsRow READ GetPlotYVsRow WRITE SetPlotYVsRow)
    Q_PROPERTY(bool PlotSymbols READ GetPlotSymbols WRITE SetPlotSymbols)
    Q_PROPERTY(bool PlotLines READ GetPlotLines WRITE SetPlotLines)
    Q_PROPERTY(bool PlotXLogarithmic READ GetPlotXLogarithmic WRITE SetPlotXLogarithmic)
    Q_PROPERTY(bool PlotYLogarithmic READ GetPlotYLogarithmic WRITE SetPlotYLogarithmic)
    Q_PROPERTY(int SourceOverlay READ GetSourceOverlay WRITE SetSourceOverlay)
    Q_PROPERTY(int LabelingOverlay READ GetLabelingOverlay WRITE SetLabelingOverlay)
    Q_PROPERTY(int MajMinLabelOverlay READ GetMajMinLabelOverlay WRITE SetMajMinLabelOverlay)
    Q_PROPERTY(bool DrawObjNumbers READ GetDrawObjNumbers WRITE SetDrawObjNumbers)
    Q_PROPERTY(bool DrawMajMinAxes READ GetDrawMajMinAxes WRITE SetDrawMajMinAxes)
    Q_PROPERTY(int LineIntenWidth READ GetLineIntenWidth WRITE SetLineIntenWidth)
    Q_PROPERTY(bool GridSampling READ GetGridSampling WRITE SetGridSampling)
    Q_PROPERTY(int SamplingFrequency READ GetSamplingFrequency WRITE SetSamplingFrequency)
    Q_PROPERTY(int TrackingGridOriginX READ GetTrackingGridOriginX WRITE SetTrackingGridOriginX)
    Q_PROPERTY(int TrackingGridOriginY READ GetTrackingGridOriginY WRITE SetTrackingGridOriginY)
    Q_PROPERTY(int TrackingGridSpacingX READ GetTrackingGridSpacingX WRITE SetTrackingGridSpacingX)
    Q_PROPERTY(int TrackingGridSpacingY READ GetTrackingGridSpacingY WRITE SetTrackingGridSpacingY)
    Q_PROPERTY(int TrackingSpeed READ GetTrackingSpeed WRITE SetTrackingSpeed)
    Q_PROPERTY(bool TrackingBlackOnWhite READ GetTrackingBlackOnWhite WRITE SetTrackingBlackOnWhite)
    Q_PROPERTY(int TrackingStability READ GetTrackingStability WRITE SetTrackingStability)
    Q_PROPERTY(int RedWeighting READ GetRedWeighting WRITE SetRedWeighting)
    Q_PROPERTY(int GreenWeighting READ GetGreenWeighting WRITE SetGreenWeighting)
    Q_PROPERTY(int BlueWeighting READ GetBlueWeighting WRITE SetBlueWeighting)
    Q_PROPERTY(int DefaultWidth READ GetDefaultWidth WRITE SetDefaultWidth)
    Q_PROPERTY(int DefaultHeight READ GetDefaultHeight WRITE SetDefaultHeight)
    Q_PROPERTY(int DefaultBPP READ GetDefaultBPP WRITE SetDefaultBPP)
    Q_PROPERTY(bool SnapWhenResize READ GetSnapWhenResize WRITE SetSnapWhenResize)
    Q_PROPERTY(int BackgroundRed READ GetBackgroundRed WRITE SetBackgroundRed)
    Q_PROPERTY(int BackgroundGreen READ GetBackgroundGreen WRITE SetBackgroundGreen)
    Q_PROPERTY(int BackgroundBlue READ GetBackgroundBlue WRITE SetBackgroundBlue)
    Q_PROPERTY(bool TwainNative READ GetTwainNative WRITE SetTwainNative)
    Q_PROPERTY(bool TwainUI READ GetTwainUI WRITE SetTwainUI)
    Q_PROPERTY(bool TwainShowStatus READ GetTwainShowStatus WRITE SetTwainShowStatus)
    Q_PROPERTY(bool FastPaint READ GetFastPaint WRITE SetFastPaint)
    Q_PROPERTY(bool FavorBlack READ GetFavorBlack WRITE SetFavorBlack)
    Q_PROPERTY(bool Dithering READ GetDithering WRITE SetDithering)
    Q_PROPERTY(int CursorWindowSize READ GetCursorWindowSize WRITE SetCursorWindowSize)
    Q_PROPERTY(int PlotNumSeriesUsed READ GetPlotNumSeriesUsed WRITE SetPlotNumSeriesUsed)
    Q_PROPERTY(int MarginLeft READ GetMarginLeft WRITE SetMarginLeft)
    Q_PROPERTY(int MarginTop READ GetMarginTop WRITE SetMarginTop)
    Q_PROPERTY(int MarginRight READ GetMarginRight WRITE SetMarginRight)
    Q_PROPERTY(int MarginBottom READ GetMarginBottom WRITE SetMarginBottom)
    Q_PROPERTY(bool RetainCalibrations READ GetRetainCalibrations WRITE SetRetainCalibrations)
    Q_PROPERTY(bool MessagesDuringPlayback READ GetMessagesDuringPlayback WRITE SetMessagesDuringPlayback)

public:
    // `holder` keeps the documents this instance hands out (empty: nobody, the menu).
    explicit CApplication(const QString& holder = QString(), QObject* parent = nullptr);
    ~CApplication() override;

    // The program's own instance, used by the menu commands.
    static CApplication& Instance();


    // These must supply a getter and setter for every name in the property list above. Property
    // and option names agree except for TrackingBlackOnWhite, which is stored as BlackOnWhite.
    TESK_APP_LONG_PROPERTY(CursorWindowShape, CursorWindowShape)
    TESK_APP_BOOL_PROPERTY(XYContinuous, XYContinuous)
    TESK_APP_BOOL_PROPERTY(PlotRegression, PlotRegression)
    TESK_APP_BOOL_PROPERTY(PlotGridLines, PlotGridLines)
    TESK_APP_BOOL_PROPERTY(PlotYVsRow, PlotYVsRow)
    TESK_APP_BOOL_PROPERTY(PlotSymbols, PlotSymbols)
    TESK_APP_BOOL_PROPERTY(PlotLines, PlotLines)
    TESK_APP_BOOL_PROPERTY(PlotXLogarithmic, PlotXLogarithmic)
    TESK_APP_BOOL_PROPERTY(PlotYLogarithmic, PlotYLogarithmic)
    TESK_APP_OVERLAY_PROPERTY(SourceOverlay, SourceOverlay)
    TESK_APP_OVERLAY_PROPERTY(LabelingOverlay, LabelingOverlay)
    TESK_APP_OVERLAY_PROPERTY(MajMinLabelOverlay, MajMinLabelOverlay)
    TESK_APP_BOOL_PROPERTY(DrawObjNumbers, DrawObjNumbers)
    TESK_APP_BOOL_PROPERTY(DrawMajMinAxes, DrawMajMinAxes)
    TESK_APP_LONG_PROPERTY(LineIntenWidth, LineIntenWidth)
    TESK_APP_BOOL_PROPERTY(GridSampling, GridSampling)
    TESK_APP_LONG_PROPERTY(SamplingFrequency, SamplingFrequency)
    TESK_APP_LONG_PROPERTY(TrackingGridOriginX, TrackingGridOriginX)
    TESK_APP_LONG_PROPERTY(TrackingGridOriginY, TrackingGridOriginY)
    TESK_APP_LONG_PROPERTY(TrackingGridSpacingX, TrackingGridSpacingX)
    TESK_APP_LONG_PROPERTY(TrackingGridSpacingY, TrackingGridSpacingY)
    TESK_APP_LONG_PROPERTY(TrackingSpeed, TrackingSpeed)
    TESK_APP_BOOL_PROPERTY(TrackingBlackOnWhite, BlackOnWhite)
    TESK_APP_LONG_PROPERTY(TrackingStability, TrackingStability)
    TESK_APP_LONG_PROPERTY(RedWeighting, RedWeighting)
    TESK_APP_LONG_PROPERTY(GreenWeighting, GreenWeighting)
    TESK_APP_LONG_PROPERTY(BlueWeighting, BlueWeighting)
    TESK_APP_LONG_PROPERTY(DefaultWidth, DefaultWidth)
    TESK_APP_LONG_PROPERTY(DefaultHeight, DefaultHeight)
    TESK_APP_LONG_PROPERTY(DefaultBPP, DefaultBPP)
    TESK_APP_BOOL_PROPERTY(SnapWhenResize, SnapWhenResize)
    TESK_APP_LONG_PROPERTY(BackgroundRed, BackgroundRed)
    TESK_APP_LONG_PROPERTY(BackgroundGreen, BackgroundGreen)
    TESK_APP_LONG_PROPERTY(BackgroundBlue, BackgroundBlue)
    TESK_APP_BOOL_PROPERTY(TwainNative, TwainNative)
    TESK_APP_BOOL_PROPERTY(TwainUI, TwainUI)
    TESK_APP_BOOL_PROPERTY(TwainShowStatus, TwainShowStatus)
    TESK_APP_BOOL_PROPERTY(FastPaint, FastPaint)
    TESK_APP_BOOL_PROPERTY(FavorBlack, FavorBlack)
    TESK_APP_BOOL_PROPERTY(Dithering, Dithering)
    TESK_APP_LONG_PROPERTY(CursorWindowSize, CursorWindowSize)
    TESK_APP_LONG_PROPERTY(PlotNumSeriesUsed, PlotNumSeriesUsed)
    TESK_APP_LONG_PROPERTY(MarginLeft, MarginLeft)
    TESK_APP_LONG_PROPERTY(MarginTop, MarginTop)
    TESK_APP_LONG_PROPERTY(MarginRight, MarginRight)
    TESK_APP_LONG_PROPERTY(MarginBottom, MarginBottom)
    TESK_APP_BOOL_PROPERTY(RetainCalibrations, RetainCalibrations)
    TESK_APP_BOOL_PROPERTY(MessagesDuringPlayback, MessagesDuringPlayback)

    Q_INVOKABLE void Show();
    // Returns kMsgMacroNotLoaded for every failure, also when there is no program object.
    Q_INVOKABLE int RunMacro(const QString& path);
    // OpenImageEx with page 1 and load option 4.
    Q_INVOKABLE QObject* OpenImage(const QString& path);
    Q_INVOKABLE QObject* NewImage();
    // Ignores the keys and returns 0, so a macro that calls it simply goes on. Test behaves the
    // same way.
    Q_INVOKABLE int PostKeys(const QString& keys);
    Q_INVOKABLE int Test(int value);
    // image2 is the destination and image1 the source, so the order of the arguments matters. Both
    // must be open images, or kMsgInternal is reported.
    Q_INVOKABLE int Combine(QObject* image1, QObject* image2, int operation);
    // Page and load option apply to this one load only. If the file is already open, its existing
    // document is returned.
    Q_INVOKABLE QObject* OpenImageEx(const QString& path, int page, int loadOption);
    Q_INVOKABLE QObject* PasteToNewImage();
    // Works on image, using the bitmap of clearField; both arguments must be open images.
    Q_INVOKABLE int ClearFieldEqualization(QObject* image, QObject* clearField);
    // Needs the whole device name. The result is 0 only if TWAIN is available, the current source
    // can be read and the new one is accepted.
    Q_INVOKABLE int SelectTwainSource(const QString& name);
    // Takes its settings from the TwainNative, TwainUI and TwainShowStatus properties, so a macro
    // sets those first.
    Q_INVOKABLE QObject* Acquire();
    // Takes the full width, whereas the CursorWindowSize property holds about half of it: after a
    // width of 7 the property reads 3. Unlike the property, this call is recorded and refreshes
    // the trace cursor.
    Q_INVOKABLE int SetCursorWidth(int width);
    // Stores shape 1, and SetSquareCursor shape 0, in the option behind CursorWindowShape;
    // assigning the property skips the recording and the refresh.
    Q_INVOKABLE int SetRoundCursor();
    Q_INVOKABLE int SetSquareCursor();
    Q_INVOKABLE int ViewGraph();
    Q_INVOKABLE int HideGraph();
    Q_INVOKABLE int SaveAll();
    // Moves the column assignments of the shared measurement context, so the effect is seen by
    // every instance.
    Q_INVOKABLE int ShiftColumnAssignmentsLeft();
    Q_INVOKABLE int ShiftColumnAssignmentsRight();
    // Returns the open worksheet, or opens one if there is none.
    Q_INVOKABLE QObject* GetWorksheet();
    // A difference is signalled by kMsgPixelsDiffer as the result, and only then is numDiff filled
    // in.
    Q_INVOKABLE int Compare(QObject* image1, QObject* image2, int& numDiff);
    // The three label setters only store the text and are neither recorded nor followed by a
    // redraw; RedrawPlot asks for one.
    Q_INVOKABLE void SetGraphLabel(const QString& text);
    Q_INVOKABLE void SetXAxisLabel(const QString& text);
    Q_INVOKABLE void SetYAxisLabel(const QString& text);
    // Selects a measurement and gives it a column. Reports kMsgMeasurementRange for a number
    // outside the catalogue, and kMsgColumnTwice if the column is already taken.
    Q_INVOKABLE int CollectMeasurement(int measurement, const QString& column);
    // Takes a column name, not a number. One that can't be parsed is reported together with its
    // text, and the graph keeps its former column; the same holds for the three Y setters.
    Q_INVOKABLE int SetGraphXColumn(const QString& column);
    Q_INVOKABLE int SetGraphYColumn1(const QString& column);
    Q_INVOKABLE int SetGraphYColumn2(const QString& column);
    Q_INVOKABLE int SetGraphYColumn3(const QString& column);
    Q_INVOKABLE int RedrawPlot();
    // Clears both the selection and the column, so collecting the measurement again needs a column
    // name.
    Q_INVOKABLE int DoNotCollectMeasurement(int measurement);
    // Replaces the open worksheet, but returns nullptr if that one holds unsaved changes.
    // OpenWorksheet follows the same rule.
    Q_INVOKABLE QObject* NewWorksheet();
    Q_INVOKABLE QObject* OpenWorksheet(const QString& path);
    Q_INVOKABLE QObject* GetWorksheetDataSheet();
    // Counts from 1; zero and negative numbers mean the first image. Returns nullptr when there is
    // no such image.
    Q_INVOKABLE QObject* GetImage(int index1);
    // Returns 0 on every path, so the result doesn't tell whether anything was printed.
    Q_INVOKABLE int PrintGraph();
    Q_INVOKABLE QString GetExeFileDirectory();

    // Not for automation: opens a macro file without running it; 0 or kMsgMacroNotLoaded, not
    // reported.
    int LoadMacro(const QString& path);
    // CreateObject("Velmora.Image"): a new image that, like a served object, stays hidden
    // until it is shown; it belongs to this instance's holder.
    QObject* CreateImage();

    // The image document behind an automation argument, or nullptr when it is none.
    static CImageDoc* ImageArgument(QObject* image);

private:
    // Hands a document to this instance's holder; `created` when this call made it.
    void HandOut(CDocument* doc, bool created) const;
    // Returns the document itself, where the image methods return the document's automation
    // object. Nullptr if no worksheet could be had.
    QObject* HandOutWorksheet(bool created);
    // False (kMsgWorksheetOpen reported) when the open worksheet holds unsaved data; else it is
    // closed.
    bool CloseUnmodifiedWorksheet();
    // Common body of the left and right versions; true shifts to the right.
    int ShiftColumnAssignments(bool rightwards);
    // The option selects which axis or series is set, so the four public setters differ only in
    // that argument.
    int SetGraphColumn(IntOpt option, const QString& column);
    // To be called after a change to the catalogue's selections or columns; returns 0.
    int RebuildMeasurementSelection();
    // Neither records nor hands out the document. Each caller does that itself, once the image has
    // its content.
    CImageDoc* NewImageDocument(bool visible);
    // The document must not be null; callers check that first.
    void ShowAndKeepWhileRecording(CImageDoc* doc);
    void RefreshTraceCursor();
    // The method argument is the name written to the macro and has to be that of the public
    // caller; ShowGraph uses it likewise.
    int SetCursorShape(int shape, const char* method);
    int ShowGraph(bool show, const char* method);

    // Fixed at construction and empty for Instance(). The instance has no other state of its own,
    // which is why one object can serve every macro.
    QString m_holder;
};

// File, Open, Image: the kit's open dialog, then OpenImageEx with the chosen page; an image
// that opens enters the recent-file list.
void OnFileOpenImage();

// Registers "Velmora.Application" and "Velmora.Image" (and "Velmora.Worksheet") with the
// macro engine's CreateObject; the objects a macro creates belong to the macro run.
void RegisterAutomationProgIds();
// Withdraws all three names, the worksheet's included, so CreateObject no longer reaches the
// shared macro instance through them.
void UnregisterAutomationProgIds();

#undef TESK_APP_LONG_PROPERTY
#undef TESK_APP_BOOL_PROPERTY
#undef TESK_APP_OVERLAY_PROPERTY
