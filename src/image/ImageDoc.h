#pragma once
// The document of one image window: the image, its five overlay planes, the one-level
// undo, the calibration, the annotation layer and the file road with the side files beside
// the image. What macros and clients see of it is its automation object (ImageAutomation.h).
#include "DocAnnotations.h"

#include "analysis/Calibration.h"
#include "analysis/CursorReadout.h"
#include "analysis/ObjectMap.h"
#include "core/GeneralUtilities.h"
#include "framework/DocTemplate.h"
#include "framework/TeskDocument.h"
#include "framework/ToolDialog.h"
#include "kit/KitDlg.h"
#include "pixels/TeskBitmap.h"
#include "pixels/TeskOverlay.h"

#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>

class CAnnotations;
class CBusyGuard;
class CImageAutomation;
class CMainFrame;
class QDialog;
struct KitFileInfo;
class CImageViewHooks;
class CWaitCursor;
class QVariant;

// UpdateDocument flags; the same value reaches the views as their update hint.
namespace imagedoc {
constexpr int UpdatePalette = 1;
constexpr int UpdateGeometry = 2;
constexpr int UpdatePixels = 4;
constexpr int UpdatePlanes = 8;
constexpr int UpdateDropUndo = 16;
constexpr int UpdateAll = 63;
constexpr int ZoomUnit = 256;   // zoom values are in 1/256
constexpr int ZoomMin = 8;      // 1/32
constexpr int ZoomMax = 8192;   // 32
} // namespace imagedoc

// The modal dialogs the document's commands show, replaceable so that tests never open
// one. Each returns the kit dialog's result: 1 on OK, -150 when cancelled.
struct CImageDocDialogs {
    std::function<int(KitSaveFileRecord& record)> save;
    // angle in hundredths of a degree, clockwise.
    std::function<int(const KitBitmap* image, int* angle, int* flags, KitColorRef* fill, int options)> rotate;
    std::function<int(const KitBitmap* image, int* width, int* height, int mode)> resize;
    // The colour commands' dialogs (kit/KitDlgColor.h).
    std::function<int(const KitBitmap* image, int* gamma, int options)> gamma;
    std::function<int(const KitBitmap* image, int* value, int* second, int options)> changeValue;
    std::function<int(const KitBitmap* image, int* bitsPerPixel, int* flags, int options)> colorResolution;
    // KitDlgWindowLevel without its parent and help.
    std::function<int(const KitBitmap* image, KitRgbQuad* table, int tableSize, int lowBit, int highBit, int* first,
                      int* count, KitColorRef* under, KitColorRef* over, int options)>
        windowLevel;
    // The image folder's own modal dialogs (filters, chooser): QDialog's result code.
    std::function<int(QDialog& dialog)> modal;
};

class CImageDoc : public CTeskDocument, public CToolDocument {
    Q_OBJECT
public:
    CImageDoc();
    ~CImageDoc() override;

    // Makes the image template build image documents; `view` makes their view.
    static void RegisterTemplate(CDocTemplate* imageTemplate, CDocTemplate::ViewFactory view = {},
                                 CDocTemplate::FrameFactory frame = {});
    static CImageDocDialogs& Dialogs();
    // The program's main window (the host's, else the guarded one); parent of the dialogs.
    static CMainFrame* MainFrame();
    // The annotation layer every new image document gets; none: images have no annotations.
    static void SetAnnotationFactory(std::function<std::unique_ptr<CDocAnnotations>(CImageDoc& doc)> factory);
    // The automation-name counter all image documents share.
    static void ResetAutomationCounter(int next = 0);

    // Document overridables.
    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path) override;
    void OnCloseDocument() override;
    bool CanCloseFrame(CChildFrame* frame) override;
    void SetPathName(const QString& path, bool addToRecentFiles = true) override;
    // An empty path runs the Save As command; true when saved.
    bool DoSave(const QString& path);
    bool IsModified() const override;
    void SetTitle(const QString& title) override;
    // Lists of images show the name, not the window title with its zoom and mark.
    QString GetDisplayName() const override { return GetImageName(); }
    void RefreshTitle();

    // What the view and the other parts read.
    CTeskBitmap* GetBitmap() const { return m_pBitmap.get(); }
    int GetWidth() const { return m_pBitmap ? m_pBitmap->Width() : 0; }
    int GetHeight() const { return m_pBitmap ? m_pBitmap->Height() : 0; }
    int GetBitsPerPixel() const { return m_pBitmap ? m_pBitmap->BitsPerPixel() : 0; }
    int GetPixel(int x, int y, std::uint16_t* r, std::uint16_t* g, std::uint16_t* b) const;
    int GetPixelAt(const QPoint* p, std::uint16_t* r, std::uint16_t* g, std::uint16_t* b) const;
    QString GetImageName() const;
    QString GetAutomationName() const { return m_strAutomationName; }
    void SetAutomationName(const QString& source);
    void SetCloseAllowed(bool allowed) override { m_bCloseAllowed = allowed; }
    bool IsCloseAllowed() const { return m_bCloseAllowed; }
    QWidget* FirstViewFrame() const override;
    // An image outlives its clients after MakePermanent only.
    bool OutlivesAutomation() const override { return m_bPermanent; }
    // A created image starts with its frame hidden; one that shows it later hands it to the user.
    bool IsHiddenFromUser() const override;
    void EnableFrame(bool enable);
    int CountExistingPlanes() const;
    // The plane, made (cleared, default colour, shown) on first use; nullptr on failure.
    CTeskOverlay* GetOverlay(int plane);
    // The plane as it stands, never made here; nullptr outside 0..4.
    CTeskOverlay* PlaneAt(int plane) const;
    bool IsPointInImage(int x, int y) const;
    bool IsRectInImage(int x1, int y1, int x2, int y2) const;
    CCalibration& Calibration() { return m_calibration; }
    const CCalibration& Calibration() const { return m_calibration; }
    const CCalibration& UndoCalibration() const { return m_undoCalibration; }
    CObjectMap& ObjectMap() { return m_objectMap; }
    CDocAnnotations* Annotations() const { return m_annotations.get(); }
    const KitSaveOptions& SaveOptions() const { return m_saveOptions; }
    // The image point of the object picked in the view's context menu.
    QPoint ContextObject() const { return m_ptContextObject; }
    void SetContextObject(const QPoint& point) { m_ptContextObject = point; }
    // The open modeless dialogs tied to this image; nullptr when closed.
    CModelessToolDialog* IntensityCalibrationDlg() const { return m_pIntensityCalibrationDlg; }
    CModelessToolDialog* DistanceCalibrationDlg() const { return m_pDistanceCalibrationDlg; }
    CModelessToolDialog* TrackingDlg() const { return m_pTrackingDlg; }
    void SetIntensityCalibrationDlg(CModelessToolDialog* dlg) { m_pIntensityCalibrationDlg = dlg; }
    void SetDistanceCalibrationDlg(CModelessToolDialog* dlg) { m_pDistanceCalibrationDlg = dlg; }
    void SetTrackingDlg(CModelessToolDialog* dlg) { m_pTrackingDlg = dlg; }

    // The zoom of the image window, in 1/256.
    int Zoom() const { return m_nZoom; }
    void SetZoom(int zoom);
    bool IsBusy() const { return m_bBusy; }
    bool IsPermanent() const { return m_bPermanent; }

    // The file road; each returns 0 or a message id.
    int LoadImageFiles(const QString& path);
    int WriteImageFiles(const QString& path, int format, int bitsPerPixel, int quality);
    int SaveAsCommand();

    // The operation frame.
    void BeginOperation(bool withAnnotations);
    int EndOperation(int kitResult);
    int SnapshotForUndo(bool withAnnotations);
    void RestoreUndoSnapshot();
    void FreeUndo();
    void FreeContents();
    bool CanUndo() const;
    bool HasUndoImage() const { return m_pUndoBitmap != nullptr; }
    const CTeskOverlay* UndoPlaneAt(int plane) const;
    void UpdateDocument(int flags);
    // Repaints the views alone: the document stays as modified as it was, undo as it was.
    void UpdateViews(int hint) { emit documentUpdated(hint); }
    int Init();

    // Geometry helpers.
    int CopyPlanesFrom(const CImageDoc& other);
    int ReplaceImage(const CTeskBitmap* source);
    void SnapIfOption();

    // The automation object "Velmora.Image" (ImageAutomation.h), and the work behind the
    // methods of the file road and geometry.
    QObject* AutomationObject() override;
    int Show();
    int Activate();
    int MakePermanent();
    int Save();
    int SaveAs(const QString& path, int format, int bitsPerPixel, int quality, int overwrite);
    int Undo();
    int RestoreImage();
    int ConvertToGrayScale();
    int Rotate(double angle, bool flags, int red, int green, int blue);
    int Resize(int width, int height);
    int Resample(int width, int height);
    int FlipHorizontal();
    int FlipVertical();
    CImageDoc* Duplicate();
    int SetZoomLevel(double zoom);
    // Prints without the print dialog through the first view; always 0 (a failure is
    // reported).
    int Print();
    // The calibration's value for a raw pixel value; while a macro runs, a value above the
    // 8-bit range is refused with kMsgInvalidIntensity and reads as 0.
    double GetCalibratedIntensity(int pixelValue);

    // Filters (ImageFilters.cpp) and colour operations (ImageColor.cpp), each 0 or the id
    // of the message that told the failure.
    int Oilify(int iterations, int size);
    int AddNoise(int iterations, int percent, int channel);
    int Average(int iterations, int size);
    int Emboss(int iterations, int direction, int depth);
    int Despeckle(int iterations);
    int MedianFilter(int iterations, int size);
    int Mosaic(int iterations, int tile);
    int Posterize(int iterations, int levels);
    int Sharpen(int iterations, int sharpness);
    int SpatialFilter(int iterations, int filter);
    // `kernel` holds width x width Long values, row by row.
    int CustomFilter(int iterations, int width, int divisor, int offset, const QVariant& kernel);
    int ApplyCustomFilter(int iterations, int width, int divisor, int offset, const std::int32_t* values);
    int GammaCorrect(double gamma);
    int AdjustHue(int angle);
    int Halftone(double angle);
    int AdjustSaturation(int value);
    int Separate(int type);
    int Invert();
    int ChangeColorResolution(int bitsPerPixel, int flags);
    // After a deep-grey image's values or depth changed: its display window and the
    // calibration's number of intensity levels.
    void RefreshDeepGrayLevels();

    // The annotation layer's automation methods and commands (ImageDocAnnotations.cpp).
    int AddNote(int left, int top, int right, int bottom, const QString& text);
    int AddTextAnnotation(int type, int left, int top, int right, int bottom, const QString& text,
                          const QString& text2, int textValue, int textInt1, int textInt2, int textInt3, int textInt4,
                          int common1, int common2);
    int DeleteAllAnnotations();
    int AddAnnotation(int type, int left, int top, int right, int bottom, int common1, int common2, int shape1,
                      int shape2, int shape3, int shapeValue, int count, const QVariant& points);
    int ViewAnnotations();
    int HideAnnotations();
    int AddAnnotationsToImage();
    int CutSelectedAnnotations();
    int CopySelectedAnnotations();
    int PasteToAnnotations();
    int SelectAllAnnotations();
    int UnselectAllAnnotations();
    int ClearSelectedAnnotations();
    // Writes the annotations into the macro being recorded.
    void RecordAnnotations();

    // Image math (ImageMath.cpp): this image becomes "this OP source" over the larger width
    // and height of the two; both 24-bit. `operation` is the kit's combine code.
    int Combine(CImageDoc* source, int operation);
    // The kit's code of the Image Math dialog's operation 0..6; 0 (kMsgInternal reported)
    // for any other index.
    static int CombineCode(int operationIndex);

    // The cursor readout at an image point, over the cursor window of the mouse mode.
    CCursorReadout ReadoutAt(int x, int y);
    // Its red, green and blue means; returns its calibrated intensity mean (NaN outside).
    double GetCursorWindowValues(int x, int y, std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue);

    // Splicing (ImageSplice.cpp): this image becomes the 24-bit canvas on which point
    // (tx, ty) of `top` lies on this image's (bx, by), with the planes and annotations of
    // both; the top image stays as it is. Recorded; 0 or the reported message id.
    int Splice(CImageDoc* top, int tx, int ty, int bx, int by);

    // Clear-field correction (ImageClearField.cpp).
    int ClearFieldEqualization(CTeskBitmap* clearField);
    CImageDoc* CreatePseudoClearField(int xDivisions, int yDivisions);

    // The histogram, brightness, contrast and stretch (ImageIntensity.cpp) and the lookup
    // tables (ImageLookupTables.cpp); each 0 or the id of the message that told the failure.
    int SaveHistogram(const QString& column);
    int AdjustBrightness(int value);
    int AdjustContrast(int value);
    int StretchHistogram(int oldStart, int oldEnd, int newStart, int newEnd);
    // Deep grey through a window-level table (kit KitWindowLevelBitmap); undoable, not recorded.
    int WindowLevel(int lowBit, int highBit, const KitRgbQuad* table, int tableSize);
    int OnWindowLevelCommand();
    // The colour of an overlay plane (0 to 4) as the threshold dialog highlights it.
    static KitColorRef GetOverlayColor(int plane);
    int ApplyLookupTable(int kind, int cycles, const QString& red, const QString& green, const QString& blue);

    // Selection, crop and the clipboard (ImageDocSelection.cpp); each 0 or a message id.
    // Rectangles are inclusive image pixels, corners in either order; `number` is 1..5.
    int Select(int left, int top, int right, int bottom);
    int Crop(int left, int top, int right, int bottom);
    int Cut(int left, int top, int right, int bottom, bool overlay, int number);
    int Copy(int left, int top, int right, int bottom, bool overlay, int number);
    int Clear(int left, int top, int right, int bottom, bool overlay, int number);
    // operation 0 cut, 1 copy, 2 clear; plane 0..4. Without `record` it neither records nor
    // opens a frame of its own, for callers that run inside theirs.
    int CutCopyClear(int left, int top, int right, int bottom, int operation, bool overlay, int plane, bool record);
    int Paste(int x, int y, bool overlay, int number);
    int PasteFromClipboard(int x, int y, bool newImage, bool overlay, int plane);
    int StandardizePalette(CImageDoc* other);
    // The view's selection when there is one, else the whole image.
    UtilRect GetSelectionRect() const;
    bool HasSelection() const;
    UtilRect GetSelection() const;

    // Menu commands.
    int OnRestore();
    int OnRotateAnyAngle();
    int OnResizeCommand(bool resample);

signals:
    // UpdateAllViews: the hint says what changed (the UpdateDocument flags).
    void documentUpdated(int hint);
    void zoomChanged(int zoom);

protected:
    bool SaveBeforeClose() override;

private:
    void RegisterMeasureCommands();
    void RegisterCalibrationCommands();
    void RegisterFilterCommands();
    void RegisterColorCommands();
    void RegisterClearFieldCommands();
    int OnPseudoClearFieldCommand();
    void RegisterIntensityCommands();
    void RegisterLookupTableCommands();
    void RegisterSelectionCommands();
    // One filter application: `iterations` kit calls under a cancellable progress scope.
    int RunFilter(int iterations, const std::function<int(KitBitmap*)>& kitCall);
    // A colour operation's frame; `updateFirst` refreshes the views before the result.
    int RunColorOperation(int textId, bool updateFirst, const std::function<int(KitBitmap*)>& kitCall);
    // Brightness or contrast: recorded, the value x 10 to the kit, then the deep-grey refresh.
    int RunIntensityValue(const QString& method, int value, int (*kitCall)(KitBitmap*, int));
    int SeparateIntoImages(int type, CTeskBitmap* planes);
    int OnSeparateCommand();
    void RegisterOverlayCommands();
    void RegisterAnnotationCommands();
    // ViewAnnotations and HideAnnotations, recorded as `method`.
    int ShowAnnotations(bool show, const QString& method);
    // Cut or Clear of the selected annotations, in an operation frame.
    int RemoveSelectedAnnotations(int (CAnnotations::*remove)());
    enum class Geometry { Rotate, Resize, Resample, FlipHorizontal, FlipVertical };
    struct GeometryArgs {
        int angle = 0, flags = 0, width = 0, height = 0;
        KitColorRef fill = 0;
        double degrees = 0;
    };
    int RunGeometry(Geometry kind, const GeometryArgs& args);
    int RunSizing(Geometry kind, int width, int height);
    // 0 when the image has a file to come back from; else kMsgNeverSaved or kMsgFileNotFound,
    // reported.
    int CheckRestorable() const;
    int GeometryOnBitmap(Geometry kind, const GeometryArgs& args, CTeskBitmap* bitmap, bool plane);
    int TransformAnnotations(Geometry kind, const GeometryArgs& args, int oldWidth, int oldHeight);
    CImageViewHooks* ViewHooks() const;
    bool CloseRefused(bool react);
    void ForceClose();
    void RegisterCommands();
    int LoadImageBitmap(const QString& path, CTeskBitmap& into, KitFileInfo* info);
    int InstallLoadedImage(const QString& path, CTeskBitmap& loaded, const KitFileInfo& info);
    int LoadSideFiles(const QString& path);
    // Whether a side file may be written or deleted now; asks about one that failed to load.
    bool MaySideFile(const QString& sideFile, const QString& imagePath, bool* reported);
    void NoteSideFile(const QString& sideFile, int result);
    void SetNewImageSaveOptions();

    // A duplicate is made as a new image but takes over no calibration.
    static inline bool s_bDuplicating = false;
    bool m_bBusy = false;
    std::unique_ptr<CTeskBitmap> m_pBitmap;
    std::unique_ptr<CTeskBitmap> m_pPrintBitmap;
    std::array<std::unique_ptr<CTeskOverlay>, kOverlayCount> m_pOverlays;
    std::unique_ptr<CTeskBitmap> m_pUndoBitmap;
    std::array<std::unique_ptr<CTeskOverlay>, kOverlayCount> m_pUndoOverlays;
    KitSaveOptions m_saveOptions;
    CObjectMap m_objectMap;
    CCalibration m_undoCalibration;
    CCalibration m_calibration;
    std::unique_ptr<CBusyGuard> m_pBusyGuard;
    QString m_strBaseTitle;
    bool m_bCloseAllowed = true;
    bool m_bUndoModified = false;
    QString m_strAutomationName;
    std::unique_ptr<CDocAnnotations> m_annotations;
    QPoint m_ptContextObject;
    QPointer<CModelessToolDialog> m_pIntensityCalibrationDlg;
    QPointer<CModelessToolDialog> m_pDistanceCalibrationDlg;
    QPointer<CModelessToolDialog> m_pTrackingDlg;

    int m_nZoom = imagedoc::ZoomUnit;
    bool m_bPermanent = false;
    bool m_bSnapshotFailed = false;
    bool m_bImageLoaded = false;
    std::unique_ptr<CWaitCursor> m_pWaitCursor;
    // Side files that could not be read: never replaced or deleted without asking.
    QSet<QString> m_failedSideFiles;
    // Last, so that it goes first: nobody reaches the document through it while it dies.
    std::unique_ptr<CImageAutomation> m_automation;
};
