#pragma once
// One traced outline measured as one object: the clicked points of the measurement context
// (the closing point included) become a filled polygon, which is ORed into the source plane
// and measured through the object map into one worksheet row.
class CObjectMap;
class CTeskOverlay;

class ObjectMeasurer {
public:
    ObjectMeasurer(int row, CObjectMap* map, CTeskOverlay* source);
    ~ObjectMeasurer();
    ObjectMeasurer(const ObjectMeasurer&) = delete;
    ObjectMeasurer& operator=(const ObjectMeasurer&) = delete;

    // 0 or the message id of a failure, reported.
    int MeasureTracedArea();

private:
    int m_row;
    CObjectMap* m_map;
    CTeskOverlay* m_source;
};
