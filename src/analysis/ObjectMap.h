#pragma once
#include "AnalysisProgress.h"
#include "ObjectAxes.h"
#include "ObjectStatistics.h"

#include "core/OptionTable.h"
#include "kit/KitBitmap.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

class IMeasuredImage;
class CMeasurementContext;

// Whether a record really holds pixels of that depth for its size, so that rows can be
// read without checks.
inline bool IsWholeRecord(const KitBitmap& b, int bitsPerPixel)
{
    return b.allocated() && b.bitsPerPixel == bitsPerPixel && b.width > 0 && b.height > 0
        && b.bytesPerLine >= KitBytesPerLine(b.width, bitsPerPixel)
        && b.data.size() >= std::size_t(b.bytesPerLine) * std::size_t(b.height);
}

// A zeroed map of `count` labels, on huge pages where the system allows them: the passes
// over objects jump between rows, and ordinary pages would cost a page walk per row.
struct LabelMapDeleter {
    std::size_t bytes = 0;
    bool mapped = false;
    void operator()(std::uint32_t* p) const;
};
using LabelMapPtr = std::unique_ptr<std::uint32_t[], LabelMapDeleter>;
LabelMapPtr AllocateLabelMap(std::size_t count);

// Eight-connected labelling of a one-bit plane (bit 7 of each byte the leftmost pixel, a
// set bit an object pixel) into `labels` (width x height, every pixel written, zero for
// background). Objects
// are numbered 1..count in raster order of their first pixel. With `provisionalOnly` the
// labels are left unresolved (only the count is exact). Returns 0, kMsgNoMemory or
// kMsgCancelled (the progress asked to stop; progress is offered every fifth row).
int LabelPlane(const KitBitmap& plane, std::uint32_t* labels, std::uint32_t* count, bool provisionalOnly = false,
               const AnalysisProgress& progress = {});

// The objects of one overlay plane: labels, one statistics record per object, the values
// handed to the measurement catalogue, object numbers and axes drawn into planes, point
// queries and elimination.
class CObjectMap {
public:
    explicit CObjectMap(CMeasurementContext* context = nullptr);
    virtual ~CObjectMap();
    CObjectMap(const CObjectMap&) = delete;
    CObjectMap& operator=(const CObjectMap&) = delete;

    void SetDocument(IMeasuredImage* document);
    void SetProgress(AnalysisProgress progress) { m_progress = std::move(progress); }

    // Labels the plane and counts or measures its objects: the count, or -1 with the
    // message id in *error.
    int FindObjects(int planeIndex, bool countOnly, int* error);
    // Remembers the plane and makes the label map: zeros, or label 1 on every set pixel.
    int BuildFromOverlay(int planeIndex, bool fill, const KitRect* examined);
    // Label 1 on every set pixel inside `examined` of a plane of the image's size that is not
    // one of the image's own (a traced outline); the plane must outlive the labels.
    int BuildFromPlane(const KitBitmap& plane, const KitRect* examined);
    int MeasureObjects(int count, int firstRow);

    bool HasLabels() const { return m_labels != nullptr; }
    // The labels are gone; their memory is kept for the next labelling of the same size.
    void FreeLabels();
    std::uint32_t GetLabelAt(int x, int y) const;
    bool IsObjectAt(int x, int y) const;
    int GetObjectRowAt(int x, int y) const { return m_firstRow + int(GetLabelAt(x, y)) - 1; }
    int EliminateObject(int n);
    int EliminateObjectAt(int x, int y);

    int ObjectCount() const { return m_objectCount; }
    int FirstRow() const { return m_firstRow; }
    const std::vector<CObjectStatistics>& Records() const { return m_records; }
    CObjectStatistics& Record(int index) { return m_records[std::size_t(index)]; }
    const std::uint32_t* Labels() const { return m_labels.get(); }
    bool NumbersDrawn() const { return m_numbersDrawn; }
    bool AxesDrawn() const { return m_axesDrawn; }
    CMeasurementContext& MeasurementContext() const { return context(); }

    // The axis search of one object (index 0..count-1): boundary, major axis, minor axis
    // and volume. 0 or a message id.
    int FindAxes(int index);
    // The boundary pixels of the object found by the last CollectBoundary.
    const std::vector<CIntPoint>& BoundaryPoints() const;
    void CollectBoundary(int index);

private:
    // What a new label map starts with: zeros, label 1 on the plane's set pixels, or
    // anything, since labelling writes every pixel.
    enum class LabelStart { Zeros, Fill, Labelled };
    CMeasurementContext& context() const;
    int buildFromOverlay(int planeIndex, LabelStart start, const KitRect* examined);
    int buildFrom(const KitBitmap* plane, LabelStart start, const KitRect* examined, bool wholePlane);
    int allocateLabels(LabelStart start);
    void addObjectPixels();
    // The plane whose set pixels are the labelled ones (made from the labels when the
    // source plane cannot be had).
    const KitBitmap* labelledPixels();
    int computeShapes();
    int storeMeasurements(int firstRow);
    int drawObjectNumbers();
    int drawObjectAxes();
    int drawIntoPlane(IntOpt enable, IntOpt planeOption, int textId, bool* drawn,
                      const std::function<int(int n, int plane)>& draw);
    int drawNumber(int n, int plane, bool set);
    void drawAxes(int n, int plane, bool set);
    void releaseRecords();
    void releaseContext();
    CAxisInput axisInput();
    // FindAxes of every object, on several threads when the objects are many.
    int findAllAxes();
    bool reportProgress(int position, int range, int textId, int index) const;

    CMeasurementContext* m_context;
    IMeasuredImage* m_document = nullptr;
    AnalysisProgress m_progress;
    bool m_numbersDrawn = false;
    bool m_axesDrawn = false;
    int m_objectCount = 0;
    LabelMapPtr m_labels;
    LabelMapPtr m_spareLabels;
    std::vector<CObjectStatistics> m_records;
    int m_firstRow = -1;
    int m_sourcePlane = -1;
    const KitBitmap* m_ownPlane = nullptr;
    int m_width = 0, m_height = 0;
    KitRect m_examined;
    bool m_filledFromPlane = false;
    // The labels are the plane's objects in raster order, as labelling gives them.
    bool m_components = false;
    KitBitmap m_labelBits;
    bool m_labelBitsFresh = false;
    CAxisSearch m_search;
};
