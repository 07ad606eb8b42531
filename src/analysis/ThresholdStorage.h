#pragma once
// Threshold files ("*.thr"): the ranges of the threshold dialog with their mode, target
// plane and include-mono choice, in section "General" of an INI text.
#include "core/IniFile.h"

#include <QString>
#include <optional>
#include <vector>

// The six numbers of one range in the order the file keeps them.
struct CRangeValues {
    int hueFrom = 0, satTo = 0, intensityFrom = 0, hueTo = 0, satFrom = 0, intensityTo = 0;
    bool operator==(const CRangeValues&) const = default;
};

class CThresholdStorage {
public:
    explicit CThresholdStorage(QString path);

    // Keys gather in memory and reach the disk in one safe save (Commit), so a failed
    // save leaves the old file whole. Each returns 0 or the reported message id.
    int WriteHeader(bool mono, int count, bool includeMono, int overlay);
    int WriteSelection(int index, const CRangeValues& values);
    int Commit();

    // With `failed`, an empty value is reported and sets it; without, it is silent.
    int ReadMonoImage(int* failed);
    int ReadNumSelections(int* failed);
    int ReadIncludeMonoPixels(int* failed);
    int ReadOverlay(int* failed);
    // Non-zero when the key could not be read (reported); missing numbers are 0.
    int ReadSelection(int index, CRangeValues* values);

    static QString SelectionKey(int index);
    const QString& Path() const { return m_path; }

private:
    int WriteString(const QString& key, const QString& value);
    int WriteInt(const QString& key, int value);
    QString ReadString(const QString& key, int* failed);
    int ReadInt(const QString& key, int* failed);

    QString m_path;
    int m_selections = 0;
    std::optional<CIniDocument> m_read;
    std::optional<CIniDocument> m_write;
    bool m_writeFailed = false;
};

// What a threshold file holds once read.
struct CThresholdFile {
    bool mono = true;
    bool includeMono = false;
    int overlay = 0; // 0..4
    std::vector<CRangeValues> ranges;
};

// Writes the header and the ranges; 0 or the reported failure.
int SaveThresholdFile(const QString& path, const CThresholdFile& file);
// Reads a file for the dialog of the given mode. 0 with `out` filled (its ranges may be
// empty); otherwise the failure, reported, and `out` untouched: kMsgReadError when the
// mode cannot be read, kMsgThresholdFileIsColor or kMsgThresholdFileIsIntensity for a file
// of the other mode.
int LoadThresholdFile(const QString& path, bool intensityMode, CThresholdFile* out);
