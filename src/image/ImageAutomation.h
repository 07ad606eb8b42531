/*
 * Lets macros drive an image document through Qt's meta-object, with three read-only properties
 * and a set of invokable methods. A call passes its arguments on to the document, or to a free
 * function that gets the document as its first argument, and returns the result untouched. The
 * class keeps no state but the document reference, so what one call leaves for the next lives in
 * the document or the modules. Other images come in as QObject pointers and go through DocumentOf;
 * new images go out as their own automation objects.
 */
#pragma once
// The automation object "Velmora.Image" of one image document: the methods of its dispatch
// table in the table's order, each a thin call into the module that does the work (the
// document's file road and geometry, the measuring commands, ...). It is a child of its
// document and goes with it, so a macro variable that holds it sees "Object no longer
// exists" once the image is closed. Families live in files of their own:
// ImageAutomationFile.cpp (file, geometry, undo, printing), ImageAutomationFilters.cpp,
// ImageAutomationColor.cpp, ImageAutomationIntensity.cpp (histogram, intensity, lookup
// tables), ImageAutomationClearField.cpp, ImageAutomationAnnotations.cpp,
// ImageAutomationMeasure.cpp (thresholds, objects, pixels, measuring clicks, calibrated
// intensities), ImageAutomationCalibration.cpp, ImageAutomationOverlays.cpp (whole planes,
// drawing and grids, filters, the fill), ImageAutomationSelection.cpp (select, crop, the
// clipboard, the palette), ImageAutomationSplice.cpp.
#include <QObject>
#include <QVariant>

class CImageDoc;

// Calls through the meta-object find a method by its name and parameter types, so renaming one or
// changing its parameters here breaks callers that the compiler does not see.
class CImageAutomation : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width)
    Q_PROPERTY(int Height READ Height)
    Q_PROPERTY(int BitsPerPixel READ BitsPerPixel)
public:
    // Create it with new: the document becomes the QObject parent and deletes its children.
    explicit CImageAutomation(CImageDoc& doc);

    CImageDoc& Document() const { return m_doc; }
    // The image document behind an object that automation handed out, or nullptr.
    static CImageDoc* DocumentOf(QObject* object);

    // The three sizes are asked of the document at each read and not cached, so a value a macro
    // stored earlier may be out of date after a call such as Resize or Crop.
    int Width() const;
    int Height() const;
    int BitsPerPixel() const;

    // The int results below are handed back exactly as the callee returned them; nothing in this
    // class interprets or reports them.
    Q_INVOKABLE int ConvertToGrayScale();
    Q_INVOKABLE int Show();
    // flags is a bool in spite of its plural name, so it carries two states only. The colour
    // travels as three separate ints, not as one packed value.
    Q_INVOKABLE int Rotate(double angle, bool flags, int red, int green, int blue);
    // overwrite is an int, unlike the bool switches elsewhere, and is passed on with its full
    // value.
    Q_INVOKABLE int SaveAs(const QString& path, int format, int bitsPerPixel, int quality, int overwrite);
    Q_INVOKABLE int Save();
    Q_INVOKABLE int Activate();
    Q_INVOKABLE int MakePermanent();
    Q_INVOKABLE int Resize(int width, int height);
    Q_INVOKABLE int Resample(int width, int height);
    Q_INVOKABLE int FlipHorizontal();
    Q_INVOKABLE int FlipVertical();
    Q_INVOKABLE int Oilify(int iterations, int size);
    Q_INVOKABLE int AddNoise(int iterations, int percent, int channel);
    Q_INVOKABLE int Average(int iterations, int size);
    Q_INVOKABLE int Emboss(int iterations, int direction, int depth);
    Q_INVOKABLE int Undo();
    Q_INVOKABLE int Despeckle(int iterations);
    Q_INVOKABLE int MedianFilter(int iterations, int size);
    Q_INVOKABLE int Mosaic(int iterations, int tile);
    Q_INVOKABLE int Posterize(int iterations, int levels);
    Q_INVOKABLE int Sharpen(int iterations, int sharpness);
    Q_INVOKABLE int SpatialFilter(int iterations, int filter);
    // Returns the automation object of the copy, or nullptr when no copy was made, so a caller has
    // to test it. The object belongs to the new document, not to the caller.
    Q_INVOKABLE QObject* Duplicate();
    Q_INVOKABLE int SetZoomLevel(double zoom);
    Q_INVOKABLE int GammaCorrect(double gamma);
    Q_INVOKABLE int AdjustHue(int angle);
    Q_INVOKABLE int Halftone(double angle);
    Q_INVOKABLE int AdjustSaturation(int value);
    Q_INVOKABLE int Separate(int type);
    Q_INVOKABLE int Invert();
    Q_INVOKABLE int ChangeColorResolution(int bitsPerPixel, int flags);
    Q_INVOKABLE int RestoreImage();
    // The rectangle methods pass their four edges on as given; they are neither sorted nor clipped
    // here.
    Q_INVOKABLE int Select(int left, int top, int right, int bottom);
    Q_INVOKABLE int Crop(int left, int top, int right, int bottom);
    Q_INVOKABLE int Cut(int left, int top, int right, int bottom, bool overlay, int number);
    Q_INVOKABLE int Copy(int left, int top, int right, int bottom, bool overlay, int number);
    Q_INVOKABLE int Clear(int left, int top, int right, int bottom, bool overlay, int number);
    Q_INVOKABLE int Paste(int x, int y, bool overlay, int number);
    // other must be an automation object of an image; one that belongs to another kind of document
    // reaches the callee as nullptr.
    Q_INVOKABLE int StandardizePalette(QObject* other);
    Q_INVOKABLE int Splice(QObject* top, int topX, int topY, int bottomX, int bottomY);
    // Overlay numbers are not range-checked in this class; that is left to the overlay modules.
    Q_INVOKABLE int Mask(int overlay);
    Q_INVOKABLE int ViewOverlay(int overlay);
    Q_INVOKABLE int HideOverlay(int overlay);
    // Sources come before the destination in all the plane operations, and CombineOverlays adds
    // its code after them.
    Q_INVOKABLE int AndOverlays(int source1, int source2, int destination);
    Q_INVOKABLE int CombineOverlays(int source1, int source2, int destination, int code);
    Q_INVOKABLE int OrOverlays(int source1, int source2, int destination);
    Q_INVOKABLE int XOrOverlays(int source1, int source2, int destination);
    Q_INVOKABLE int NotOverlay(int source, int destination);
    Q_INVOKABLE int CopyOverlay(int source, int destination);
    Q_INVOKABLE int ShowAllOverlays();
    Q_INVOKABLE int HideAllOverlays();
    Q_INVOKABLE int ClearAllOverlays();
    Q_INVOKABLE int AdjustBrightness(int value);
    Q_INVOKABLE int AdjustContrast(int value);
    Q_INVOKABLE int StretchHistogram(int oldStart, int oldEnd, int newStart, int newEnd);
    // Like Duplicate, returns the object of a newly made document or nullptr.
    Q_INVOKABLE QObject* CreatePseudoClearField(int xDivisions, int yDivisions);
    Q_INVOKABLE int AddNote(int left, int top, int right, int bottom, const QString& text);
    // Fourteen arguments, eleven of them ints, so the compiler does not notice two that change
    // places. common1 and common2 come last here.
    Q_INVOKABLE int AddTextAnnotation(int type, int left, int top, int right, int bottom, const QString& text,
                                      const QString& text2, int textValue, int textInt1, int textInt2, int textInt3,
                                      int textInt4, int common1, int common2);
    Q_INVOKABLE int DeleteAllAnnotations();
    // common1 and common2 stand right after the rectangle here, not at the end as in
    // AddTextAnnotation. points stays packed in its QVariant and is not compared with count in
    // this class.
    Q_INVOKABLE int AddAnnotation(int type, int left, int top, int right, int bottom, int common1, int common2,
                                  int shape1, int shape2, int shape3, int shapeValue, int count, const QVariant& points);
    Q_INVOKABLE int ViewAnnotations();
    Q_INVOKABLE int HideAnnotations();
    Q_INVOKABLE int AddAnnotationsToImage();
    Q_INVOKABLE int CutSelectedAnnotations();
    Q_INVOKABLE int CopySelectedAnnotations();
    Q_INVOKABLE int PasteToAnnotations();
    Q_INVOKABLE int SelectAllAnnotations();
    Q_INVOKABLE int UnselectAllAnnotations();
    // The kernel is passed on packed, with width beside it; whether the two agree is not tested
    // here.
    Q_INVOKABLE int CustomFilter(int iterations, int width, int divisor, int offset, const QVariant& kernel);
    // The last argument is handed on like the others, so both signatures have to keep it.
    Q_INVOKABLE int Fill(int x, int y, int overlay, bool dark, bool absolute, int manualLevel, int percentRange,
                         bool unused);
    // count and the two lists travel separately, and their lengths are not compared here.
    Q_INVOKABLE int IntensityThreshold(int overlay, int count, const QVariant& left, const QVariant& right);
    Q_INVOKABLE int ColorThreshold(int overlay, bool includeMono, int count, const QVariant& left, const QVariant& top,
                                   const QVariant& right, const QVariant& bottom);
    Q_INVOKABLE int FilterOverlay(int kind, int source, int destination, int iterations, int edgeSpeed);
    Q_INVOKABLE int SetPixelIntensity(int x, int y, int value);
    Q_INVOKABLE int GetPixelIntensity(int x, int y);
    Q_INVOKABLE int CountObjects(int overlay);
    Q_INVOKABLE int MeasureObjects(int overlay);
    Q_INVOKABLE int SetDistanceUnits(const QString& units);
    Q_INVOKABLE int SetAreaUnits(const QString& units);
    Q_INVOKABLE int SetIntensityUnits(const QString& units);
    Q_INVOKABLE int UncalibrateXY(const QString& distanceUnits, const QString& areaUnits);
    // In the XY calibration calls the distance unit comes before the area unit; both are strings,
    // so a swap compiles.
    Q_INVOKABLE int CalibrateTranslation(int x, int y, double calibratedX, double calibratedY,
                                         const QString& distanceUnits, const QString& areaUnits);
    Q_INVOKABLE int CalibrateScaling(double hardwareDistance, double calibratedDistance, const QString& distanceUnits,
                                     const QString& areaUnits);
    Q_INVOKABLE int CalibrateXYThreePoints(const QVariant& pixelPoints, const QVariant& calibratedPoints,
                                           const QString& distanceUnits, const QString& areaUnits);
    Q_INVOKABLE int CopyCalibrations(QObject* source);
    Q_INVOKABLE int UncalibrateIntensity(const QString& units);
    // Both uncalibrated values come first and then both calibrated ones; they are not given pair
    // by pair.
    Q_INVOKABLE int CalibrateIntensity(double uncalibrated1, double uncalibrated2, double calibrated1,
                                       double calibrated2, const QString& units);
    // Columns are ints here, while SaveHistogram takes its column as a string.
    Q_INVOKABLE int CalibrateIntensityFromWorksheet(int pixelColumn, int calibratedColumn, const QString& units);
    Q_INVOKABLE int GetNumberOfObjectAt(int x, int y);
    Q_INVOKABLE int EliminateObject(int number);
    Q_INVOKABLE int EliminateObjectAt(int x, int y);
    // The tracking calls take the overlay before the coordinates; DrawOnOverlay and the pixel
    // calls take it after them.
    Q_INVOKABLE int TrackEdge(int overlay, int x, int y, int dx, int dy);
    Q_INVOKABLE int TrackLine(int overlay, int x, int y, int dx, int dy);
    Q_INVOKABLE int Print();
    Q_INVOKABLE int SaveHistogram(const QString& column);
    Q_INVOKABLE int ApplyLookupTable(int kind, int cycles, const QString& red, const QString& green, const QString& blue);
    // The reference lets the callee write into the caller's variable. The document plays no part
    // in this call.
    Q_INVOKABLE int TestFunc(int& value);
    Q_INVOKABLE int MeasurementLeftClick(int x, int y);
    Q_INVOKABLE int MeasurementRightClick(int x, int y);
    Q_INVOKABLE int EndMeasurement();
    Q_INVOKABLE int MeasurementBackspace();
    Q_INVOKABLE int DrawOnOverlay(int x, int y, int overlay, bool draw);
    Q_INVOKABLE int DrawLineOnOverlay(int x1, int y1, int x2, int y2, int overlay, bool draw);
    Q_INVOKABLE int ApplyOverlayGrid(int x1, int y1, int x2, int y2, int overlay, int width);
    Q_INVOKABLE int GetOverlayPixel(int x, int y, int overlay);
    Q_INVOKABLE int SetOverlayPixel(int x, int y, int overlay, bool set);
    // The one invokable that returns a double.
    Q_INVOKABLE double GetCalibratedIntensity(int pixelValue);
    Q_INVOKABLE int AddOverlayToImage(int overlay);
    Q_INVOKABLE int AddAllOverlaysToImage();

private:
    // A reference fits because the parent document normally outlives its child. QObject deletes
    // children after the CImageDoc part has been destroyed, so a destructor added to this class
    // could not use m_doc.
    CImageDoc& m_doc;
};
