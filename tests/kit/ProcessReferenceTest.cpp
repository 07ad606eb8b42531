// Every filter against a computation of its documented formula written here, on 8-bit grey,
// paletted colour, 12- and 16-bit grey and 24-bit images, edges included. The images are
// tall enough to cross strips, so a seam between strips shows as a difference.
#include "ProcessReference.h"

#include "kit/KitProcess.h"

#include <gtest/gtest.h>

#include <functional>

using namespace reftest;

namespace {

using Kernel = std::vector<long long>;

// Correlates the image with a dim x dim kernel stored row by row; the kernel is not mirrored, so
// cell (i, j) weighs the sample at x + i - anchor, y + j - anchor. The division comes last and
// rounds once. Adding offset * divisor to the sum keeps the offset inside that rounding, which
// matters for halves: sum 2, divisor 4, offset 1 gives 6 / 4 = 1.5 and rounds to 2, while rounding
// 0.5 first would give 0 + 1 = 1.
Img Linear(const Img& in, const Kernel& k, int dim, int anchor, long long divisor, long long offset = 0)
{
    Img out = in;
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            for (int c = 0; c < in.ch; ++c) {
                // Must be wider than int: the 9 x 9 kernel of huge coefficients has positive
                // weights adding up to 13979200, and times 255 that is about 3.56 billion, past
                // the 32-bit limit even at 8 bits.
                long long s = 0;
                for (int j = 0; j < dim; ++j)
                    for (int i = 0; i < dim; ++i)
                        s += k[std::size_t(j * dim + i)] * in.get(x + i - anchor, y + j - anchor, c);
                out.at(x, y, c) = Clamp(RoundHalfEven(s + offset * divisor, divisor), in.max);
            }
    return out;
}

// Window offsets -size/2 .. size - 1 - size/2.
template <typename F>
Img Windowed(const Img& in, int size, F f)
{
    // Copying the input gives the result its size, channels and range. The loops read from in and
    // write to out, so a filtered sample never feeds a later window.
    Img out = in;
    std::vector<int> window;
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            for (int c = 0; c < in.ch; ++c) {
                // The window is refilled for each sample, so f may reorder it freely, as Median
                // does. Reads near the edges use coordinates outside the image and leave the
                // border rule to Img::get, so the window holds size * size samples everywhere.
                window.clear();
                for (int j = 0; j < size; ++j)
                    for (int i = 0; i < size; ++i)
                        window.push_back(in.get(x - size / 2 + i, y - size / 2 + j, c));
                out.at(x, y, c) = f(window);
            }
    return out;
}

Img Median(const Img& in, int size)
{
    // An even size has an even number of samples, and index w.size() / 2 then picks the upper of
    // the two middle values rather than their mean: a 2 x 2 window of 1, 2, 3, 4 gives 3. A 3 x 3
    // window takes index 4 of 9, the true middle.
    return Windowed(in, size, [](std::vector<int>& w) {
        std::nth_element(w.begin(), w.begin() + std::ptrdiff_t(w.size() / 2), w.end());
        return w[w.size() / 2];
    });
}

Img Mean(const Img& in, int size)
{
    // The divisor is the full window size even at the edges, because samples beyond them are
    // counted too. Halves go to the even neighbour: a 2 x 2 sum of 10 is 2.5 and gives 2.
    return Windowed(in, size, [&](std::vector<int>& w) {
        long long s = 0;
        for (int v : w)
            s += v;
        return Clamp(RoundHalfEven(s, (long long)w.size()), in.max);
    });
}

Img Mosaic(const Img& in, int tile)
{
    // Tiles are laid from the top left corner, so those in the last column and row may be cut
    // short by the image.
    Img out = in;
    for (int y0 = 0; y0 < in.h; y0 += tile)
        for (int x0 = 0; x0 < in.w; x0 += tile)
            for (int c = 0; c < in.ch; ++c) {
                // n counts the pixels really inside the tile. On a row 29 wide with tiles of 7,
                // the last tile begins at x = 28 and is one pixel wide, so dividing by tile * tile
                // would darken it. The loops start inside the image, which keeps n at least 1.
                long long s = 0, n = 0;
                for (int y = y0; y < std::min(in.h, y0 + tile); ++y)
                    for (int x = x0; x < std::min(in.w, x0 + tile); ++x) {
                        s += in.get(x, y, c);
                        ++n;
                    }
                // The whole tile is summed before its first pixel is written. No clamp is needed,
                // since a rounded mean cannot leave the range of the values it came from.
                for (int y = y0; y < std::min(in.h, y0 + tile); ++y)
                    for (int x = x0; x < std::min(in.w, x0 + tile); ++x)
                        out.at(x, y, c) = int(RoundHalfEven(s, n));
            }
    return out;
}

// Reduces a pixel to a level from 0 to 255, whatever its depth, because Oilify uses the result as
// an index into 256 counters.
int Brightness(const Img& in, int x, int y)
{
    // The weights 30, 59 and 11 add up to 100, so full white stays at 255, and the 50 rounds to
    // the nearest level.
    if (in.ch == 3)
        return (in.get(x, y, 2) * 30 + in.get(x, y, 1) * 59 + in.get(x, y, 0) * 11 + 50) / 100;
    // Deep grey keeps its top eight bits: 4095 >> 4 and 65535 >> 8 are both 255.
    return in.max == 4095 ? in.get(x, y, 0) >> 4 : in.max == 65535 ? in.get(x, y, 0) >> 8 : in.get(x, y, 0);
}

// For each pixel, finds the most frequent brightness level in the window and averages, channel by
// channel, the samples of the pixels that have this level.
Img Oilify(const Img& in, int size)
{
    Img out = in, level = in;
    // Turns the copy into a single-channel plane with the width and height of the input. The
    // channel count and the storage have to change together, before at() writes to it.
    level.ch = 1;
    level.v.assign(std::size_t(in.w * in.h), 0);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            level.at(x, y, 0) = Brightness(in, x, y);
    // Needs the finished brightness plane, since a window also looks at pixels to the right and
    // below.
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x) {
            int count[256] = {};
            for (int j = 0; j < size; ++j)
                for (int i = 0; i < size; ++i)
                    ++count[level.get(x - size / 2 + i, y - size / 2 + j, 0)];
            // Strictly greater means that the darkest level wins a tie: levels 10, 10, 20, 20
            // choose 10. Starting from level 0 is harmless when it does not occur, because a level
            // with a nonzero count replaces it.
            int best = 0;
            for (int l = 1; l < 256; ++l)
                if (count[l] > count[best])
                    best = l;
            for (int c = 0; c < in.ch; ++c) {
                // Adds up exactly the samples that were counted under best, so count[best] is the
                // matching divisor. It is at least 1, as the window is not empty.
                long long s = 0;
                for (int j = 0; j < size; ++j)
                    for (int i = 0; i < size; ++i)
                        if (level.get(x - size / 2 + i, y - size / 2 + j, 0) == best)
                            s += in.get(x - size / 2 + i, y - size / 2 + j, c);
                out.at(x, y, c) = int(RoundHalfEven(s, count[best]));
            }
        }
    return out;
}

Img Posterize(const Img& in, int levels)
{
    Img out = in;
    // There cannot be more levels than the depth has values, so 100 levels stay 100 at 8 bits but
    // a request for 1000 would become 256. The wide type also keeps the products below from
    // overflowing at 16 bits.
    const long long n = std::min(levels, in.max + 1);
    for (int& v : out.v) {
        // q is the band of the value, 0 to n - 1, and the next line spreads the bands evenly from
        // 0 to in.max, rounding to nearest. With 5 levels at 8 bits, 100 falls in band 500 / 256 =
        // 1 and becomes (2 * 255 + 4) / 8 = 64. One level has no spread to divide by and is set to
        // 0.
        const long long q = (long long)v * n / (in.max + 1);
        v = n == 1 ? 0 : int((2 * q * in.max + (n - 1)) / (2 * (n - 1)));
    }
    return out;
}

Img Sharpen(const Img& in, int amount)
{
    Img out = in;
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            for (int c = 0; c < in.ch; ++c) {
                // The sum includes the centre sample. With a centre of 100 among eight neighbours
                // of 91 it is 828, so amount 1000 gives (900000 + 1000 * 72) / 9000 = 108: the
                // pixel moves away from the mean of 92 by the distance it already had. Amount
                // -1000 cancels the centre and leaves the plain 3 x 3 mean.
                long long sum = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i)
                        sum += in.get(x + i, y + j, c);
                const long long v = in.get(x, y, c);
                // v + amount / 1000 (v - sum / 9), over 9000.
                out.at(x, y, c) = Clamp(RoundHalfEven(9000 * v + amount * (9 * v - sum), 9000), in.max);
            }
    return out;
}

Img Emboss(const Img& in, int direction, int depth)
{
    // Direction 0 is the neighbour in the row above, and the following ones go clockwise in steps
    // of 45 degrees: 2 is to the right, 4 below, 6 to the left.
    const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    Img out = in;
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            for (int c = 0; c < in.ch; ++c) {
                const long long d = (long long)(in.get(x, y, c) - in.get(x + dx[direction], y + dy[direction], c)) * depth;
                // Depth is a percentage, and halves round away from zero on both sides. Negating
                // first is what makes this symmetric: a difference of -5 at depth 150 is -750 and
                // gives -8, whereas (-750 + 50) / 100 would give -7. The result is added to
                // mid-range, so -8 becomes 120 at 8 bits.
                const long long scaled = d >= 0 ? (d + 50) / 100 : -((-d + 50) / 100);
                out.at(x, y, c) = Clamp((in.max + 1) / 2 + scaled, in.max);
            }
    return out;
}

// The predefined masks as the kit documents them.
Kernel Predefined(int n, long long* divisor)
{
    // Cells run row by row from the top left, the order Linear expects, and the position in the
    // list is the filter number. The 33 entries bound n to 0 through 32.
    static const Kernel masks[33] = {
        {1, 1, 1, 1, 1, 1, 1, 1, 1},       {1, 2, 1, 2, 4, 2, 1, 2, 1},     {1, 1, 1, 1, 2, 1, 1, 1, 1},
        {0, -1, 0, -1, 5, -1, 0, -1, 0},   {-1, -1, -1, -1, 9, -1, -1, -1, -1}, {1, -2, 1, -2, 5, -2, 1, -2, 1},
        {-1, -1, -1, -1, 16, -1, -1, -1, -1}, {0, 0, 0, 0, 1, 0, 0, 0, 0},
        // compass gradients N, NE, E, SE, S, SW, W, NW
        {1, 1, 1, 1, -2, 1, -1, -1, -1},   {1, 1, 1, -1, -2, 1, -1, -1, 1},  {-1, 1, 1, -1, -2, 1, -1, 1, 1},
        {-1, -1, 1, -1, -2, 1, 1, 1, 1},   {-1, -1, -1, 1, -2, 1, 1, 1, 1},  {1, -1, -1, 1, -2, -1, 1, 1, 1},
        {1, 1, -1, 1, -2, -1, 1, 1, -1},   {1, 1, 1, 1, -2, -1, 1, -1, -1},
        // Laplace 1, 2, 3, diagonal, horizontal, vertical
        {0, -1, 0, -1, 4, -1, 0, -1, 0},   {-1, -1, -1, -1, 8, -1, -1, -1, -1}, {1, -2, 1, -2, 4, -2, 1, -2, 1},
        {-1, 0, -1, 0, 4, 0, -1, 0, -1},   {0, -1, 0, 0, 2, 0, 0, -1, 0},    {0, 0, 0, -1, 2, -1, 0, 0, 0},
        // Sobel H, V, Prewitt H, V
        {-1, -2, -1, 0, 0, 0, 1, 2, 1},    {-1, 0, 1, -2, 0, 2, -1, 0, 1},   {-1, -1, -1, 0, 0, 0, 1, 1, 1},
        {-1, 0, 1, -1, 0, 1, -1, 0, 1},
        // shift and difference diagonal, horizontal, vertical
        {-1, 0, 0, 0, 1, 0, 0, 0, 0},      {0, 0, 0, -1, 1, 0, 0, 0, 0},     {0, -1, 0, 0, 1, 0, 0, 0, 0},
        // line segments horizontal, vertical, left to right, right to left
        {-1, -1, -1, 2, 2, 2, -1, -1, -1}, {-1, 2, -1, -1, 2, -1, -1, 2, -1}, {2, -1, -1, -1, 2, -1, -1, -1, 2},
        {-1, -1, 2, -1, 2, -1, 2, -1, -1},
    };
    *divisor = n == 0 ? 9 : n == 1 ? 16 : n == 2 ? 10 : n == 6 ? 8 : 1;
    // For filters 0 to 7 the divisor equals the sum of the mask, for example 16 - 8 = 8 for number
    // 6, so a flat area keeps its value. The masks from 8 on add up to zero and turn a flat area
    // into 0.
    return masks[n];
}

// Pairs a call to the kit, which changes the bitmap in place, with the reference that computes the
// expected image from the pixels as they were before.
struct Op {
    std::string name;
    std::function<int(KitBitmap*)> run;
    std::function<Img(const Img&)> want;
    // Wide windows on a smaller image: they reach past every edge, and the
    // reference stays quick.
    bool small = false;
};

// Runs the operations on a fresh bitmap per kind and operation. A failed ASSERT returns from this
// function but not from its caller, which is why the tests make it their last step.
void CheckAll(const std::vector<Op>& ops)
{
    for (Kind kind : AllKinds)
        for (const Op& op : ops) {
            SCOPED_TRACE(op.name + " on " + Name(kind));
            KitBitmap b = op.small ? Make(kind, 13, 40) : Make(kind);
            // Has to be read before run, which overwrites the pixels.
            const Img before = Read(b, kind);
            ASSERT_EQ(op.run(&b), kit::Ok);
            Img want = op.want(before);
            // The reference computes free colours, but a paletted result can show only what its
            // palette holds, so the expected colours are brought onto the palette that the bitmap
            // has after the call.
            if (kind == Kind::Palette8)
                want = Requantise(want, b.palette);
            const Img got = Read(b, kind);
            ASSERT_EQ(got, want) << FirstDifference(got, want);
        }
}

TEST(ProcessReference, PredefinedSpatialFilters)
{
    std::vector<Op> ops;
    // The lambdas capture n by value because they run later, in CheckAll, when this loop is over.
    for (int n = 0; n < kit::SpatialFilterCount; ++n)
        ops.push_back({"filter " + std::to_string(n), [n](KitBitmap* b) { return KitSpatialFilter(b, n); },
                       [n](const Img& in) {
                           long long d = 1;
                           const Kernel k = Predefined(n, &d);
                           return Linear(in, k, 3, 1, d);
                       }});
    CheckAll(ops);
}

TEST(ProcessReference, UserKernelsOnEveryRoad)
{
    struct Case {
        std::string name;
        int dim, divisor, offset;
        std::vector<std::int32_t> c;
    };
    // The anchor is (dim - 1) / 2, so the 2 x 2 kernel starts at the pixel itself and the 4 x 4
    // one covers offsets -1 to 2. In the shift case the 1 stands in the middle row, third column,
    // so it fetches the sample at x + 1.
    std::vector<Case> cases = {
        {"2 x 2 over the pixel and right and down", 2, 4, 10, {1, 2, 3, -1}},
        {"3 x 3 shift by one to the right", 3, 1, 0, {0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"3 x 3 divisor 3 with a negative offset", 3, 3, -7, {1, 2, 1, 0, 1, 0, -1, 1, 2}},
        {"4 x 4 negative divisor", 4, -6, 20, std::vector<std::int32_t>(16, 1)},
    };
    // 8 x 8 and 9 x 9: an odd divisor (float sums), big coefficients (no float holds
    // their sums), and a power of two (OpenCV's own rounding).
    std::vector<std::int32_t> nine(81), big(81), eight(64);
    for (int i = 0; i < 81; ++i) {
        // Gives coefficients from -4 to 6 in a scattered order, so a kernel that is mirrored or
        // transposed shows up.
        nine[std::size_t(i)] = (i * 7) % 11 - 4;
        // The signs alternate and the magnitudes grow from 300000 to 398960, so large partial sums
        // of both signs have to cancel correctly.
        big[std::size_t(i)] = (i % 2 ? 1 : -1) * (300000 + i * 1237);
    }
    for (int i = 0; i < 64; ++i)
        eight[std::size_t(i)] = (i * 5) % 9 - 3;
    cases.push_back({"9 x 9 divisor 7", 9, 7, 3, nine});
    cases.push_back({"9 x 9 huge coefficients", 9, 999, 0, big});
    cases.push_back({"8 x 8 divisor 8", 8, 8, -2, eight});
    cases.push_back({"5 x 5 huge coefficients", 5, 1000, 1000, std::vector<std::int32_t>(big.begin(), big.begin() + 25)});
    std::vector<Op> ops;
    for (const Case& c : cases)
        ops.push_back({c.name,
                       [c](KitBitmap* b) {
                           const KitSpatialFilterRecord r{c.divisor, c.offset, c.dim, c.c};
                           return KitSpatialFilter(b, &r);
                       },
                       [c](const Img& in) {
                           // Even kernels lean the other way from Windowed: a 4 x 4 kernel covers
                           // -1 to 2, while a 4 x 4 mean or median window covers -2 to 1.
                           return Linear(in, Kernel(c.c.begin(), c.c.end()), c.dim, (c.dim - 1) / 2, c.divisor, c.offset);
                       }});
    CheckAll(ops);
}

TEST(ProcessReference, MeanSharpenEmbossMosaicPosterize)
{
    std::vector<Op> ops;
    // At size 30 the window covers offsets -15 to 14 and is wider than the 13-pixel image used for
    // small operations.
    for (int size : {2, 3, 7, 30})
        ops.push_back({"average " + std::to_string(size), [size](KitBitmap* b) { return KitAverageFilter(b, size); },
                       [size](const Img& in) { return Mean(in, size); }, size > 9});
    for (int amount : {-1000, -333, 250, 1000})
        ops.push_back({"sharpen " + std::to_string(amount), [amount](KitBitmap* b) { return KitSharpen(b, amount); },
                       [amount](const Img& in) { return Sharpen(in, amount); }});
    // Covers the eight directions, with depth 0 among them, where the difference drops out and the
    // whole image becomes mid-range. The first element spells out std::pair so that the type of
    // the list can be deduced.
    for (auto [direction, depth] : {std::pair{0, 100}, {1, 37}, {2, 1000}, {3, 250}, {4, 0}, {5, 100}, {6, 999}, {7, 150}})
        ops.push_back({"emboss " + std::to_string(direction) + " " + std::to_string(depth),
                       [=](KitBitmap* b) { return KitEmboss(b, direction, depth); },
                       [=](const Img& in) { return Emboss(in, direction, depth); }});
    for (int tile : {2, 7, 100})
        ops.push_back({"mosaic " + std::to_string(tile), [tile](KitBitmap* b) { return KitMosaic(b, tile); },
                       [tile](const Img& in) { return Mosaic(in, tile); }});
    // One level is the special case that gives a black image, and 100 does not divide the value
    // ranges evenly, so the bands differ in width.
    for (int levels : {1, 2, 5, 100})
        ops.push_back({"posterize " + std::to_string(levels), [levels](KitBitmap* b) { return KitPosterize(b, levels); },
                       [levels](const Img& in) { return Posterize(in, levels); }});
    CheckAll(ops);
}

TEST(ProcessReference, MedianDespeckleAndOilify)
{
    std::vector<Op> ops;
    // 3 and 5 go through OpenCV at every depth, odd sizes at 8 bits; the rest slide.
    for (int size : {2, 3, 4, 5, 7, 30})
        ops.push_back({"median " + std::to_string(size), [size](KitBitmap* b) { return KitMedianFilter(b, size); },
                       [size](const Img& in) { return Median(in, size); }, size > 5});
    // Despeckle is held to the same result as a 3 x 3 median.
    ops.push_back({"despeckle", [](KitBitmap* b) { return KitDespeckle(b); }, [](const Img& in) { return Median(in, 3); }});
    for (int size : {2, 3, 9, 30})
        ops.push_back({"oilify " + std::to_string(size), [size](KitBitmap* b) { return KitOilify(b, size); },
                       [size](const Img& in) { return Oilify(in, size); }, size > 3});
    CheckAll(ops);
}

TEST(ProcessReference, NoiseFollowsItsSeedAndStaysInItsAmplitude)
{
    for (Kind kind : AllKinds) {
        SCOPED_TRACE(Name(kind));
        // a and b start with identical pixels, while other differs in size and content, so a call
        // on it between the two would disturb any noise state carried from call to call.
        KitBitmap a = Make(kind), b = Make(kind), other = Make(kind, 29, 70, 9);
        const Img before = Read(a, kind);
        KitSetNoiseSeed(42);
        ASSERT_EQ(KitAddNoise(&a, 100, 0), kit::Ok);
        // Whatever ran in between, the same call on the same pixels gives the same noise:
        // a recorded macro replays to the same image.
        ASSERT_EQ(KitAddNoise(&other, 100, 0), kit::Ok);
        ASSERT_EQ(KitAddNoise(&b, 100, 0), kit::Ok);
        EXPECT_EQ(a.data, b.data);
        ASSERT_EQ(KitAddNoise(&b, 100, 0), kit::Ok);
        EXPECT_NE(a.data, b.data) << "changed pixels, new noise";
        KitBitmap c = Make(kind);
        KitSetNoiseSeed(43);
        ASSERT_EQ(KitAddNoise(&c, 100, 0), kit::Ok);
        KitSetNoiseSeed(42);
        EXPECT_NE(a.data, c.data) << "another seed, other noise";
        if (kind == Kind::Palette8)
            continue; // the palette's own colours decide what noise can show
        const Img got = Read(a, kind);
        // The amount is in thousandths of the full range, rounded down: 100 allows a change of 25
        // at 8 bits, 409 at 12 and 6553 at 16.
        const int amplitude = int((long long)before.max * 100 / 1000);
        int changed = 0;
        for (std::size_t i = 0; i < got.v.size(); ++i) {
            ASSERT_LE(std::abs(got.v[i] - before.v[i]), amplitude);
            changed += got.v[i] != before.v[i];
        }
        // The limit above would also hold if nothing had been changed, so more than half of the
        // samples must differ.
        EXPECT_GT(changed, int(got.v.size()) / 2);
    }
}

} // namespace

TEST(ProcessReference, SmallEvenMediansOnWideRows)
{
    // Rows wide enough that the windows also run many samples at a time away from the edges.
    for (Kind kind : AllKinds)
        for (int size : {2, 4}) {
            SCOPED_TRACE("median " + std::to_string(size) + " on " + Name(kind));
            KitBitmap b = Make(kind, 301, 9, 5);
            const Img before = Read(b, kind);
            ASSERT_EQ(KitMedianFilter(&b, size), kit::Ok);
            Img want = Median(before, size);
            if (kind == Kind::Palette8)
                want = Requantise(want, b.palette);
            const Img got = Read(b, kind);
            ASSERT_EQ(got, want) << FirstDifference(got, want);
        }
}

TEST(ProcessReference, TwelveBitMediansIgnoreAndClearTheSpareLowBits)
{
    // Words from other writers may carry bits below the 12 significant ones.
    for (int size : {2, 3, 4, 5, 7}) {
        SCOPED_TRACE("median " + std::to_string(size));
        KitBitmap b = Make(Kind::Deep12, 90, 11, 3);
        for (int y = 0; y < b.height; ++y) {
            auto* words = reinterpret_cast<std::uint16_t*>(b.row(y));
            // Sets the four spare bits in a pattern that varies from pixel to pixel and leaves the
            // twelve significant ones alone.
            for (int x = 0; x < b.width; ++x)
                words[x] = std::uint16_t(words[x] | ((x * 7 + y * 3) & 15));
        }
        // Taken after the spare bits are set and before the filter runs, so the reference starts
        // from the same words as the kit.
        const Img want = Median(Read(b, Kind::Deep12), size);
        ASSERT_EQ(KitMedianFilter(&b, size), kit::Ok);
        const Img got = Read(b, Kind::Deep12);
        ASSERT_EQ(got, want) << FirstDifference(got, want);
        for (int y = 0; y < b.height; ++y) {
            const auto* words = reinterpret_cast<const std::uint16_t*>(b.row(y));
            for (int x = 0; x < b.width; ++x)
                ASSERT_EQ(words[x] & 15, 0) << x << ", " << y;
        }
    }
}

TEST(ProcessReference, UserKernelsOverRowsSummedInSeveralPiecesPerStrip)
{
    const std::vector<std::int32_t> soft = {1, 1, 1, 1, 2, 1, 1, 1, 1};
    // Sums no 16 bits hold, of both signs.
    std::vector<std::int32_t> wide(25);
    // Coefficients run from -40 to 104. The negative ones add up to -181 and the positive ones to
    // 927, so 8-bit samples give sums from -46155 to 236385.
    for (int i = 0; i < 25; ++i)
        wide[std::size_t(i)] = (i * 13) % 17 * 9 - 40;
    // Sums that span less than 16 bits but leave a 16-bit signed range.
    std::vector<std::int32_t> ring(81), tilted(25);
    // Weights rise from 1 at the border to 5 in the centre and add up to 165, the divisor used
    // below. The largest sum is 165 * 255 = 42075, which fits unsigned 16 bits but not signed.
    for (int i = 0; i < 81; ++i)
        ring[std::size_t(i)] = 1 + std::min({i % 9, i / 9, 8 - i % 9, 8 - i / 9});
    // The negative coefficients add up to -45 and the positive ones to 180. Times 255 these are
    // the limits of -11475 and 45900, a span of 57375.
    for (int i = 0; i < 25; ++i)
        tilted[std::size_t(i)] = (i * 7) % 11 * 3 - 9;
    struct Case {
        const char* name;
        int dim;
        // A reference, so the four vectors above must outlive the table of cases.
        const std::vector<std::int32_t>& c;
        int divisor, offset;
    } cases[] = {
        {"3 x 3 divisor 10", 3, soft, 10, 0},
        {"3 x 3 divisor 6 with halves and an offset", 3, soft, 6, 5},
        {"3 x 3 with an offset too large for a float quotient", 3, soft, 7, -1500000},
        {"5 x 5 of large sums, divisor 31", 5, wide, 31, 60},
        {"5 x 5 of large sums with an offset too large for a float quotient", 5, wide, 3, 4000000},
        {"9 x 9 of positive sums above 32767, divisor 165", 9, ring, 165, 0},
        {"5 x 5 of sums from -11475 to 45900 with halves", 5, tilted, 6, 3},
        {"5 x 5 of sums from -11475 to 45900 with a negative offset", 5, tilted, 50, -300},
    };
    // Widths whose sums come in pieces of fewer rows than a strip holds.
    for (auto [kind, width] : {std::pair{Kind::Gray8, 17000}, {Kind::Rgb24, 6000}})
        for (const Case& t : cases) {
            SCOPED_TRACE(std::string(t.name) + " on " + Name(kind));
            KitBitmap b = Make(kind, width, 24, 3);
            const Img before = Read(b, kind);
            const KitSpatialFilterRecord r{t.divisor, t.offset, t.dim, t.c};
            ASSERT_EQ(KitSpatialFilter(&b, &r), kit::Ok);
            const Img want = Linear(before, Kernel(t.c.begin(), t.c.end()), t.dim, (t.dim - 1) / 2, t.divisor, t.offset);
            const Img got = Read(b, kind);
            ASSERT_EQ(got, want) << FirstDifference(got, want);
        }
}

TEST(ProcessReference, FilteredRowsEndInZeroBytesWhateverTheBufferHeldBefore)
{
    // 29 pixels of 8 bits leave 3 bytes after each row. A filter's output may land in the
    // buffer an earlier image of the same size left behind.
    KitBitmap earlier = Make(Kind::Gray8);
    // Without spare bytes after the row the loops below would have nothing to check and pass.
    ASSERT_GT(earlier.bytesPerLine, earlier.width);
    for (int y = 0; y < earlier.height; ++y)
        std::fill(earlier.row(y) + earlier.width, earlier.row(y) + earlier.bytesPerLine, std::uint8_t(0xAB));
    // Sends an image with marked row ends through a filter first, so that the marks may linger in
    // whatever buffer is reused next.
    ASSERT_EQ(KitMedianFilter(&earlier, 3), kit::Ok);
    for (const auto& filter : std::vector<std::function<int(KitBitmap*)>>{
             [](KitBitmap* b) { return KitMedianFilter(b, 3); },
             [](KitBitmap* b) { return KitSpatialFilter(b, kit::FilterSobelHorizontal); }}) {
        KitBitmap b = Make(Kind::Gray8, 29, 70, 4);
        ASSERT_EQ(filter(&b), kit::Ok);
        for (int y = 0; y < b.height; ++y)
            for (int x = b.width; x < b.bytesPerLine; ++x)
                ASSERT_EQ(b.row(y)[x], 0) << x << ", " << y;
        // Puts the earlier image through once more, so the next filter in the list again follows
        // an image of the same size.
        ASSERT_EQ(filter(&earlier), kit::Ok);
    }
}
