#include "AutomationUtil.h"

#include "ErrorReport.h"
#include "MessageIds.h"

#include "basic/BasicValue.h"

#include <new>

namespace {

enum class Shape { LongPoints, DoublePoints, LongValues };

// The checks in their order; 0 when the array may be read.
int CheckArray(const QVariant& v, Shape shape, int n, basic::ArrayRef* out)
{
    const bool values = shape == Shape::LongValues;
    // Anything but an array passed by reference is refused without reading from it.
    if (v.metaType() != QMetaType::fromType<basic::ArrayRef>())
        return values ? kMsgBadValueArray : kMsgBadPointArray;
    const basic::ArrayRef a = v.value<basic::ArrayRef>();
    if (a.isNull())
        return values ? kMsgBadValueArray : kMsgBadPointArray;
    // The element type itself, not only its size: a Single array is no Long array.
    const basic::Type want = shape == Shape::DoublePoints ? basic::Type::Double : basic::Type::Long;
    if (a.elementType() != want)
        return shape == Shape::DoublePoints ? kMsgArrayNotDouble : kMsgArrayNotLong;
    if (a.dims() != 1)
        return values ? kMsgBadValueArray : kMsgBadPointArray;
    const int64_t needed = values ? int64_t(n) : 2 * int64_t(n);
    if (int64_t(a.upperBound()) + 1 < needed)
        return values ? kMsgValueArrayTooSmall : kMsgPointArrayTooSmall;
    *out = a;
    return 0;
}

template <typename Store>
int ReadArray(const QVariant& v, Shape shape, int n, Store store)
{
    try {
        basic::ArrayRef a;
        if (const int id = CheckArray(v, shape, n, &a))
            return ReportError(id, kIconExclamation);
        const int64_t count = shape == Shape::LongValues ? int64_t(n) : 2 * int64_t(n);
        for (int64_t k = 0; k < count; ++k) {
            basic::Value e;
            if (!a.element(k, &e))
                return ReportError(kMsgAutomationError, kIconExclamation);
            store(k, e);
        }
    } catch (const std::bad_alloc&) {
        return ReportError(kMsgNoMemory, kIconExclamation);
    } catch (const basic::BasicError&) {
        return ReportError(kMsgAutomationError, kIconExclamation);
    }
    return 0;
}

// Element k of a point list: x of point k/2 when k is even, else its y.
template <typename Point, typename Coord>
void SetCoordinate(Point* out, int64_t k, Coord v)
{
    if (k % 2 == 0)
        out[k / 2].setX(v);
    else
        out[k / 2].setY(v);
}

} // namespace

int GetPointsFromArray(const QVariant& array, QPoint* out, int n)
{
    if (!out || n <= 0)
        return 0;
    return ReadArray(array, Shape::LongPoints, n,
                     [out](int64_t k, const basic::Value& e) { SetCoordinate(out, k, e.toInt32()); });
}

int GetDoublePointsFromArray(const QVariant& array, QPointF* out, int n)
{
    if (!out || n <= 0)
        return 0;
    return ReadArray(array, Shape::DoublePoints, n,
                     [out](int64_t k, const basic::Value& e) { SetCoordinate(out, k, e.toDouble()); });
}

int GetValuesFromArray(const QVariant& array, int32_t* out, int n)
{
    if (!out || n <= 0)
        return 0;
    return ReadArray(array, Shape::LongValues, n, [out](int64_t k, const basic::Value& e) { out[k] = e.toInt32(); });
}
