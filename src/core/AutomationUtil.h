#pragma once
#include <QPoint>
#include <QPointF>
#include <QVariant>
#include <cstdint>

// Unpacking the arrays that macros pass to automation methods. The variant holds the macro's
// array by reference (a basic::ArrayRef). Each function returns 0 or the message id it
// reported: kMsgArrayNotLong/kMsgArrayNotDouble wrong element type,
// kMsgBadPointArray/kMsgBadValueArray not a one-dimensional array,
// kMsgPointArrayTooSmall/kMsgValueArrayTooSmall too few elements, kMsgAutomationError an
// element that cannot be read (an array not starting at 0), kMsgNoMemory out of memory. A null
// output or a count of 0 returns 0 without looking at the variant. Elements read before a
// failure stay in the output.

// Elements 2i and 2i+1 are x and y of point i; the array must hold Long elements.
int GetPointsFromArray(const QVariant& array, QPoint* out, int n);
// The same with Double elements.
int GetDoublePointsFromArray(const QVariant& array, QPointF* out, int n);
// Elements 0 to n-1 of a Long array; tables are passed row by row.
int GetValuesFromArray(const QVariant& array, int32_t* out, int n);
