#pragma once
// The image document's measuring, counting and thresholding: its menu commands and the
// automation methods its Q_INVOKABLEs forward to. Overlay numbers are 1 to 5 here, plane
// indexes 0 to 4. Each returns what the automation method returns.
#include "analysis/Threshold.h"

#include <QString>
#include <QVariant>

class CImageDoc;

// Start-up: the measurements write into the worksheet the application keeps (made when
// none is open), the stored selection is applied and the trace kind follows it.
void InitializeMeasurements();

// The object count, -1 after a failure the object map reported, or the message id of a
// refused argument or recording.
int MeasureObjects(CImageDoc& doc, int overlay);
int CountObjects(CImageDoc& doc, int overlay);
// "Object Count Completed..." with the count, the overlay, the file name and its folder.
QString CountMessageText(const CImageDoc& doc, int count, int overlay);
// Count Objects (F11), Measure Objects (F12) with SourceOverlay + 1 and the count message;
// Eliminate Object at the point the context menu was opened.
void OnCountObjectsCommand(CImageDoc& doc);
void OnMeasureObjectsCommand(CImageDoc& doc);
void OnEliminateObjectCommand(CImageDoc& doc);

// The one-based worksheet row of the object under the point, 0 when none
// (kMsgObjectsNotMeasured reported without labels).
int GetNumberOfObjectAt(CImageDoc& doc, int x, int y);
int EliminateObject(CImageDoc& doc, int n);
// Recorded, and undoable as an image operation.
int EliminateObjectAt(CImageDoc& doc, int x, int y);
// Marks the document modified; neither recorded nor undoable.
int SetPixelIntensity(CImageDoc& doc, int x, int y, int value);
// The raw value (deep grey value, else intensity), -1 outside the image (kMsgOutsideImage
// reported).
int GetPixelIntensity(CImageDoc& doc, int x, int y);
int TestFunc(int* value);

// One threshold as an undoable, recorded image operation on plane 0..4; the ranges as
// CThresholder encodes them. 0 or a message id.
int ApplyIntensityThreshold(CImageDoc& doc, int plane, int count, const CThresholdRange* ranges);
int ApplyColorThreshold(CImageDoc& doc, int plane, bool includeMono, int count, const CThresholdRange* ranges);
// The automation methods: one-dimensional Long arrays of at least `count` elements.
int IntensityThreshold(CImageDoc& doc, int overlay, int count, const QVariant& left, const QVariant& right);
int ColorThreshold(CImageDoc& doc, int overlay, bool includeMono, int count, const QVariant& left,
                   const QVariant& top, const QVariant& right, const QVariant& bottom);
