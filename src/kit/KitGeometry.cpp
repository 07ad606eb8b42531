// Rotation, resizing, resampling, flipping and reversing at every depth.
#include "KitInternal.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

using namespace kit;
using namespace kit::detail;

namespace {

// A record with the source's depth, palette and grey kind but a new size.
int makeLike(const KitBitmap& like, int width, int height, KitBitmap* out)
{
    const int rc = allocate(*out, width, height, like.bitsPerPixel);
    if (rc != Ok)
        return rc;
    out->gray = like.gray;
    out->significantBits = like.significantBits;
    out->palette = like.palette;
    out->paintLowBit = like.paintLowBit;
    out->paintHighBit = like.paintHighBit;
    out->paintLut = like.paintLut;
    return Ok;
}

// A 16-bit pixel is one word here, whether deep grey or RGB555, so code that blends must ask
// interpolates first. Depths below 8 take the byte type that toMat unpacks them to.
int cvType(int bpp)
{
    switch (bpp) {
    case 16: return CV_16UC1;
    case 24: return CV_8UC3;
    case 32: return CV_8UC4;
    default: return CV_8UC1;
    }
}

// The record as a matrix; packed depths are unpacked to one byte per pixel.
cv::Mat toMat(const KitBitmap& b)
{
    // From 8 bits up the matrix is a view of the record's own rows: it must not outlive them, and
    // writing to it changes the record, which rotateExact relies on for its output. Below 8 bits
    // it is a copy, and writes to it do not reach the record.
    if (b.bitsPerPixel >= 8)
        return cv::Mat(b.height, b.width, cvType(b.bitsPerPixel), const_cast<std::uint8_t*>(b.data.data()),
                       std::size_t(b.bytesPerLine));
    cv::Mat m(b.height, b.width, CV_8UC1);
    for (int y = 0; y < b.height; ++y) {
        const std::uint8_t* row = b.row(y);
        std::uint8_t* d = m.ptr<std::uint8_t>(y);
        for (int x = 0; x < b.width; ++x)
            d[x] = std::uint8_t(readRaw(row, x, b.bitsPerPixel));
    }
    return m;
}

// The matrix row must have out's width and pixel size. Packed depths go back from one byte per
// pixel, and the row is cleared first so that the bits after the last pixel are zero.
void matRowToRecord(const cv::Mat& m, int y, KitBitmap& out, int outY)
{
    std::uint8_t* d = out.row(outY);
    if (out.bitsPerPixel >= 8) {
        std::memcpy(d, m.ptr<std::uint8_t>(y), std::size_t(out.width) * std::size_t(out.bitsPerPixel / 8));
        return;
    }
    std::memset(d, 0, std::size_t(out.bytesPerLine));
    const std::uint8_t* s = m.ptr<std::uint8_t>(y);
    for (int x = 0; x < out.width; ++x)
        writeRaw(d, x, out.bitsPerPixel, s[x]);
}

// Interpolating depths: grey and direct colour. Palette indexes and RGB555 words only
// make sense sampled.
bool interpolates(const KitBitmap& b)
{
    if (b.bitsPerPixel == 16)
        return b.gray;
    if (b.bitsPerPixel == 24 || b.bitsPerPixel == 32)
        return true;
    return b.bitsPerPixel == 8 && paletteIsRamp(b);
}

// Blending samples can set the four low bits that 12-bit grey leaves empty: halfway between 0x1230
// and 0x1240 lies 0x1238, which goes back to 0x1230. The low byte of a sample comes first in the
// row, hence the index 2 * x.
void maskDeepRaw(KitBitmap& b)
{
    if (!isDeepGray(b) || deepBits(b) != 12)
        return;
    for (int y = 0; y < b.height; ++y) {
        std::uint8_t* row = b.row(y);
        for (int x = 0; x < b.width; ++x)
            row[2 * x] &= 0xF0;
    }
}

// Rows of a finished matrix into out, which then replaces b. OpenCV and allocation
// failures inside work() come back as ErrMemory.
template <typename Work>
int throughMat(KitBitmap& b, KitBitmap& out, Work work)
{
    try {
        cv::Mat result;
        const int rc = work(result);
        if (rc != Ok)
            return rc;
        // Rows are copied one by one, as the matrix and the record may pad their rows differently.
        for (int y = 0; y < out.height; ++y)
            matRowToRecord(result, y, out, y);
    } catch (const cv::Exception&) {
        return ErrMemory;
    } catch (const std::bad_alloc&) {
        return ErrMemory;
    }
    maskDeepRaw(out);
    // b changes only here, so a stop or a failure before this line leaves it as it was.
    adopt(b, std::move(out));
    return Ok;
}

// Turns by quarter * 90 degrees clockwise, quarter being 1, 2 or 3, by moving pixels without
// blending them. The sides change places except at 180 degrees.
int rotateExact(KitBitmap& b, int quarter)
{
    const int w = b.width, h = b.height;
    const int nw = quarter == 2 ? w : h, nh = quarter == 2 ? h : w;
    KitBitmap out;
    int rc = makeLike(b, nw, nh, &out);
    if (rc != Ok)
        return rc;
    Progress progress(nh);
    if (b.bitsPerPixel >= 8) {
        const cv::Mat src = toMat(b);
        // dst is a view of out and already has the size and type cv::rotate wants, so the result
        // lands in out's rows. With another size or type OpenCV would allocate a matrix of its own
        // and out would not be filled.
        cv::Mat dst = toMat(out);
        const int code = quarter == 1 ? cv::ROTATE_90_CLOCKWISE : quarter == 2 ? cv::ROTATE_180 : cv::ROTATE_90_COUNTERCLOCKWISE;
        if (progress.step(0) != Ok)
            return ErrUserCancel;
        cv::rotate(src, dst, code);
    } else {
        const int bpp = b.bitsPerPixel;
        for (int y = 0; y < nh; ++y) {
            if (progress.step(y) != Ok)
                return ErrUserCancel;
            std::uint8_t* d = out.row(y);
            for (int x = 0; x < nw; ++x) {
                // The source pixel is looked up for each output pixel. In a clockwise quarter turn
                // of a 3 by 2 image the output is 2 by 3, and its top left pixel comes from sx =
                // 0, sy = 1, the bottom left of the source.
                int sx, sy;
                if (quarter == 1) { sx = y; sy = h - 1 - x; }
                else if (quarter == 2) { sx = w - 1 - x; sy = h - 1 - y; }
                else { sx = w - 1 - y; sy = x; }
                writeRaw(d, x, bpp, readRaw(b.row(sy), sx, bpp));
            }
        }
    }
    adopt(b, std::move(out));
    return Ok;
}

// Separable resampling weights: area averaging when shrinking, linear when growing.
struct Taps {
    // Output position i reads count[i] source positions from start[i] on. The weights of all
    // positions lie in one vector, one run after another.
    std::vector<int> start, count;
    std::vector<float> weight; // count[i] entries from offset[i]
    std::vector<int> offset;
};

// Each run of weights adds up to 1, apart from float rounding, so flat areas keep their value.
// With equal sizes each position gets a single weight of 1.
Taps makeTaps(int from, int to)
{
    Taps t;
    t.start.resize(std::size_t(to));
    t.count.resize(std::size_t(to));
    t.offset.resize(std::size_t(to));
    const double scale = double(from) / to;
    for (int i = 0; i < to; ++i) {
        t.offset[std::size_t(i)] = int(t.weight.size());
        if (to <= from) {
            // Output i covers the source span from a to b, and a source pixel weighs by its share
            // of that span. From 5 to 2 the scale is 2.5: output 0 takes pixels 0, 1 and 2 with
            // 0.4, 0.4 and 0.2. The limit on j1 stops a rounded-up b from reaching past the last
            // pixel.
            const double a = i * scale, b = (i + 1) * scale;
            const int j0 = int(std::floor(a)), j1 = std::min(from, int(std::ceil(b)));
            t.start[std::size_t(i)] = j0;
            t.count[std::size_t(i)] = j1 - j0;
            for (int j = j0; j < j1; ++j)
                t.weight.push_back(float((std::min(b, double(j + 1)) - std::max(a, double(j))) / scale));
        } else {
            // Pixel centres are matched, and the clamp repeats the edge pixel. From 2 to 4 the
            // centres fall at -0.25, 0.25, 0.75 and 1.25: the outer two become pixels 0 and 1
            // alone, the second takes 0.75 of pixel 0 and 0.25 of pixel 1.
            const double c = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(from - 1));
            const int j0 = int(std::floor(c));
            const float f = float(c - j0);
            t.start[std::size_t(i)] = j0;
            // The second tap is left out at the last pixel, where j0 + 1 would lie outside the
            // source.
            if (j0 + 1 < from && f > 0) {
                t.count[std::size_t(i)] = 2;
                t.weight.push_back(1 - f);
                t.weight.push_back(f);
            } else {
                t.count[std::size_t(i)] = 1;
                t.weight.push_back(1);
            }
        }
    }
    return t;
}

// Each output row is built on its own: every source row it needs is resampled across, weighted by
// wy and added to acc. A source row that serves two output rows is resampled twice, and in return
// only one row of floats is held. T must be the sample type of both matrices.
template <typename T>
int resampleChannels(const cv::Mat& src, cv::Mat& dst, int channels, Progress& progress)
{
    const int sw = src.cols, sh = src.rows, dw = dst.cols, dh = dst.rows;
    const Taps tx = makeTaps(sw, dw), ty = makeTaps(sh, dh);
    std::vector<float> acc(std::size_t(dw) * std::size_t(channels)), line(acc.size());
    const float top = float(std::numeric_limits<T>::max());
    for (int y = 0; y < dh; ++y) {
        if (progress.step(y) != Ok)
            return ErrUserCancel;
        std::fill(acc.begin(), acc.end(), 0.f);
        for (int k = 0; k < ty.count[std::size_t(y)]; ++k) {
            const T* s = src.ptr<T>(ty.start[std::size_t(y)] + k);
            const float wy = ty.weight[std::size_t(ty.offset[std::size_t(y)] + k)];
            for (int x = 0; x < dw; ++x) {
                const float* wx = &tx.weight[std::size_t(tx.offset[std::size_t(x)])];
                const int j0 = tx.start[std::size_t(x)];
                for (int c = 0; c < channels; ++c) {
                    float v = 0;
                    for (int j = 0; j < tx.count[std::size_t(x)]; ++j)
                        v += wx[j] * float(s[(j0 + j) * channels + c]);
                    acc[std::size_t(x * channels + c)] += wy * v;
                }
            }
        }
        T* d = dst.ptr<T>(y);
        // Adding a half before the cast cuts off the fraction gives the nearest value. The clamp
        // comes before the cast, because converting a float outside T's range is undefined: 254.7
        // becomes 255.2 and then 255.
        for (std::size_t i = 0; i < acc.size(); ++i)
            d[i] = T(std::clamp(acc[i] + 0.5f, 0.f, top));
    }
    return Ok;
}

// Pixels are only copied, so this works for palette indexes and RGB555 words too, and no new
// colour can appear.
int resizeNearest(KitBitmap& b, int width, int height, bool favorBlack)
{
    KitBitmap out;
    int rc = makeLike(b, width, height, &out);
    if (rc != Ok)
        return rc;
    const int bpp = b.bitsPerPixel;
    std::vector<int> xs(static_cast<std::size_t>(width));
    // Takes the source pixel under the centre of the output pixel: from 5 to 2 columns these are 5
    // / 4 = 1 and 15 / 4 = 3. The result stays below b.width, and 64 bits keep the product from
    // overflowing.
    for (int x = 0; x < width; ++x)
        xs[std::size_t(x)] = int((std::int64_t(2 * x + 1) * b.width) / (std::int64_t(2) * width));
    // Favouring black keeps any black pixel of a shrunk one-bit footprint.
    const bool favor = favorBlack && bpp == 1 && (width < b.width || height < b.height);
    // The index whose palette colour is darker counts as black, since a one-bit palette may be
    // either way round; on a tie it is index 0.
    std::uint32_t black = 0;
    if (favor) {
        const KitRgbQuad& p0 = b.palette[0];
        const KitRgbQuad& p1 = b.palette[1];
        black = luma(p1.red, p1.green, p1.blue) < luma(p0.red, p0.green, p0.blue) ? 1 : 0;
    }
    Progress progress(height);
    // Zero for the packed depths, which sends them to the readRaw and writeRaw branch.
    const int px = bpp / 8;
    for (int y = 0; y < height; ++y) {
        if (progress.step(y) != Ok)
            return ErrUserCancel;
        const int sy = int((std::int64_t(2 * y + 1) * b.height) / (std::int64_t(2) * height));
        const std::uint8_t* s = b.row(sy);
        std::uint8_t* d = out.row(y);
        if (favor) {
            // The footprint of an output row: from 5 to 2 rows these are rows 0 to 1 and 2 to 4,
            // with no gap or overlap. At least one row is taken, for the case that only the width
            // shrinks and the height grows.
            const int y0 = int(std::int64_t(y) * b.height / height);
            const int y1 = std::max(y0 + 1, int(std::int64_t(y + 1) * b.height / height));
            for (int x = 0; x < width; ++x) {
                const int x0 = int(std::int64_t(x) * b.width / width);
                const int x1 = std::max(x0 + 1, int(std::int64_t(x + 1) * b.width / width));
                // The sampled pixel is the answer if the footprint has no black. The break leaves
                // only the inner loop; the test of v ends the outer one.
                std::uint32_t v = readRaw(s, xs[std::size_t(x)], 1);
                for (int yy = y0; yy < y1 && v != black; ++yy)
                    for (int xx = x0; xx < x1; ++xx)
                        if (readRaw(b.row(yy), xx, 1) == black) {
                            v = black;
                            break;
                        }
                writeRaw(d, x, 1, v);
            }
        } else if (px > 0) {
            for (int x = 0; x < width; ++x)
                std::memcpy(d + std::size_t(x) * std::size_t(px), s + std::size_t(xs[std::size_t(x)]) * std::size_t(px), std::size_t(px));
        } else {
            for (int x = 0; x < width; ++x)
                writeRaw(d, x, bpp, readRaw(s, xs[std::size_t(x)], bpp));
        }
    }
    adopt(b, std::move(out));
    return Ok;
}

// A valid bitmap and a new size it can take.
int checkResize(const KitBitmap* b, int width, int height)
{
    // The check of the record comes first, because the next line reads its depth.
    const int rc = validate(b);
    return rc != Ok ? rc : KitCheckSize(width, height, b->bitsPerPixel);
}

} // namespace

// Swaps whole rows from the outside in, padding included, so the depth does not matter. The middle
// row of an odd height stays, and a height of 1 leaves nothing to do.
int KitFlipBitmap(KitBitmap* b)
{
    const int rc = validate(b);
    if (rc != Ok)
        return rc;
    std::vector<std::uint8_t> tmp(static_cast<std::size_t>(b->bytesPerLine));
    Progress progress(b->height / 2);
    for (int y = 0; y < b->height / 2; ++y) {
        if (progress.step(y) != Ok)
            return ErrUserCancel;
        std::uint8_t* a = b->row(y);
        std::uint8_t* c = b->row(b->height - 1 - y);
        std::memcpy(tmp.data(), a, tmp.size());
        std::memcpy(a, c, tmp.size());
        std::memcpy(c, tmp.data(), tmp.size());
    }
    return Ok;
}

int KitReverseBitmap(KitBitmap* b)
{
    const int rc = validate(b);
    if (rc != Ok)
        return rc;
    const int bpp = b->bitsPerPixel, w = b->width;
    std::vector<std::uint8_t> tmp(static_cast<std::size_t>(b->bytesPerLine));
    Progress progress(b->height);
    for (int y = 0; y < b->height; ++y) {
        if (progress.step(y) != Ok)
            return ErrUserCancel;
        std::uint8_t* row = b->row(y);
        // Whole-byte pixels are swapped in place from both ends, and the middle one of an odd
        // width stays.
        if (bpp >= 8) {
            const int px = bpp / 8;
            for (int x = 0; x < w / 2; ++x)
                std::swap_ranges(row + x * px, row + x * px + px, row + (w - 1 - x) * px);
        } else {
            // Packed pixels are read from a copy, as writing the left half in place would destroy
            // pixels that the right half still needs.
            std::memcpy(tmp.data(), row, tmp.size());
            for (int x = 0; x < w; ++x)
                writeRaw(row, x, bpp, readRaw(tmp.data(), w - 1 - x, bpp));
        }
    }
    return Ok;
}

// The angle is in hundredths of a degree. Without RotateResize the size comes back unchanged; with
// it, it is the box around the turned image, rounded and at least 1 by 1: 100 by 50 at 4500 gives
// 150 * 0.7071 = 106 both ways.
int KitRotatedSize(int width, int height, int angle, int flags, int* newWidth, int* newHeight)
{
    if (!newWidth || !newHeight || width < 1 || height < 1)
        return ErrBadParameter;
    *newWidth = width;
    *newHeight = height;
    if (!(flags & RotateResize))
        return Ok;
    const double rad = (angle % 36000) / 100.0 * std::numbers::pi / 180.0;
    const double cs = std::cos(rad), sn = std::sin(rad);
    *newWidth = std::max(1, int(std::floor(std::fabs(width * cs) + std::fabs(height * sn) + 0.5)));
    *newHeight = std::max(1, int(std::floor(std::fabs(width * sn) + std::fabs(height * cs) + 0.5)));
    return Ok;
}

int KitRotateBitmap(KitBitmap* b, int angle, int flags, KitColorRef fill)
{
    int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (flags & ~RotateResize)
        return ErrBadParameter;
    // The remainder keeps the sign of the angle, so -9000 is brought to 27000, and full turns end
    // as 0 and change nothing.
    int a = angle % 36000;
    if (a < 0)
        a += 36000;
    if (a == 0)
        return Ok;
    const bool grow = (flags & RotateResize) != 0;
    // A quarter turn of an image that is not square needs the sides swapped, so without
    // RotateResize it takes the general path, which keeps the size and cuts off what falls
    // outside.
    if (a % 9000 == 0 && (grow || a == 18000 || b->width == b->height))
        return rotateExact(*b, a / 9000);

    const double rad = a / 100.0 * std::numbers::pi / 180.0;
    const double cs = std::cos(rad), sn = std::sin(rad);
    const int w = b->width, h = b->height;
    int nw = w, nh = h;
    // Gives back w and h when the flag is not set.
    KitRotatedSize(w, h, a, flags, &nw, &nh);
    KitBitmap out;
    rc = makeLike(*b, nw, nh, &out);
    if (rc != Ok)
        return rc;
    // Destination to source, clockwise on screen (rows grow downwards).
    const double cxs = (w - 1) / 2.0, cys = (h - 1) / 2.0, cxd = (nw - 1) / 2.0, cyd = (nh - 1) / 2.0;
    const double m00 = cs, m01 = sn, m10 = -sn, m11 = cs;
    // The offsets make the centre of the output land on the centre of the source. Centres are
    // measured between pixel positions, so a width of 4, with positions 0 to 3, has its centre at
    // 1.5.
    const double t0 = cxs - m00 * cxd - m01 * cyd, t1 = cys - m10 * cxd - m11 * cyd;

    const std::uint32_t raw = colorToRaw(*b, fill);
    cv::Scalar border;
    // Direct colour takes the fill as B, G, R with a zero fourth byte; the other depths have one
    // channel, which holds the raw pixel value.
    if (b->bitsPerPixel == 24 || b->bitsPerPixel == 32)
        border = cv::Scalar(KitBlue(fill), KitGreen(fill), KitRed(fill), 0);
    else
        border = cv::Scalar(double(raw));
    const int interpolation = interpolates(*b) ? cv::INTER_LINEAR : cv::INTER_NEAREST;
    return throughMat(*b, out, [&](cv::Mat& result) {
        // Unpacking is done inside throughMat, so that a failed allocation here comes back as
        // ErrMemory.
        const cv::Mat src = toMat(*b);
        constexpr int strip = 64;
        Progress progress(nh);
        result.create(nh, nw, src.type());
        for (int y0 = 0; y0 < nh; y0 += strip) {
            if (progress.step(y0) != Ok)
                return ErrUserCancel;
            const int rows = std::min(strip, nh - y0);
            cv::Mat dst = result.rowRange(y0, y0 + rows);
            // Row 0 of the strip is row y0 of the whole image, so the offsets move on by y0 rows.
            // Without that each strip would repeat the top of the picture.
            const cv::Matx23d m(m00, m01, t0 + m01 * y0, m10, m11, t1 + m11 * y0);
            // The matrix already leads from output to source; without WARP_INVERSE_MAP OpenCV
            // would invert it first.
            cv::warpAffine(src, dst, m, dst.size(), interpolation | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, border);
        }
        return Ok;
    });
}

int KitResizeBitmap(KitBitmap* b, int width, int height, int favorBlack)
{
    const int rc = checkResize(b, width, height);
    if (rc != Ok)
        return rc;
    return resizeNearest(*b, width, height, favorBlack != 0);
}

// Chooses the way by depth: RGB555 goes through 24 bits, grey and direct colour are blended,
// one-bit images are blended and cut back to two values, and other palettes are sampled.
int KitResampleBitmap(KitBitmap* b, int width, int height)
{
    int rc = checkResize(b, width, height);
    if (rc != Ok)
        return rc;
    const int bpp = b->bitsPerPixel;
    if (bpp == 16 && !b->gray) {
        // RGB555 words blend channel by channel, so through 24 bits and back.
        KitBitmap wide;
        rc = KitConvertColorRes(b, &wide, 24, ResColor);
        if (rc == Ok)
            rc = KitResampleBitmap(&wide, width, height);
        // The call above recurses once at most, as wide has 24 bits. b is written only when the
        // conversion and the resampling have both succeeded.
        return rc == Ok ? KitConvertColorRes(&wide, b, 16, ResColor) : rc;
    }
    const bool oneBit = bpp == 1;
    const bool fourGray = bpp == 4 && paletteIsRamp(*b);
    // The average of two palette indexes is in general an unrelated colour, so these images are
    // sampled. In a 4-bit ramp neighbouring indexes are neighbouring greys, and the indexes can be
    // blended.
    if (!oneBit && !fourGray && !interpolates(*b))
        return resizeNearest(*b, width, height, false);
    KitBitmap out;
    rc = makeLike(*b, width, height, &out);
    if (rc != Ok)
        return rc;
    return throughMat(*b, out, [&](cv::Mat& result) {
        cv::Mat src = toMat(*b);
        // Spreads the values 0 and 1 to 0 and 255, so that the byte result can hold the share of
        // ones in a footprint.
        if (oneBit)
            src = src * 255;
        result.create(height, width, src.type());
        Progress progress(height);
        const int channels = src.channels();
        const int r = src.depth() == CV_16U ? resampleChannels<std::uint16_t>(src, result, channels, progress)
                                            : resampleChannels<std::uint8_t>(src, result, channels, progress);
        // An even mix of zeros and ones gives 127.5, is rounded to 128 and so becomes 1. The
        // values are 0 and 1 again, as writeRaw needs them for a one-bit row.
        if (r == Ok && oneBit)
            cv::threshold(result, result, 127, 1, cv::THRESH_BINARY);
        return r;
    });
}
