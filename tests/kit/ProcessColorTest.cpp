// The colour operations against their documented formulas, computed here, on 8-bit grey,
// paletted colour, 12- and 16-bit grey and 24-bit images.
#include "ProcessReference.h"

#include "kit/KitProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace reftest;

namespace {

// Hue, lightness and saturation (hue in degrees).
struct Hls {
    // Lightness and saturation run from 0 to 1. A grey keeps the zero hue and saturation set here.
    double h = 0, l = 0, s = 0;
};

Hls ToHls(int r8, int g8, int b8)
{
    const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hls c;
    c.l = (mx + mn) / 2;
    // Greys leave before the divisions: the hue divides by the spread, and the saturation divisor
    // would be 0 for black and for white.
    if (mx == mn)
        return c;
    const double d = mx - mn;
    // Relates the spread to the largest one possible at this lightness, so pure red (l = 0.5) gets
    // saturation 1.
    c.s = c.l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    // The largest channel picks the sector, in units of 60 degrees. When two channels tie for
    // largest, both formulas agree: yellow gives 1 either way, which is 60 degrees.
    if (r == mx)
        c.h = (g - b) / d;
    else if (g == mx)
        c.h = 2 + (b - r) / d;
    else
        c.h = 4 + (r - g) / d;
    c.h *= 60;
    // Reds leaning towards blue come out negative: 255, 0, 128 gives about -30, which becomes 330.
    if (c.h < 0)
        c.h += 360;
    return c;
}

double Channel(double m1, double m2, double h)
{
    // Callers pass hues already shifted by a turn and by 120 degrees for red or blue, so the value
    // may lie several turns out. 870 comes down to 150.
    while (h < 0)
        h += 360;
    while (h >= 360)
        h -= 360;
    // The channel rises from m1 to m2 over the first 60 degrees, stays at m2 up to 180, falls back
    // by 240 and rests at m1 for the remainder.
    if (h < 60)
        return m1 + (m2 - m1) * h / 60;
    if (h < 180)
        return m2;
    if (h < 240)
        return m1 + (m2 - m1) * (240 - h) / 60;
    return m1;
}

// Rounds halves up, so 0.5 becomes 128, and clamps results that arithmetic pushes just past the
// ends.
int Byte(double v) { return std::clamp(int(std::floor(v * 255 + 0.5)), 0, 255); }

void FromHls(const Hls& c, int* bgr)
{
    if (c.s <= 0) {
        bgr[0] = bgr[1] = bgr[2] = Byte(c.l);
        return;
    }
    // m2 and m1 are the largest and smallest channel, with the lightness midway between them. Pure
    // red gives m2 = 1 and m1 = 0; red then looks up 120 degrees and gets 1, green 0 and blue 240,
    // both getting 0.
    const double m2 = c.l <= 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s, m1 = 2 * c.l - m2;
    bgr[2] = Byte(Channel(m1, m2, c.h + 120));
    bgr[1] = Byte(Channel(m1, m2, c.h));
    bgr[0] = Byte(Channel(m1, m2, c.h - 120));
}

// Each colour of a colour image through f (grey images keep theirs).
Img EachColor(Img in, const std::function<void(int* bgr)>& f)
{
    // Passes three neighbouring values, blue first, for f to change in place. The image came in by
    // value, so the caller's copy is untouched.
    if (in.ch == 3)
        for (int i = 0; i < in.w * in.h; ++i)
            f(&in.v[std::size_t(i * 3)]);
    return in;
}

Img EachValue(Img in, const std::function<int(int v, int max)>& f)
{
    // Hands over the image's own maximum with each sample, which lets one formula serve 8-, 12-
    // and 16-bit data.
    for (int& v : in.v)
        v = f(v, in.max);
    return in;
}

// Pairs a library call with the reference that predicts its result from the image as read before
// the call.
struct Op {
    std::string name;
    std::function<int(KitBitmap*)> run;
    std::function<Img(const Img&)> want;
};

void CheckAll(const std::vector<Op>& ops)
{
    for (Kind kind : AllKinds)
        for (const Op& op : ops) {
            SCOPED_TRACE(op.name + " on " + Name(kind));
            // A fresh bitmap for each operation, so results do not build up from one to the next.
            KitBitmap b = Make(kind);
            // Copied before the call, so the paletted case can show that the operation worked on
            // the palette and left the indexes alone.
            const std::vector<std::uint8_t> pixels = b.data;
            const Img before = Read(b, kind);
            ASSERT_EQ(op.run(&b), kit::Ok);
            const Img got = Read(b, kind), want = op.want(before);
            ASSERT_EQ(got, want) << FirstDifference(got, want);
            if (kind == Kind::Palette8) {
                EXPECT_EQ(b.data, pixels) << "a colour palette changes, its pixels stay";
            }
        }
}

TEST(ProcessColor, GammaInvertHueAndSaturationFollowTheirCurves)
{
    std::vector<Op> ops;
    for (int gamma : {1, 50, 100, 220, 1000})
        ops.push_back({"gamma " + std::to_string(gamma), [gamma](KitBitmap* b) { return KitGammaCorrect(b, gamma); },
                       [gamma](const Img& in) {
                           return EachValue(in, [gamma](int v, int max) {
                               // The exponent is 100 / gamma, so 100 changes nothing and larger
                               // values brighten. With gamma 220, 128 of 255 becomes 186; 0 and
                               // the maximum stay put.
                               return int(std::floor(max * std::pow(double(v) / max, 100.0 / gamma) + 0.5));
                           });
                       }});
    ops.push_back({"invert", [](KitBitmap* b) { return KitInvertBitmap(b); },
                   [](const Img& in) { return EachValue(in, [](int v, int max) { return max - v; }); }});
    // 400 goes past a full turn and must act as 40; -120 checks turning backwards.
    for (int degrees : {30, -120, 400, 180})
        ops.push_back({"hue " + std::to_string(degrees), [degrees](KitBitmap* b) { return KitChangeHue(b, degrees); },
                       [degrees](const Img& in) {
                           return EachColor(in, [degrees](int* p) {
                               Hls c = ToHls(p[2], p[1], p[0]);
                               // The exact comparison works because ToHls leaves saturation at 0
                               // for equal channels and gives a positive value otherwise.
                               if (c.s == 0)
                                   return;
                               c.h += degrees;
                               FromHls(c, p);
                           });
                       }});
    for (int permille : {-1000, -500, 700, 1000})
        ops.push_back({"saturation " + std::to_string(permille),
                       [permille](KitBitmap* b) { return KitChangeSaturation(b, permille); },
                       [permille](const Img& in) {
                           return EachColor(in, [permille](int* p) {
                               Hls c = ToHls(p[2], p[1], p[0]);
                               if (c.s == 0)
                                   return;
                               // Permille scales the present saturation: -1000 removes it, so
                               // FromHls writes three equal channels, and 1000 doubles it, capped
                               // at 1.
                               c.s = std::min(1.0, c.s * (1 + permille / 1000.0));
                               FromHls(c, p);
                           });
                       }});
    // Brightness 250 on 0..255 adds 64 (63.75 rounded); contrast 500 doubles the distance
    // from the middle, -500 halves it.
    for (int permille : {250, -370, 1000})
        ops.push_back({"brightness " + std::to_string(permille),
                       [permille](KitBitmap* b) { return KitChangeBrightness(b, permille); },
                       [permille](const Img& in) {
                           return EachValue(in, [permille](int v, int max) {
                               // The shift is rounded before it is added: -370 on 255 is -94.35
                               // and takes off 94. At 1000 the shift equals the full range, so all
                               // values end at the maximum.
                               return std::clamp(v + int(std::floor(permille * max / 1000.0 + 0.5)), 0, max);
                           });
                       }});
    for (int permille : {500, -500, -1000})
        ops.push_back({"contrast " + std::to_string(permille),
                       [permille](KitBitmap* b) { return KitChangeContrast(b, permille); },
                       [permille](const Img& in) {
                           return EachValue(in, [permille](int v, int max) {
                               // Positive values stretch by 1000 / (1000 - permille), which has no
                               // finite value at 1000; negative ones shrink linearly. At 500, 100
                               // of 255 moves to 73. At -1000 the factor is 0 and everything lands
                               // on 128.
                               const double f = permille > 0 ? 1000.0 / (1000 - permille) : (1000 + permille) / 1000.0;
                               return std::clamp(int(std::floor((v - max / 2.0) * f + max / 2.0 + 0.5)), 0, max);
                           });
                       }});
    CheckAll(ops);
}

TEST(ProcessColor, NoChangeAtTheNeutralValuesAndRefusalsChangeNothing)
{
    for (Kind kind : AllKinds) {
        SCOPED_TRACE(Name(kind));
        KitBitmap b = Make(kind);
        // The calls below share one bitmap, so the comparison with this copy at the end covers the
        // neutral and the refused ones together.
        const KitBitmap before = b;
        EXPECT_EQ(KitGammaCorrect(&b, 100), kit::Ok);
        // A full turn counts as no change, just like 0.
        EXPECT_EQ(KitChangeHue(&b, 360), kit::Ok);
        EXPECT_EQ(KitChangeHue(&b, 0), kit::Ok);
        EXPECT_EQ(KitChangeSaturation(&b, 0), kit::Ok);
        EXPECT_EQ(KitChangeBrightness(&b, 0), kit::Ok);
        EXPECT_EQ(KitChangeContrast(&b, 0), kit::Ok);
        // The first value past the limit is refused, not clamped to 1000.
        EXPECT_EQ(KitChangeBrightness(&b, 1001), kit::ErrBadParameter);
        EXPECT_EQ(KitChangeContrast(&b, -1001), kit::ErrBadParameter);
        EXPECT_EQ(KitGammaCorrect(&b, 0), kit::ErrBadParameter);
        EXPECT_EQ(KitGammaCorrect(&b, -250), kit::ErrBadParameter);
        EXPECT_EQ(KitChangeSaturation(&b, 1001), kit::ErrBadParameter);
        EXPECT_EQ(KitChangeSaturation(&b, -1001), kit::ErrBadParameter);
        EXPECT_EQ(KitHalftoneBitmap(&b, 1, 0), kit::ErrBadParameter);
        EXPECT_EQ(b.data, before.data);
        EXPECT_EQ(b.palette, before.palette);
        EXPECT_EQ(b.bitsPerPixel, before.bitsPerPixel);
    }
    EXPECT_EQ(KitGammaCorrect(nullptr, 100), kit::ErrBadParameter);
    KitBitmap empty;
    // An unallocated bitmap is reported as a bad bitmap, a null pointer as a bad parameter.
    EXPECT_EQ(KitInvertBitmap(&empty), kit::ErrBadBitmap);
}

int BrightnessOf(const Img& in, int x, int y)
{
    // The weights add up to 100 and the 50 rounds to nearest: pure red gives 7700 / 100 = 77.
    // Channel 2 is red, as values are stored blue first. Grey images keep their full range, to
    // match the threshold's scale.
    if (in.ch == 3)
        return (in.get(x, y, 2) * 30 + in.get(x, y, 1) * 59 + in.get(x, y, 0) * 11 + 50) / 100;
    return in.get(x, y, 0);
}

TEST(ProcessColor, HalftoneMakesBlackAndWhiteThroughTheTurnedScreen)
{
    for (Kind kind : AllKinds)
        for (int angle : {0, 4500, 1234, -9000}) {
            SCOPED_TRACE(Name(kind) + " at " + std::to_string(angle));
            KitBitmap b = Make(kind, 41, 37);
            const Img before = Read(b, kind);
            ASSERT_EQ(KitHalftoneBitmap(&b, kit::HalftoneScreen, angle), kit::Ok);
            ASSERT_EQ(b.bitsPerPixel, 1);
            EXPECT_EQ(b.palette[0], (KitRgbQuad{0, 0, 0, 0}));
            EXPECT_EQ(b.palette[1], (KitRgbQuad{255, 255, 255, 0}));
            // The angle is given in hundredths of a degree, so 4500 is 45 degrees.
            const double t = angle / 100.0 * std::numbers::pi / 180;
            // Dividing by 8 makes u and v count screen cells, each eight pixels wide, along the
            // turned axes.
            const double c = std::cos(t) / 8, s = std::sin(t) / 8;
            int white = 0;
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x) {
                    const double px = x + 0.5, py = y + 0.5;
                    const double u = px * c + py * s, v = -px * s + py * c;
                    // Runs from 1 at the corner of a cell, where both cosines are 1, down to 0 at
                    // its middle.
                    const double threshold = (2 + std::cos(2 * std::numbers::pi * u) + std::cos(2 * std::numbers::pi * v)) / 4;
                    // The clamp keeps the ends fixed: a level of at least 1 leaves 0 black, and a
                    // level no higher than the maximum leaves the maximum white. On 8 bits a
                    // threshold of 1 gives 256, brought down to 255.
                    const int level = std::clamp(int(std::floor(threshold * (before.max + 1))), 1, before.max);
                    const std::uint32_t want = BrightnessOf(before, x, y) >= level ? 1 : 0;
                    ASSERT_EQ(kittest::at(b, x, y), want) << x << "," << y;
                    white += int(want);
                }
            // Both colours must occur, so an image of a single tone cannot pass.
            EXPECT_GT(white, 0);
            EXPECT_LT(white, b.width * b.height);
        }
    // Black stays black and white stays white whatever the screen.
    for (int v : {0, 255}) {
        KitBitmap b = kittest::make(20, 20, 8, kit::OrderGray);
        kittest::paintRaw(b, [v](int, int) { return std::uint32_t(v); });
        ASSERT_EQ(KitHalftoneBitmap(&b, kit::HalftoneScreen, 4500), kit::Ok);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(kittest::at(b, x, y), v ? 1u : 0u);
    }
}

// Integer division with halves rounded up, for a non-negative num and a positive den: 7 / 2 gives
// 16 / 4 = 4.
int HalfUp(int num, int den) { return (2 * num + den) / (2 * den); }

int Hue256(int r, int g, int b)
{
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    if (mx == mn)
        return 0;
    // The equal case has returned already, so d is not 0. The three quotients say how far each
    // channel lies below the largest.
    const double d = mx - mn, rc = (mx - r) / d, gc = (mx - g) / d, bc = (mx - b) / d;
    double h;
    if (r == mx)
        h = bc - gc;
    else if (g == mx)
        h = 2 + rc - bc;
    else
        h = 4 + gc - rc;
    h *= 60;
    if (h < 0)
        h += 360;
    // Maps 360 degrees to 256 steps and holds the top at 255 instead of wrapping to 0. Green at
    // 120 degrees gives 85.33, so 85; 359 degrees gives 255.
    return std::min(255, int(std::floor(std::min(255.0, h * 256 / 360) + 0.5)));
}

TEST(ProcessColor, SeparationGivesTheDocumentedPlanes)
{
    for (Kind kind : AllKinds)
        for (int type : {kit::SeparateRgb, kit::SeparateCmyk, kit::SeparateHsv, kit::SeparateHls, kit::SeparateCmy}) {
            SCOPED_TRACE(Name(kind) + " type " + std::to_string(type));
            const KitBitmap b = Make(kind);
            const Img in = Read(b, kind);
            // The fourth plane is checked for CMYK alone.
            const int n = type == kit::SeparateCmyk ? 4 : 3;
            KitBitmap planes[4];
            KitBitmap* targets[4] = {&planes[0], &planes[1], &planes[2], &planes[3]};
            ASSERT_EQ(KitSeparatePlanes(&b, targets, type), kit::Ok);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(planes[i].bitsPerPixel, 8);
                ASSERT_EQ(KitIsGrayscale(&planes[i]), 1);
            }
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x) {
                    int r, g, bl;
                    if (in.ch == 3) {
                        bl = in.get(x, y, 0);
                        g = in.get(x, y, 1);
                        r = in.get(x, y, 2);
                    } else {
                        // Deep grey shows its top eight bits.
                        r = g = bl = in.max == 4095 ? in.get(x, y, 0) >> 4 : in.max == 65535 ? in.get(x, y, 0) >> 8 : in.get(x, y, 0);
                    }
                    const int mx = std::max({r, g, bl}), mn = std::min({r, g, bl});
                    int want[4] = {};
                    switch (type) {
                    // The planes come out blue first, in the order of the stored channels.
                    case kit::SeparateRgb: want[0] = bl; want[1] = g; want[2] = r; break;
                    case kit::SeparateCmy: want[0] = 255 - r; want[1] = 255 - g; want[2] = 255 - bl; break;
                    case kit::SeparateCmyk:
                        // Black is what the brightest channel lacks, and the other inks are scaled
                        // to the range left over. For 200, 100, 50 this gives cyan 0, magenta 128,
                        // yellow 191 and black 55.
                        want[3] = 255 - mx;
                        // Pure black would divide by zero; its three inks stay 0.
                        if (mx > 0) {
                            want[0] = HalfUp((mx - r) * 255, mx);
                            want[1] = HalfUp((mx - g) * 255, mx);
                            want[2] = HalfUp((mx - bl) * 255, mx);
                        }
                        break;
                    case kit::SeparateHsv:
                        want[0] = Hue256(r, g, bl);
                        // The spread is relative to the largest channel: 200, 100, 50 gives 191.
                        // Black has no spread to relate and gets 0.
                        want[1] = mx ? HalfUp((mx - mn) * 255, mx) : 0;
                        want[2] = mx;
                        break;
                    default:
                        want[0] = Hue256(r, g, bl);
                        want[1] = (mx + mn + 1) / 2;
                        // The same split as in ToHls, in integers: up to the middle lightness
                        // divide by the sum, above it by 510 less the sum. 200, 100, 50 gives 150
                        // * 255 / 250 = 153. The test for equal channels avoids a zero divisor at
                        // black and white.
                        want[2] = mx == mn ? 0 : HalfUp((mx - mn) * 255, mx + mn <= 255 ? mx + mn : 510 - mx - mn);
                        break;
                    }
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(int(kittest::at(planes[i], x, y)), want[i]) << "plane " << i << " at " << x << "," << y;
                }
        }
}

TEST(ProcessColor, SeparationRefusesBadTypesAndLeavesThePlanes)
{
    const KitBitmap b = Make(Kind::Rgb24, 4, 4);
    KitBitmap planes[4];
    KitBitmap* targets[4] = {&planes[0], &planes[1], &planes[2], &planes[3]};
    EXPECT_EQ(KitSeparatePlanes(&b, targets, 5), kit::ErrBadParameter);
    EXPECT_EQ(KitSeparatePlanes(&b, targets, -1), kit::ErrBadParameter);
    EXPECT_EQ(KitSeparatePlanes(&b, nullptr, 0), kit::ErrBadParameter);
    // A missing fourth target is an error for CMYK, but the RGB call at the end accepts the same
    // array because it has three planes.
    KitBitmap* three[4] = {&planes[0], &planes[1], &planes[2], nullptr};
    EXPECT_EQ(KitSeparatePlanes(&b, three, kit::SeparateCmyk), kit::ErrBadParameter);
    // Runs before the successful call below, which does fill planes.
    for (const KitBitmap& p : planes)
        EXPECT_FALSE(p.allocated());
    EXPECT_EQ(KitSeparatePlanes(&b, three, kit::SeparateRgb), kit::Ok);
}

TEST(ProcessColor, ColourWorkOnLargeImagesStopsWhenAsked)
{
    KitBitmap b = Make(Kind::Rgb24, 64, 2000);
    kittest::Canceller stop;
    stop.stopAt = 40;
    // The callback points into stop, so stop is declared first: the scope is destroyed before it
    // and takes the callback out while stop still exists.
    kittest::ScopedCallback scope(stop.callback());
    EXPECT_EQ(KitChangeHue(&b, 90), kit::ErrUserCancel);
    // Taken after the cancelled hue change, so nothing is assumed about what that call left in b.
    // The halftone must then leave this state as it found it.
    const KitBitmap before = b;
    EXPECT_EQ(KitHalftoneBitmap(&b, kit::HalftoneScreen, 0), kit::ErrUserCancel);
    EXPECT_EQ(b.bitsPerPixel, 24);
    EXPECT_EQ(b.data, before.data);
    KitBitmap planes[3];
    KitBitmap* targets[3] = {&planes[0], &planes[1], &planes[2]};
    EXPECT_EQ(KitSeparatePlanes(&b, targets, kit::SeparateRgb), kit::ErrUserCancel);
    EXPECT_FALSE(planes[0].allocated());
    // The counter runs on over the three cancelled calls, so it must reach at least 3, one report
    // for each.
    EXPECT_GT(stop.calls, 2);
}

} // namespace
