/*
 * Acquires images from scanners through SANE and keeps the chosen device name in g_source between
 * calls. Each operation that needs the library opens its own SaneSession, which closes the device
 * and SANE on every way out. An acquisition opens the device, reads one frame for grey or RGB data
 * or up to three for separate colour passes, ends the scan, and only then builds the bitmap from
 * the collected bytes. Errors travel as KitStatus codes, and the caller's bitmap is replaced only
 * on success.
 */
#include "KitAcquire.h"

#include "Kit.h"
#include "KitCodec.h"

#include <sane/sane.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <memory>

namespace {

std::string g_source;
KitTwainChooser g_chooser;

int FromSane(SANE_Status s)
{
    // ReadFrame treats EOF as the normal end of a frame and does not pass it here.
    switch (s) {
    case SANE_STATUS_GOOD: return kit::Ok;
    case SANE_STATUS_UNSUPPORTED: return kit::ErrNotSupported;
    case SANE_STATUS_CANCELLED: return kit::ErrTwainCancelled;
    case SANE_STATUS_DEVICE_BUSY: return kit::ErrScannerBusy;
    case SANE_STATUS_INVAL: return kit::ErrTwainBadValue;
    case SANE_STATUS_JAMMED: return kit::ErrScannerJammed;
    case SANE_STATUS_NO_DOCS: return kit::ErrScannerNoPage;
    case SANE_STATUS_COVER_OPEN: return kit::ErrScannerCoverOpen;
    case SANE_STATUS_NO_MEM: return kit::ErrTwainNoMemory;
    case SANE_STATUS_ACCESS_DENIED: return kit::ErrFileAccess;
    default: return kit::ErrTwainFailure; // I/O errors, and EOF where data was due
    }
}

// One sane_init / sane_exit bracket; SANE reads its configuration at each start.
class SaneSession {
public:
    SaneSession() { m_ok = sane_init(nullptr, nullptr) == SANE_STATUS_GOOD; }
    ~SaneSession()
    {
        // The device has to be closed while the library is still up, and sane_exit is due only
        // after a successful sane_init.
        if (m_handle)
            sane_close(m_handle);
        if (m_ok)
            sane_exit();
    }
    // A copy would close the same handle and leave SANE a second time.
    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;
    bool ok() const { return m_ok; }
    // Returned by reference so that sane_open writes straight into the member the destructor
    // closes.
    SANE_Handle& handle() { return m_handle; }

private:
    bool m_ok = false;
    SANE_Handle m_handle = nullptr;
};

// Needs a live session. SANE owns the device list and may drop it at the next query or at
// sane_exit, so the texts are copied. SANE_FALSE asks for network devices as well as local ones.
int List(std::vector<KitTwainSource>& out)
{
    const SANE_Device** devices = nullptr;
    if (SANE_Status s = sane_get_devices(&devices, SANE_FALSE); s != SANE_STATUS_GOOD)
        return FromSane(s);
    // Cleared only after the query succeeded, so a failure leaves the caller's list as it was.
    out.clear();
    for (int i = 0; devices && devices[i]; ++i) {
        const SANE_Device* d = devices[i];
        // std::string must not be built from a null pointer; a missing text becomes an empty one.
        auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
        out.push_back({text(d->name), text(d->vendor), text(d->model), text(d->type)});
    }
    return kit::Ok;
}

// One pass of the scan: its parameters and its raw lines, padding included.
struct Frame {
    SANE_Parameters params{};
    std::vector<std::uint8_t> bytes;
};

// Reads until EOF instead of counting lines, since a device need not know its line count in
// advance. done runs on across the passes of one scan, so the percentage covers the whole scan;
// with a total of 0 no progress is reported.
int ReadFrame(SANE_Handle h, Frame& f, std::int64_t& done, std::int64_t total, const KitTwainProgress& progress)
{
    if (SANE_Status s = sane_get_parameters(h, &f.params); s != SANE_STATUS_GOOD)
        return FromSane(s);
    if (f.params.pixels_per_line <= 0 || f.params.bytes_per_line <= 0)
        return kit::ErrBadSize;
    std::vector<SANE_Byte> buffer(64 * 1024);
    // -1 differs from every percentage, so 0 is reported too.
    int lastPercent = -1;
    for (;;) {
        SANE_Int got = 0;
        const SANE_Status s = sane_read(h, buffer.data(), SANE_Int(buffer.size()), &got);
        if (s == SANE_STATUS_EOF)
            break;
        if (s != SANE_STATUS_GOOD)
            return FromSane(s);
        if (got < 0 || std::size_t(got) > buffer.size())
            return kit::ErrTwainFailure;
        // Checked before the bytes are added, so a device that never ends its frame cannot grow
        // the buffer past the limit.
        if (std::int64_t(f.bytes.size()) + got > kitcodec::MaxBitmapBytes)
            return kit::ErrBadSize;
        f.bytes.insert(f.bytes.end(), buffer.begin(), buffer.begin() + got);
        done += got;
        if (progress && total > 0) {
            // 65536 bytes of 1000000 give 6. The cap holds when the device sends more than it
            // announced.
            const int percent = int(std::min<std::int64_t>(100, done * 100 / total));
            if (percent != lastPercent) {
                lastPercent = percent;
                // Only 1 means go on; any other answer ends the scan as a user cancel.
                if (progress(percent) != 1)
                    return kit::ErrUserCancel;
            }
        }
    }
    return kit::Ok;
}

// Needs at least one frame; the first one sets the size, depth and format that the others must
// match.
int Assemble(const std::vector<Frame>& frames, KitBitmap& out)
{
    const SANE_Parameters& p = frames.front().params;
    const int width = p.pixels_per_line;
    const std::size_t bpl = std::size_t(p.bytes_per_line);
    // The division drops an incomplete last line: 1050 bytes at 100 per line make 10 lines.
    const std::size_t lines = frames.front().bytes.size() / bpl; // hand scanners say -1 lines
    if (lines == 0)
        return kit::ErrImageEmpty;
    if (lines > std::size_t(kit::MaxDimension))
        return kit::ErrBadSize;
    const int height = int(lines);
    const bool gray = p.format == SANE_FRAME_GRAY;
    const bool rgb = p.format == SANE_FRAME_RGB;
    const int depth = p.depth;
    // One-bit data is accepted for grey only, and a format that is neither grey nor RGB needs
    // exactly three frames, one per colour.
    if ((depth != 1 && depth != 8 && depth != 16) || (depth == 1 && !gray) || (!gray && !rgb && frames.size() != 3))
        return kit::ErrSubType;
    // The pixel loops index every frame with the first one's line length and height, so a shorter
    // or different frame has to be refused here.
    for (const Frame& f : frames)
        if (f.params.pixels_per_line != width || f.params.depth != depth || std::size_t(f.params.bytes_per_line) != bpl
            || f.bytes.size() < bpl * std::size_t(height))
            return kit::ErrTwainFailure;
    // Deep grey keeps its 16 bits, while colour ends up as 24-bit whatever its depth.
    const int bpp = gray ? (depth == 1 ? 1 : depth == 8 ? 8 : 16) : 24;
    // The bytes a line must hold without padding. Ten one-bit pixels need (10 + 7) / 8 = 2; ten
    // RGB pixels of 16 bits need 10 * 3 * 2 = 60; in a separate colour pass they need 20.
    const std::size_t need = gray ? (std::size_t(width) * std::size_t(depth) + 7) / 8
                                  : std::size_t(width) * (rgb ? 3 : 1) * std::size_t(depth / 8);
    if (bpl < need)
        return kit::ErrTwainFailure;
    KitBitmap b;
    if (int rc = kitcodec::AllocBitmap(b, width, height, bpp); rc != kit::Ok)
        return rc;
    auto sample = [&](const std::uint8_t* line, std::size_t i) -> unsigned {
        if (depth == 8)
            return line[i];
        std::uint16_t w;
        // memcpy because the byte buffer promises no alignment for 16-bit reads.
        std::memcpy(&w, line + 2 * i, 2); // SANE's 16-bit samples are in host order
        return w;
    };
    for (int y = 0; y < height; ++y) {
        // Inside the loop this name is the current row and hides the bitmap parameter.
        std::uint8_t* out = b.row(y);
        const std::uint8_t* in = frames.front().bytes.data() + bpl * std::size_t(y);
        if (bpp == 1) {
            // SANE sets a bit for black; our planes set it for white.
            for (std::size_t k = 0; k < need; ++k)
                out[k] = std::uint8_t(~in[k]);
            // The inversion also set the unused bits after the last pixel. At width 10 the mask is
            // 0xC0, which keeps the two real pixels of the last byte and clears the rest.
            if (width & 7)
                out[need - 1] &= std::uint8_t(0xFF << (8 - (width & 7)));
        } else if (bpp == 8) {
            std::memcpy(out, in, std::size_t(width));
        } else if (bpp == 16) {
            for (int x = 0; x < width; ++x) {
                // Written low byte first, whatever the host order is.
                const unsigned v = sample(in, std::size_t(x));
                out[2 * x] = std::uint8_t(v);
                out[2 * x + 1] = std::uint8_t(v >> 8);
            }
        } else {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    unsigned v;
                    if (rgb) {
                        v = sample(in, std::size_t(3 * x + c));
                    } else {
                        // Three passes arrive in the order the device chose.
                        const SANE_Frame want = c == 0 ? SANE_FRAME_RED : c == 1 ? SANE_FRAME_GREEN : SANE_FRAME_BLUE;
                        auto it = std::find_if(frames.begin(), frames.end(),
                                               [&](const Frame& f) { return f.params.format == want; });
                        // Three frames can still lack a colour, for example when two of them are
                        // red.
                        if (it == frames.end())
                            return kit::ErrTwainFailure;
                        v = sample(it->bytes.data() + bpl * std::size_t(y), std::size_t(x));
                    }
                    // c counts red, green, blue, but the row stores blue first, so red goes to
                    // offset 2. Of a 16-bit sample the high byte is kept: 0x12FF becomes 0x12.
                    out[3 * x + 2 - c] = std::uint8_t(depth == 16 ? v >> 8 : v);
                }
        }
    }
    // Matches the inverted bits: index 0 is black and 1 is white.
    if (bpp == 1)
        b.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    if (bpp <= 8)
        kitcodec::CompletePalette(b);
    if (bpp == 8)
        kitcodec::SetGrayRamp(b);
    if (bpp == 16) {
        b.gray = true;
        b.significantBits = 16;
    }
    // The bitmap is built aside and moved only here, so each earlier return leaves the caller's
    // one untouched.
    out = std::move(b);
    return kit::Ok;
}

} // namespace

int KitTwainIsAvailable(QWidget*)
{
    // Tells only whether SANE starts; the answer is 1 even when no device is attached.
    SaneSession session;
    return session.ok() ? 1 : 0;
}

int KitTwainListSources(std::vector<KitTwainSource>& sources)
{
    SaneSession session;
    if (!session.ok())
        return kit::ErrTwainNoManager;
    return List(sources);
}

void KitTwainSetSourceChooser(KitTwainChooser chooser) { g_chooser = std::move(chooser); }

int KitTwainSelectSourceDialog(QWidget* window)
{
    std::vector<KitTwainSource> sources;
    if (int rc = KitTwainListSources(sources); rc != kit::Ok)
        return rc;
    if (sources.empty())
        return kit::ErrTwainNoSource;
    if (!g_chooser)
        return kit::ErrDialog;
    // The remembered source is preselected, or the first one when it is not in the list.
    int chosen = 0;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].name == g_source)
            chosen = int(i);
    const int rc = g_chooser(window, sources, chosen);
    if (rc != kit::Ok)
        return rc;
    // The index may come back changed by the chooser, so it is checked before it is used. Until
    // then g_source keeps its old value.
    if (chosen < 0 || chosen >= int(sources.size()))
        return kit::ErrBadParameter;
    g_source = sources[std::size_t(chosen)].name;
    return kit::Ok;
}

int KitTwainGetSource(KitTwainSource& source)
{
    std::vector<KitTwainSource> sources;
    if (int rc = KitTwainListSources(sources); rc != kit::Ok)
        return rc;
    // A listed device wins because it brings its vendor, model and type; a remembered name alone
    // comes next, and the first device only when nothing was selected.
    for (const KitTwainSource& s : sources)
        if (s.name == g_source) {
            source = s;
            return kit::Ok;
        }
    if (!g_source.empty()) {
        source = {g_source, {}, {}, {}}; // a device that is away just now stays selected
        return kit::Ok;
    }
    if (sources.empty())
        return kit::ErrTwainNoSource;
    source = sources.front();
    return kit::Ok;
}

int KitTwainSetSource(QWidget*, const KitTwainSource& source, int)
{
    // Only an empty name is refused. Whether the device exists shows when KitTwainAcquire opens
    // it.
    if (source.name.empty())
        return kit::ErrBadParameter;
    g_source = source.name;
    return kit::Ok;
}

int KitTwainAcquire(QWidget*, KitBitmap& bitmap, int flags, const KitTwainProgress& progress)
{
    SaneSession session;
    if (!session.ok())
        return kit::ErrTwainNoManager;
    std::string name = g_source;
    if (name.empty()) {
        std::vector<KitTwainSource> sources;
        // Calls List within the running session; KitTwainListSources would open a second one, and
        // its sane_exit would shut the library down under this one. The name found is not stored
        // in g_source.
        if (int rc = List(sources); rc != kit::Ok)
            return rc;
        if (sources.empty())
            return kit::ErrTwainNoSource;
        name = sources.front().name;
    }
    if (SANE_Status s = sane_open(name.c_str(), &session.handle()); s != SANE_STATUS_GOOD) {
        // Keeps the destructor from closing a handle that was never opened.
        session.handle() = nullptr;
        // A busy or locked device says so; any other failure means there is no such source.
        const bool telling = s == SANE_STATUS_DEVICE_BUSY || s == SANE_STATUS_ACCESS_DENIED || s == SANE_STATUS_NO_MEM;
        return telling ? FromSane(s) : kit::ErrTwainNoSource;
    }
    SANE_Handle h = session.handle();
    // Status without a callback of its own reports through the kernel's status callback.
    KitTwainProgress report;
    if (flags & kit::AcquireStatus) {
        report = progress;
        if (!report) {
            // The kernel's callback can be read only by replacing it, so it is taken out and put
            // straight back.
            report = KitSetProgressCallback({});
            KitSetProgressCallback(report);
        }
    }
    std::vector<Frame> frames;
    std::int64_t done = 0;
    int rc = kit::Ok;
    // A grey or RGB scan is done after one pass; separate colours take one sane_start each until
    // the device marks its last frame.
    for (int pass = 0; pass < 3 && rc == kit::Ok; ++pass) {
        if (SANE_Status s = sane_start(h); s != SANE_STATUS_GOOD) {
            rc = FromSane(s);
            break;
        }
        SANE_Parameters p{};
        sane_get_parameters(h, &p);
        // An unknown line count, such as -1, gives 0 and so turns the percentage off.
        const std::int64_t frameBytes = p.lines > 0 ? std::int64_t(p.lines) * p.bytes_per_line : 0;
        // Separate passes count three times: 1000 lines of 500 bytes make a total of 1500000.
        const std::int64_t total = p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB ? frameBytes : frameBytes * 3;
        frames.emplace_back();
        rc = ReadFrame(h, frames.back(), done, total, report);
        if (rc != kit::Ok || frames.back().params.last_frame)
            break;
    }
    // Backends stop their reader thread by asynchronous cancellation; stopping it while it
    // still frees its buffers can leave the allocator locked. Give it a moment to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // SANE wants the cancel after a complete scan too, so it comes before the result is looked at.
    sane_cancel(h);
    if (rc != kit::Ok)
        return rc;
    return Assemble(frames, bitmap);
}
