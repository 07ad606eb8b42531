// GIF through giflib: palette images of 1 to 8 bits; each frame is a page.
#include "KitCodec.h"
#include "KitFile.h"
#include "KitInternal.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>

namespace kitcodec {
namespace {

// Closing also frees the frames and colour maps that giflib holds, so whatever points into them
// dies with the GifPtr.
struct Closer {
    void operator()(GifFileType* g) const
    {
        int error = 0;
        DGifCloseFile(g, &error);
    }
};
using GifPtr = std::unique_ptr<GifFileType, Closer>;

int Open(const std::string& path, GifPtr& gif)
{
    int error = 0;
    gif.reset(DGifOpenFileName(path.c_str(), &error));
    if (!gif)
        return error == D_GIF_ERR_OPEN_FAILED ? kit::ErrFileAccess : kit::ErrFileFormat;
    // Slurping reads every frame into memory, after which any page can be picked by its index. On
    // failure the handle stays in gif, which keeps Error readable here and closes the file later.
    if (DGifSlurp(gif.get()) != GIF_OK)
        return gif->Error == D_GIF_ERR_NOT_ENOUGH_MEM ? kit::ErrMemory : kit::ErrFileRead;
    if (gif->ImageCount < 1)
        return kit::ErrImageEmpty;
    return kit::Ok;
}

// Rounds the map's depth up to one the bitmap can have: 3 bits give 4, 5 bits give 8. Without a
// map the full 8 bits are assumed.
int Depth(const ColorMapObject* map)
{
    const int bits = map ? map->BitsPerPixel : 8;
    return bits <= 1 ? 1 : bits <= 4 ? 4 : 8;
}

// Borrows from the open GifFileType and owns nothing, so the GifPtr has to outlive it. map stays
// null when the file has neither a local nor a global colour map.
struct Frame {
    const SavedImage* image = nullptr;
    const ColorMapObject* map = nullptr;
    int width = 0, height = 0;
};

int Pick(const GifFileType* g, int page, Frame& f)
{
    if (page < 0 || page >= g->ImageCount)
        return kit::ErrBadParameter;
    f.image = &g->SavedImages[page];
    const GifImageDesc& d = f.image->ImageDesc;
    // A frame's own colour map takes precedence over the one shared by the whole file.
    f.map = d.ColorMap ? d.ColorMap : g->SColorMap;
    // The page covers the screen and the frame together, as a frame may reach beyond the screen:
    // with a screen 100 wide, a frame 20 wide at left 90 makes the page 110 wide.
    f.width = std::max<int>(g->SWidth, d.Left + d.Width);
    f.height = std::max<int>(g->SHeight, d.Top + d.Height);
    if (f.width <= 0 || f.height <= 0 || d.Width <= 0 || d.Height <= 0 || !f.image->RasterBits)
        return kit::ErrBadSize;
    return kit::Ok;
}

int OpenFrame(const std::string& path, int page, GifPtr& g, Frame& f)
{
    if (int rc = Open(path, g); rc != kit::Ok)
        return rc;
    return Pick(g.get(), page, f);
}

} // namespace

int GifInfo(const std::string& path, int page, PageInfo& info)
{
    GifPtr g;
    Frame f;
    if (int rc = OpenFrame(path, page, g, f); rc != kit::Ok)
        return rc;
    info = {};
    info.width = f.width;
    info.height = f.height;
    info.bitsPerPixel = Depth(f.map);
    // Sized for the full depth like the loaded bitmap's palette, so a map with fewer colours is
    // padded before the ramp test.
    std::vector<KitRgbQuad> palette(std::size_t(1) << info.bitsPerPixel);
    for (int i = 0; f.map && i < f.map->ColorCount && i < int(palette.size()); ++i)
        palette[i] = {f.map->Colors[i].Blue, f.map->Colors[i].Green, f.map->Colors[i].Red, 0};
    info.gray = kit::detail::paletteIsRamp(palette, info.bitsPerPixel);
    info.format = kit::FormatGif;
    info.pageCount = g->ImageCount;
    return kit::Ok;
}

int GifLoad(const std::string& path, int page, KitBitmap& bitmap, const Progress& progress)
{
    GifPtr g;
    Frame f;
    if (int rc = OpenFrame(path, page, g, f); rc != kit::Ok)
        return rc;
    const int bpp = Depth(f.map);
    // Filled locally and moved out at the end, so an error or a cancel leaves the caller's bitmap
    // as it was.
    KitBitmap b;
    if (int rc = AllocBitmap(b, f.width, f.height, bpp); rc != kit::Ok)
        return rc;
    const int colors = f.map ? f.map->ColorCount : 0;
    if (f.map) {
        b.palette.resize(std::size_t(std::min(colors, 1 << bpp)));
        for (std::size_t i = 0; i < b.palette.size(); ++i) {
            const GifColorType& c = f.map->Colors[i];
            b.palette[i] = {c.Blue, c.Green, c.Red, 0};
        }
    } else {
        SetGrayRamp(b);
    }
    CompletePalette(b);
    const GifImageDesc& d = f.image->ImageDesc;
    // Cuts an index to the depth, 17 at 4 bits becoming 1, so that put cannot spill into a
    // neighbouring pixel.
    const int mask = (1 << bpp) - 1;
    // Replaces one pixel's bits and keeps the others in the byte. At 4 bits the even pixel is the
    // high half: x = 3 with v = 9 keeps the high half of byte 1 and sets the low half to 9.
    auto put = [&](std::uint8_t* r, int x, int v) {
        v &= mask;
        if (bpp == 8)
            r[x] = std::uint8_t(v);
        else if (bpp == 4)
            r[x >> 1] = std::uint8_t((x & 1) ? (r[x >> 1] & 0xF0) | v : (r[x >> 1] & 0x0F) | (v << 4));
        else
            r[x >> 3] = std::uint8_t((r[x >> 3] & ~(0x80 >> (x & 7))) | (v << (7 - (x & 7))));
    };
    // Each page is drawn by itself, not on top of earlier frames; pixels outside the frame's
    // rectangle take this index.
    const int background = g->SBackGroundColor & mask;
    for (int y = 0; y < f.height; ++y) {
        std::uint8_t* r = b.row(y);
        const bool inside = y >= d.Top && y < d.Top + d.Height;
        for (int x = 0; x < f.width; ++x) {
            const bool in = inside && x >= d.Left && x < d.Left + d.Width;
            // RasterBits holds one byte per pixel for the frame's rectangle alone, so page
            // coordinates are shifted by Left and Top first.
            put(r, x, in ? f.image->RasterBits[std::size_t(y - d.Top) * std::size_t(d.Width) + std::size_t(x - d.Left)]
                         : background);
        }
        if (!progress.row(y))
            return kit::ErrUserCancel;
    }
    bitmap = std::move(b);
    return kit::Ok;
}

int GifSave(const std::string& path, const KitBitmap& source)
{
    KitBitmap converted;
    const KitBitmap* b = &source;
    if (source.bitsPerPixel > 8) {
        // Only grey reduces without a palette choice; colour goes through the kernel first.
        if (int rc = ConvertDepth(source, 8, converted); rc != kit::Ok)
            return kit::ErrBadBpp;
        b = &converted;
    }
    if (b->width > 0xFFFF || b->height > 0xFFFF)
        return kit::ErrBadSize; // the screen and image sizes are 16-bit fields
    const int bpp = b->bitsPerPixel;
    // giflib makes colour maps only with a power of two as their size, which this is at each
    // depth.
    const int count = 1 << bpp;
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(count, nullptr), GifFreeMapObject);
    if (!map)
        return kit::ErrMemory;
    for (int i = 0; i < count; ++i) {
        const KitRgbQuad q = i < int(b->palette.size()) ? b->palette[i] : KitRgbQuad{};
        map->Colors[i] = {q.red, q.green, q.blue};
    }
    std::vector<GifPixelType> line(std::size_t(b->width)); // before the handle it would leak
    int error = 0;
    GifFileType* g = EGifOpenFileName(path.c_str(), false, &error);
    if (!g)
        return kit::ErrFileAccess;
    int rc = kit::Ok;
    // The image descriptor gets no map of its own, so the frame uses the screen's. giflib copies
    // the map it is given, and ours is still freed here.
    if (EGifPutScreenDesc(g, b->width, b->height, bpp, 0, map.get()) != GIF_OK
        || EGifPutImageDesc(g, 0, 0, b->width, b->height, false, nullptr) != GIF_OK)
        rc = kit::ErrFileWrite;
    // A failed write ends the loop but not the function, because the handle must still be closed
    // below.
    for (int y = 0; y < b->height && rc == kit::Ok; ++y) {
        const std::uint8_t* r = b->row(y);
        // giflib takes one index per byte, so packed pixels are spread out. At 1 bit, pixel 10 is
        // byte 1 shifted right by 5.
        for (int x = 0; x < b->width; ++x)
            line[x] = bpp == 8 ? r[x] : bpp == 4 ? ((x & 1) ? r[x >> 1] & 15 : r[x >> 1] >> 4) : (r[x >> 3] >> (7 - (x & 7))) & 1;
        if (EGifPutLine(g, line.data(), b->width) != GIF_OK)
            rc = kit::ErrFileWrite;
    }
    // Closing writes the end of the file and can fail on its own; an earlier error keeps
    // precedence.
    if (EGifCloseFile(g, &error) != GIF_OK && rc == kit::Ok)
        rc = kit::ErrFileWrite;
    return rc;
}

} // namespace kitcodec
