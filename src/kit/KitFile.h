#pragma once
// The kit's file calls: information, load and save of image files. The format of a file
// is found from its content; its name's extension plays no part.
#include "Kit.h"
#include "KitBitmap.h"
#include "KitFileFormats.h"
#include "KitStatus.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace kit {
// Colour-order values of the file information: the kernel's.
constexpr int ColorOrderBgr = OrderBgr;
constexpr int ColorOrderGray = OrderGray;
} // namespace kit

struct KitFileInfo {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;     // the depth a load at the file's own depth gives
    int significantBits = 0;  // deep grey: 10, 12 or 16
    int format = 0;           // kit::Format...
    int page = 1;             // the page described, from 1
    int pageCount = 0;
    int colorOrder = kit::ColorOrderBgr; // kit::ColorOrderGray for grey files
    std::int64_t fileSize = 0;
};

// Global file options. `page` (from 1) picks the page that KitGetFileInfo describes; on
// save, 2 appends a page to a TIFF file and any other value replaces the file. `flags`
// and `word` are kept for the save dialog; no codec here reads them.
struct KitFileOptions {
    int page = 1;
    std::uint32_t flags = 0;
    std::int32_t word = 0;
};

// Called once per row of a load with the row just stored; 1 goes on, anything else stops
// the load with kit::ErrUserCancel.
using KitFileCallback = std::function<int(const KitFileInfo& info, int row)>;

int KitGetFileInfo(const QString& path, KitFileInfo& info);
void KitGetFileOptions(KitFileOptions& options);
void KitSetFileOptions(const KitFileOptions& options);
// The zero-based page of the next load; a load uses it once and then reads page 0 again.
int KitSetLoadSetting(int page);

// Loads the selected page into `bitmap`, replacing what it held. `bitsPerPixel` 0 keeps
// the file's depth; 1 makes a plane (non-black pixels set), 24 and 32 give colour; a
// depth equal to or above a palette image's own widens it. `colorOrder` and `flags` are
// accepted for the callers' sake: rows are always B, G, R and top-down.
int KitLoadFile(const QString& path, KitBitmap& bitmap, int bitsPerPixel, int colorOrder, int flags,
                const KitFileCallback& callback = {});
int KitLoadBitmapFile(const QString& path, KitBitmap& bitmap, int bitsPerPixel, int colorOrder);

// Writes `bitmap` as `format` at `bitsPerPixel` (0 = the bitmap's own). `quality` is the
// JPEG quality factor: 2 (best) to 255 (smallest), 0 or -1 for the default.
int KitSaveFile(const QString& path, const KitBitmap& bitmap, int format, int bitsPerPixel, int quality);

// Normalises a freshly loaded bitmap; rows are already top-down in B, G, R order.
int KitAdjustLoadedBitmap(void* window, KitBitmap& bitmap, int flags);
