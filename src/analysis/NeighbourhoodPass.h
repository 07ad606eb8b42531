#pragma once
// The passes of the table filters over whole one-bit records, 64 pixels at a time. A
// treated pixel takes its table's decision from the number of neighbours like it and the
// transitions round its ring (CNeighbourhoodTables::LimitA, LimitB), which is what the
// table entry of its neighbourhood code says.
#include "NeighbourhoodTables.h"

#include "kit/KitBitmap.h"

#include <functional>

// Asked every few rows with the row reached; false stops the pass.
using PassProgress = std::function<bool(int row)>;

// src into dst (one bit, same size): rows 1..H-2, columns 1..W-2 by table `table`; rows 0
// and H-1 and columns 0 and W-1 copied. 0, or kMsgCancelled once progress said stop (dst
// then partly written).
int RunOrdinaryPass(const CNeighbourhoodTables& tables, int table, const KitBitmap& src, KitBitmap& dst,
                    const PassProgress& progress = {});

// The in-place pass of kinds 1 and 6, table 0: pixels x = 2..W-2 of rows 2.. in four
// interleaved sub-fields (x mod 4 by row parity), no two pixels of one touching; each
// sub-field sees the changes of those before it, the first two reach two rows past the last
// (read as clear), and rows 2..H-2 are kept. Rows 0, 1 and H-1 and columns 0, 1 and W-1 are
// copied. 0, or kMsgImageTooSmall (not reported) when W or H is under 7.
int RunSubFieldPass(const CNeighbourhoodTables& tables, const KitBitmap& src, KitBitmap& dst);
