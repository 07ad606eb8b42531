/*
 * Saves and loads threshold ranges as numbered keys of one INI section. Writing and reading use
 * two separate in-memory documents, each loaded from the path on first use. Written keys change
 * only the write document until Commit saves it, and Commit then drops the read document so that
 * later reads see the new file. The two free functions run the whole sequence: header, ranges and
 * Commit for saving; mode check, header values and ranges for loading.
 */
#include "ThresholdStorage.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/Numbers.h"

#include <new>

namespace {

const QString kSection = QStringLiteral("General");
// The profile functions read into a buffer of 40 characters.
constexpr int kReadLength = 39;

} // namespace

CThresholdStorage::CThresholdStorage(QString path) : m_path(std::move(path)) {}

QString CThresholdStorage::SelectionKey(int index)
{
    // Index 7 gives SelectionNumber007; the three digits are a minimum, so 1000 keeps all four.
    return QStringLiteral("SelectionNumber%1").arg(index, 3, 10, QLatin1Char('0'));
}

int CThresholdStorage::WriteString(const QString& key, const QString& value)
{
    // The first write loads the existing file, so new values are set among the keys already there.
    // A failed load is remembered and refuses all later writes.
    if (!m_write) {
        CIniDocument doc;
        // A file that is there but cannot be read would be lost by writing over it.
        m_writeFailed = !CIniFile(m_path).LoadForWrite(&doc);
        m_write = std::move(doc);
    }
    if (m_writeFailed)
        return ReportErrorWithText(kMsgWriteError, m_path);
    m_write->SetValue(kSection, key, value);
    return 0;
}

int CThresholdStorage::WriteInt(const QString& key, int value) { return WriteString(key, QString::number(value)); }

int CThresholdStorage::WriteHeader(bool mono, int count, bool includeMono, int overlay)
{
    if (const int r = WriteString(QStringLiteral("FileDescription"),
                                  QStringLiteral("This file contains color or intensity threshold data for "
                                                 "Velmora or Velmora Pro")))
        return r;
    // These results can be ignored: a write fails only through the load done by the first one, and
    // that was checked above.
    WriteInt(QStringLiteral("MonoImage"), mono ? 1 : 0);
    WriteInt(QStringLiteral("NumSelections"), count);
    WriteInt(QStringLiteral("Version"), 100);
    WriteInt(QStringLiteral("IncludeMonoPixels"), includeMono ? 1 : 0);
    WriteInt(QStringLiteral("Overlay"), overlay);
    return 0;
}

int CThresholdStorage::WriteSelection(int index, const CRangeValues& v)
{
    // The order must match the field list in ReadSelection. Saturation goes upper end first,
    // unlike hue and intensity.
    const QString text = QStringLiteral("%1,%2,%3,%4,%5,%6")
                             .arg(v.hueFrom)
                             .arg(v.satTo)
                             .arg(v.intensityFrom)
                             .arg(v.hueTo)
                             .arg(v.satFrom)
                             .arg(v.intensityTo);
    if (const int r = WriteString(SelectionKey(index), text))
        return r;
    ++m_selections;
    return 0;
}

int CThresholdStorage::Commit()
{
    if (!m_write)
        return 0;
    if (m_writeFailed || !CIniFile(m_path).Save(*m_write))
        return ReportErrorWithText(kMsgWriteError, m_path);
    // The next read has to load the saved file again instead of answering from the older document.
    m_read.reset();
    return 0;
}

QString CThresholdStorage::ReadString(const QString& key, int* failed)
{
    if (!m_read) {
        CIniDocument doc;
        CIniFile(m_path).Load(&doc);
        m_read = std::move(doc);
    }
    // The cut applies to whole range texts too: six numbers of five digits with five commas take
    // 35 characters and fit.
    const QString value = m_read->GetString(kSection, key).left(kReadLength);
    // On success the flag is cleared as well, so a caller may reuse one variable for several
    // reads.
    if (failed) {
        *failed = value.isEmpty() ? 1 : 0;
        if (*failed)
            ReportErrorWithText(kMsgReadError, m_path);
    }
    return value;
}

int CThresholdStorage::ReadInt(const QString& key, int* failed) { return Numbers::AtoI(ReadString(key, failed)); }

int CThresholdStorage::ReadMonoImage(int* failed) { return ReadInt(QStringLiteral("MonoImage"), failed); }
int CThresholdStorage::ReadNumSelections(int* failed) { return ReadInt(QStringLiteral("NumSelections"), failed); }
int CThresholdStorage::ReadIncludeMonoPixels(int* failed)
{
    return ReadInt(QStringLiteral("IncludeMonoPixels"), failed);
}
int CThresholdStorage::ReadOverlay(int* failed) { return ReadInt(QStringLiteral("Overlay"), failed); }

int CThresholdStorage::ReadSelection(int index, CRangeValues* values)
{
    int failed = 0;
    const QString text = ReadString(SelectionKey(index), &failed);
    if (failed)
        return failed;
    ++m_selections;
    int* fields[] = {&values->hueFrom,  &values->satTo,   &values->intensityFrom,
                     &values->hueTo,    &values->satFrom, &values->intensityTo};
    qsizetype at = 0;
    // Each number is parsed from just after the previous comma, and once no comma is left the
    // remaining fields become 0. "10,200,5" gives hueFrom 10, satTo 200 and intensityFrom 5, then
    // three zeros.
    for (int* field : fields) {
        *field = at < 0 ? 0 : Numbers::AtoI(QStringView(text).mid(at));
        if (at >= 0) {
            const qsizetype comma = text.indexOf(QLatin1Char(','), at);
            at = comma < 0 ? -1 : comma + 1;
        }
    }
    return 0;
}

int SaveThresholdFile(const QString& path, const CThresholdFile& file)
{
    CThresholdStorage storage(path);
    if (const int r = storage.WriteHeader(file.mono, int(file.ranges.size()), file.includeMono, file.overlay))
        return r;
    // Any failure returns before Commit, so the file on disk stays as it was. Higher-numbered keys
    // from a longer earlier list are not removed here; the count in the header keeps
    // LoadThresholdFile from reading them.
    for (std::size_t i = 0; i < file.ranges.size(); ++i)
        if (const int r = storage.WriteSelection(int(i), file.ranges[i]))
            return r;
    return storage.Commit();
}

int LoadThresholdFile(const QString& path, bool intensityMode, CThresholdFile* out)
{
    CThresholdStorage storage(path);
    int failed = 0;
    // The mode is the one value that must be present. ReadString has already reported a missing
    // one, so the plain return below adds no second message.
    const int mono = storage.ReadMonoImage(&failed);
    if (failed)
        return kMsgReadError;
    if (intensityMode && mono == 0)
        return ReportError(kMsgThresholdFileIsColor);
    if (!intensityMode && mono != 0)
        return ReportError(kMsgThresholdFileIsIntensity);
    // Filled locally and moved out at the end, which keeps `out` untouched on the failures above.
    CThresholdFile file;
    file.mono = intensityMode;
    // Null keeps a missing value silent. A zero or negative count runs no loop and gives an empty
    // list.
    const int count = storage.ReadNumSelections(nullptr);
    file.includeMono = storage.ReadIncludeMonoPixels(nullptr) != 0;
    const int overlay = storage.ReadOverlay(nullptr);
    // The dialog's list has no entry outside 0..4.
    file.overlay = overlay >= 0 && overlay <= 4 ? overlay : 0;
    // A damaged count is not trusted: the ranges end at the first key that is missing,
    // which is reported once.
    for (int i = 0; i < count; ++i) {
        CRangeValues v;
        if (storage.ReadSelection(i, &v))
            break;
        try {
            file.ranges.push_back(v);
        } catch (const std::bad_alloc&) {
            // Running out of memory keeps the ranges read so far, and the load still returns 0.
            ReportError(kMsgNoMemoryCloseApplications);
            break;
        }
    }
    *out = std::move(file);
    return 0;
}
