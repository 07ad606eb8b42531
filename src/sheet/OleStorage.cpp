// libgsf (and the GLib headers under it) come before any Qt header: Qt's keyword macros
// would clash with GLib's member names.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile-impl.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include "OleStorage.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace OleStorage {

namespace {
// ReadStream and WriteSingleStream call this before they touch libgsf. The static initializer runs
// once, even when threads arrive together.
void initOnce()
{
    static const bool done = [] {
        gsf_init();
        // Damaged files are reported by our result; the library's own complaints stay quiet.
        for (const char* domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_MASK),
                              [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        return true;
    }();
    (void)done;
}

// Drops one GObject reference when a Ref goes out of scope, so the early returns below need no
// cleanup of their own.
struct Unref {
    void operator()(void* p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <class T> using Ref = std::unique_ptr<T, Unref>;

constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
} // namespace

bool IsOle(QByteArrayView file)
{
    // The size test comes first so that memcmp never reads past a short file.
    return file.size() >= 8 && std::memcmp(file.data(), kSignature, 8) == 0;
}

// The names are tried in the order given, so the first is preferred when the container holds
// several. *stream and *found are written only when the result is Ok.
Result ReadStream(QByteArrayView file, std::initializer_list<const char*> names, QByteArray* stream,
                  const char** found)
{
    if (!IsOle(file))
        return Result::NotOle;
    initOnce();
    // FALSE leaves the bytes with the caller: libgsf reads them in place, so file must stay valid
    // until the Refs are gone.
    Ref<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(file.data()), file.size(), FALSE));
    if (!input)
        return Result::Corrupt;
    GError* err = nullptr;
    Ref<GsfInfile> ole(gsf_infile_msole_new(input.get(), &err));
    // The error object is ours to free; whether the container opened is decided by ole alone.
    if (err)
        g_error_free(err);
    if (!ole)
        return Result::Corrupt;
    // Through the class so that a damaged stream comes back as an error, not a log line.
    auto* klass = GSF_INFILE_CLASS(G_OBJECT_GET_CLASS(ole.get()));
    for (const char* name : names) {
        GError* childErr = nullptr;
        Ref<GsfInput> child(klass->child_by_name(ole.get(), name, &childErr));
        if (childErr) {
            g_error_free(childErr);
            return Result::Corrupt;
        }
        // Null without an error just means that there is no stream of this name.
        if (!child)
            continue;
        const gsf_off_t size = gsf_input_size(child.get());
        // A stream cannot be larger than the file that holds it.
        if (size < 0 || size > file.size())
            return Result::Corrupt;
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        gsf_off_t done = 0;
        while (done < size) {
            // Reads at most 1 MiB per call: 2,500,000 bytes take two full chunks and one of
            // 402,848. Any failed chunk discards the whole stream.
            const size_t chunk = size_t(std::min<gsf_off_t>(size - done, 1 << 20));
            if (!gsf_input_read(child.get(), chunk, reinterpret_cast<guint8*>(out.data() + done)))
                return Result::Corrupt;
            done += gsf_off_t(chunk);
        }
        *stream = std::move(out);
        // Points to the caller's own string, not to a copy.
        if (found)
            *found = name;
        return Result::Ok;
    }
    return Result::NoStream;
}

// Builds the container in memory, and *file stays untouched unless every step succeeds.
bool WriteSingleStream(QByteArrayView stream, const char* name, QByteArray* file)
{
    initOnce();
    Ref<GsfOutput> sink(gsf_output_memory_new());
    if (!sink)
        return false;
    Ref<GsfOutfile> ole(gsf_outfile_msole_new(sink.get()));
    if (!ole)
        return false;
    bool ok = false;
    {
        Ref<GsfOutput> child(gsf_outfile_new_child(ole.get(), name, FALSE));
        if (!child)
            return false;
        ok = gsf_output_write(child.get(), size_t(stream.size()), reinterpret_cast<const guint8*>(stream.data()));
        // The close stands before && so that it runs even after a failed write. The block then
        // releases the child before its container is closed.
        ok = gsf_output_close(child.get()) && ok;
    }
    // Closing completes the container in the sink, so size and bytes can be fetched only after
    // this.
    ok = gsf_output_close(GSF_OUTPUT(ole.get())) && ok;
    if (!ok)
        return false;
    const gsf_off_t size = gsf_output_size(sink.get());
    // The bytes belong to the sink, so they are copied into *file before it is released.
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
    if (!bytes || size <= 0)
        return false;
    *file = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size));
    return true;
}

} // namespace OleStorage
