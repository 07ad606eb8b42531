#pragma once
// Manual measurement in mouse mode 3: single points, lines, angles and traced areas clicked
// on an image. One state machine for the whole program keeps the measurement in progress
// (its image, its clicks in the measurement context, its first worksheet row) and runs the
// selected measurements after every click. It works in image pixels throughout, so that a
// recorded click replays to the same pixel at any zoom or scroll position. Its marks (the
// segments clicked so far and the rubber band to the cursor) are state that the image view
// paints.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <functional>
#include <vector>

class CImageDoc;

// What manual measurement asks of the window of the image it measures.
class IManualMeasureView {
public:
    virtual ~IManualMeasureView() = default;
    // The marks changed within these image pixels (both corners included).
    virtual void InvalidateImageArea(const QRect& image) = 0;
    virtual void InvalidateMarks() = 0;
};

class ManualClickHandler {
public:
    static ManualClickHandler& Instance();

    // A click as the user makes it: recorded ("MeasurementLeftClick", "MeasurementRightClick"
    // with the image point), then handled. A left click outside the image only beeps.
    // 0, or the recorder's refusal.
    int RecordedLeftClick(CImageDoc& doc, const QPoint& image, int flags);
    int RecordedRightClick(CImageDoc& doc, const QPoint& image, int flags);

    // The events of the image window, in image pixels; `flags` are viewmouse bits.
    void OnLButtonDown(CImageDoc& doc, const QPoint& image, int flags);
    void OnMouseMove(CImageDoc& doc, const QPoint& image, int flags);
    // Finishes the measurement: lines go into the source plane, an outline is closed and
    // measured; without one the pixel under the click is cleared.
    void OnRButtonDown(CImageDoc& doc, const QPoint& image, int flags);
    // Esc ends and Backspace takes back the last click while `doc` has clicks; false when
    // the key was not used.
    bool OnKeyDown(CImageDoc& doc, int key);
    void OnFocusChange(CImageDoc& doc, bool gained);
    // Recorded while an image is current. 0, or kMsgNoActionTaken when there was nothing
    // to do.
    int EndMeasurement();
    int MeasurementBackspace();
    // The image goes: its measurement with it.
    void DocumentClosing(CImageDoc& doc);

    // What the view paints.
    CImageDoc* Document() const { return m_doc; }
    // A multi-point measurement is in progress on `doc`.
    bool IsMultiPointIn(const CImageDoc& doc) const;
    // The clicks of the measurement in progress, first to last.
    std::vector<QPoint> Points() const;
    // Segments are shown unless "Line Intensity" marks its own band.
    bool SegmentsShown() const;
    bool IsRubberBandShown() const { return m_rubberShown; }
    QPoint RubberBandEnd() const { return m_rubberEnd; }
    bool IsBusy() const { return m_busy; }
    // The plane (0..4) of the measurement in progress.
    int PlaneIndex() const { return m_planeIndex; }

    // The window of an image, where it has one; set by the image view's mode.
    static std::function<IManualMeasureView*(CImageDoc& doc)>& ViewOf();

private:
    ManualClickHandler() = default;
    IManualMeasureView* view() const;
    void beginMeasurement(CImageDoc& doc, int kind);
    void beginMultiPoint(CImageDoc& doc);
    void endMultiPoint();
    bool setTracePixel(CImageDoc& doc, const QPoint& image, bool set);
    void showSegment(const QPoint& from, const QPoint& to);
    int drawSegmentsIntoPlane(CImageDoc& doc);
    void eraseRubberBand();
    void showRubberBand(const QPoint& end);
    // Slot 0 of every selected measurement for the last click; 0 or the first failure.
    int runManualMeasurements();
    void clearMeasurementRows();
    void replayWithout(int k);

    QPointer<CImageDoc> m_doc;
    bool m_active = false;
    bool m_multi = false;
    bool m_busy = false;
    bool m_scrollAfter = true;
    bool m_replaying = false;
    bool m_rubberShown = false;
    QPoint m_rubberEnd;
    int m_kind = 0;
    int m_startRow = 0;
    int m_planeIndex = 0;
    int m_savedTally = 0;
};

// The automation methods of the image object: each first puts the program into mouse
// mode 3. The clicks are image pixels. 0, or the recorder's refusal.
int MeasurementLeftClick(CImageDoc& doc, int x, int y);
int MeasurementRightClick(CImageDoc& doc, int x, int y);
int EndMeasurement(CImageDoc& doc);
int MeasurementBackspace(CImageDoc& doc);
