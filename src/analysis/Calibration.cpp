/*
 * Converts between image pixels and calibrated positions with a 2 x 3 matrix, gives pixel levels
 * calibrated intensities from a table, and keeps both in a .cal file named after the image. The XY
 * methods meet in SolveThreePoints, which writes m; the methods that calibrate intensity meet in
 * replaceTable, which fills m_table and m_entries. One flag for each half tells whether it is in
 * force, and m_modified tells that there is something to save. Load tells version 3 text from the
 * older binary record. m_maxIntensities sizes a new table, so it has to be right before an
 * intensity calibration is made.
 */
#include "Calibration.h"

#include "ColumnNames.h"

#include "MeasurementSink.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/IniFile.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/Numbers.h"
#include "core/SafeFile.h"
#include "core/StringTable.h"

#include <QFile>
#include <QStringDecoder>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int kProgressSaving = 110;
constexpr int kProgressLoading = 111;
constexpr int kSignatureOld = 20114;
constexpr int kSignatureV003 = 20987;

constexpr int kLegacySize = 2382;
constexpr int kMaxLevels = 65536;
constexpr qsizetype kProfileMax = 127;
const char* const kSection = "Calibration";

// Three corners of a right triangle, so they are not on one line and SolveThreePoints can solve
// from them; solved onto themselves they give the identity matrix.
const CIntPoint kDefaultPoints[3] = {{0, 0}, {100, 0}, {100, 100}};

// Shortest text that reads back to the same double, whatever the locale.
QByteArray formatDouble(double v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QByteArray(buf, int(r.ptr - buf));
}

// Rounds half away from zero; what cannot be an int reads as 0.
int safeRound(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= 2147483647.0)
        return 0;
    return RoundToInt(v);
}

// The line through both points, also used beyond them to extend the table to its ends. Equal x
// values would divide by zero and give 0 instead.
double interpolateLinear(double x0, double y0, double x1, double y1, double x)
{
    if (x1 == x0)
        return 0.0;
    const double s = (y1 - y0) / (x1 - x0);
    return y0 - s * x0 + s * x;
}

// Puts the value together byte by byte, so the host's byte order and the alignment of p do not
// matter. The cast to int16_t brings back the sign: FF FF reads as -1.
int le16(const unsigned char* p) { return std::int16_t(std::uint16_t(p[0] | (p[1] << 8))); }
double leDouble(const unsigned char* p)
{
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i)
        u = (u << 8) | p[i];
    return std::bit_cast<double>(u);
}
// A NUL-terminated text that may lack its NUL within its field.
QString fieldText(const unsigned char* p, int size)
{
    int n = 0;
    while (n < size && p[n] != 0)
        ++n;
    return QString::fromLatin1(reinterpret_cast<const char*>(p), n);
}

// Our files are UTF-8; files written on Windows hold ANSI text, read as Latin-1.
QString fileText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

CCalibration::CCalibration()
{
    Reset();
}

void CCalibration::Reset()
{
    m_xyCalibrated = false;
    m_intensityCalibrated = false;
    m_modified = false;
    intensityMethod = 0;
    m_table.clear();
    m_table.shrink_to_fit();
    m_entries = 0;
    m_maxIntensities = 256;
    for (int i = 0; i < 3; ++i)
        referencePoints[std::size_t(i)] = kDefaultPoints[i];
}

CIntPoint CCalibration::CalibratedToPixel(const CDoublePoint& c) const
{
    if (!m_xyCalibrated)
        return {safeRound(c.x), safeRound(c.y)};
    // A pixel maps to x' = m[0] x + m[1] y + m[2] and y' = m[3] x + m[4] y + m[5]; this solves the
    // two for x and y. den is the negated determinant of the 2 x 2 part. When it is zero no single
    // pixel belongs to the point, and the answer is (0, 0).
    const double den = m[3] * m[1] - m[4] * m[0];
    if (den == 0.0 || !std::isfinite(den))
        return {0, 0};
    const double x = (c.y * m[1] - c.x * m[4] + m[2] * m[4] - m[5] * m[1]) / den;
    double y = 0.0;
    // y comes from putting x back into an equation that still holds y. With the identity matrix
    // m[1] is 0, so the second one is used; both cannot be 0 here, since den would be 0 too.
    if (m[1] != 0.0)
        y = (c.x - x * m[0] - m[2]) / m[1];
    else if (m[4] != 0.0)
        y = (c.y - m[5] - x * m[3]) / m[4];
    return {safeRound(x), safeRound(y)};
}

double CCalibration::tableNoLongerValid(int v)
{
    UncalibrateIntensity();
    ReportError(kMsgCalibrationInvalid);
    return double(v);
}

void CCalibration::UncalibrateXY()
{
    if (m_xyCalibrated)
        m_modified = true;
    m_xyCalibrated = false;
}

void CCalibration::UncalibrateIntensity()
{
    if (m_intensityCalibrated)
        m_modified = true;
    m_intensityCalibrated = false;
}

// Finds the matrix that takes three pixels onto three calibrated points. a, b and c are the rows
// of the inverse of the matrix with rows (X, Y, 1), so each coefficient is a weighted sum of
// calibrated coordinates. m_xyCalibrated is left to the callers. A failure at the second check has
// already overwritten m, so CalibrateThreePoints has to reset it.
int CCalibration::SolveThreePoints(const CIntPoint pixel[3], const CDoublePoint calibrated[3])
{
    const double X0 = pixel[0].x, Y0 = pixel[0].y, X1 = pixel[1].x, Y1 = pixel[1].y;
    const double X2 = pixel[2].x, Y2 = pixel[2].y;
    const double det = X0 * (Y1 - Y2) - X1 * (Y0 - Y2) + X2 * (Y0 - Y1);
    // det is twice the signed area of the pixel triangle: 0 for points on one line, 10000 for the
    // default points. The negated comparison also turns away NaN.
    if (!(std::fabs(det) >= 1e-15))
        return ReportError(kMsgColinear);
    const double a[3] = {(Y1 - Y2) / det, (Y2 - Y0) / det, (Y0 - Y1) / det};
    const double b[3] = {(X2 - X1) / det, (X0 - X2) / det, (X1 - X0) / det};
    const double c[3] = {(X1 * Y2 - X2 * Y1) / det, (X2 * Y0 - X0 * Y2) / det, (X0 * Y1 - X1 * Y0) / det};
    const CDoublePoint* q = calibrated;
    m[0] = a[0] * q[0].x + a[1] * q[1].x + a[2] * q[2].x;
    m[1] = b[0] * q[0].x + b[1] * q[1].x + b[2] * q[2].x;
    m[2] = c[0] * q[0].x + c[1] * q[1].x + c[2] * q[2].x;
    m[3] = a[0] * q[0].y + a[1] * q[1].y + a[2] * q[2].y;
    m[4] = b[0] * q[0].y + b[1] * q[1].y + b[2] * q[2].y;
    m[5] = c[0] * q[0].y + c[1] * q[1].y + c[2] * q[2].y;
    // Calibrated points on one line give a matrix that CalibratedToPixel could not invert; this is
    // its den.
    if (!(std::fabs(m[3] * m[1] - m[4] * m[0]) >= 1e-15))
        return ReportError(kMsgColinear);
    m_modified = true;
    return 0;
}

int CCalibration::ResetXYMatrix()
{
    const CDoublePoint same[3] = {{0, 0}, {100, 0}, {100, 100}};
    const int r = SolveThreePoints(kDefaultPoints, same);
    m_xyCalibrated = false;
    return r;
}

int CCalibration::CalibrateThreePoints(const CIntPoint pixel[3], const CDoublePoint calibrated[3])
{
    const int r = SolveThreePoints(pixel, calibrated);
    if (r != 0) {
        ResetXYMatrix();
        return r;
    }
    m_xyCalibrated = true;
    return 0;
}

int CCalibration::CalibrateTranslation(const CIntPoint& pixel, const CDoublePoint& calibrated)
{
    // Moves the default triangle without turning or scaling it. Pixel (10, 20) onto (15, 50) gives
    // dx = 5 and dy = 30, so pixel (0, 0) becomes (5, 30).
    const double dx = calibrated.x - pixel.x;
    const double dy = calibrated.y - pixel.y;
    const CDoublePoint onto[3] = {{dx, dy}, {100 + dx, dy}, {100 + dx, 100 + dy}};
    return CalibrateThreePoints(kDefaultPoints, onto);
}

int CCalibration::CalibrateScaling(double pixelDistance, double calibratedDistance)
{
    if (!(pixelDistance >= 1e-15))
        return ReportError(kMsgScaleTooSmall);
    // Starts from the identity, so repeated scalings do not multiply up; its offsets are 0 and
    // stay 0. 200 pixels for 50 units give k = 0.25, and pixel (40, 80) becomes (10, 20). The
    // reset also clears the flag, so the flag has to be set after it.
    ResetXYMatrix();
    const double k = calibratedDistance / pixelDistance;
    for (double& v : m)
        v *= k;
    m_modified = true;
    m_xyCalibrated = true;
    return 0;
}

// Takes a new table as a whole. When memory runs out the intensity calibration is dropped and the
// error reported here, so callers return kMsgNoMemory without a second report.
bool CCalibration::replaceTable(const double* values, int count)
{
    try {
        m_table.assign(values, values + count);
    } catch (const std::bad_alloc&) {
        m_table.clear();
        m_entries = 0;
        m_intensityCalibrated = false;
        ReportError(kMsgNoMemory);
        return false;
    }
    m_entries = count;
    return true;
}

int CCalibration::CalibrateIntensity(const double pixel[2], const double calibrated[2], const QString& units)
{
    // Two equal pixel values give no line.
    if (pixel[0] == pixel[1] || !std::isfinite(pixel[0] - pixel[1]))
        return ReportError(kMsgTooFewPoints);
    m_modified = true;
    // A line through both points, worked out for each level: 50 onto 1.0 and 150 onto 3.0 give
    // slope 0.02 and offset 0, so level 100 reads 2.0.
    const double slope = (calibrated[0] - calibrated[1]) / (pixel[0] - pixel[1]);
    const double offset = calibrated[0] - pixel[0] * slope;
    std::vector<double> t(std::size_t(std::max(m_maxIntensities, 0)));
    for (std::size_t v = 0; v < t.size(); ++v)
        t[v] = double(v) * slope + offset;
    if (!replaceTable(t.data(), int(t.size())))
        return kMsgNoMemory;
    m_intensityCalibrated = true;
    intensityUnits = units;
    return 0;
}

// Fills the levels that no row gave, in place: first both ends, then the gaps between. It needs at
// least two given levels, which CalibrateFromWorksheet checks, because a missing end is extended
// along the line of its two nearest given levels. With 10 onto 5 and 20 onto 25, level 0 gets -15,
// level 15 gets 15 and level 255 of 256 gets 495.
void CCalibration::buildIntensityTable(std::vector<double>& value, std::vector<char>& given) const
{
    const int n = int(value.size());
    auto firstTwoUp = [&](int from, int* a, int* b) {
        *a = *b = -1;
        for (int i = from; i < n; ++i)
            if (given[std::size_t(i)]) {
                if (*a < 0)
                    *a = i;
                else {
                    *b = i;
                    return;
                }
            }
    };
    if (!given[0]) {
        int a, b;
        firstTwoUp(1, &a, &b);
        if (b >= 0)
            value[0] = interpolateLinear(a, value[std::size_t(a)], b, value[std::size_t(b)], 0);
        given[0] = 1;
    }
    if (!given[std::size_t(n - 1)]) {
        int a = -1, b = -1;
        for (int i = n - 2; i >= 0; --i)
            if (given[std::size_t(i)]) {
                if (b < 0)
                    b = i;
                else {
                    a = i;
                    break;
                }
            }
        if (a >= 0)
            value[std::size_t(n - 1)] = interpolateLinear(a, value[std::size_t(a)], b, value[std::size_t(b)], n - 1);
        given[std::size_t(n - 1)] = 1;
    }
    int p = 0;
    for (int q = 1; q < n; ++q) {
        if (!given[std::size_t(q)])
            continue;
        for (int v = p + 1; v < q; ++v)
            value[std::size_t(v)] = interpolateLinear(p, value[std::size_t(p)], q, value[std::size_t(q)], v);
        p = q;
    }
}

int CCalibration::CalibrateFromWorksheet(IMeasurementSink* sheet, int pixelColumn, int calibratedColumn,
                                         const QString& units)
{
    if (!sheet)
        return ReportError(kMsgNoWorksheet);
    if (sheet->GetColumnLength(pixelColumn) != sheet->GetColumnLength(calibratedColumn))
        return ReportError(kMsgColumnLengths);
    const int n = m_maxIntensities;
    if (n < 2)
        return ReportError(kMsgTooFewPoints);
    std::vector<double> value;
    std::vector<char> given;
    try {
        value.assign(std::size_t(n), 0.0);
        given.assign(std::size_t(n), 0);
    } catch (const std::bad_alloc&) {
        return ReportError(kMsgNoMemory);
    }
    int rows = 0;
    int distinct = 0;
    for (int row = 0; row < n; ++row) {
        if (!sheet->IsCellNumber(pixelColumn, row) || !sheet->IsCellNumber(calibratedColumn, row))
            break;
        // Fractions are cut off, so 12.7 counts as level 12. The range check below is written
        // negated so that NaN is refused before the value becomes an index.
        const double pv = std::trunc(sheet->GetCellNumber(pixelColumn, row));
        if (!(pv >= 0 && pv < n)) {
            const QString text = FormatMessageText(StringTable::Get(kMsgBadPixelValue),
                                                   {row + 1, ColumnLetters(pixelColumn)});
            ShowAndLogError(text, kMsgBadPixelValue);
            return kMsgBadPixelValue;
        }
        const auto p = std::size_t(pv);
        value[p] = sheet->GetCellNumber(calibratedColumn, row);
        if (!given[p])
            ++distinct;
        given[p] = 1;
        ++rows;
    }
    // One pixel value, however often repeated, gives no line either.
    if (rows < 2 || distinct < 2)
        return ReportError(kMsgTooFewPoints);
    buildIntensityTable(value, given);
    if (!replaceTable(value.data(), n))
        return kMsgNoMemory;
    m_intensityCalibrated = true;
    intensityUnits = units;
    m_modified = true;
    return 0;
}

void CCalibration::CopyFrom(const CCalibration& o)
{
    referencePoints = o.referencePoints;
    distanceUnits = o.distanceUnits;
    areaUnits = o.areaUnits;
    intensityUnits = o.intensityUnits;
    m_imageHeight = o.m_imageHeight;
    m_xyCalibrated = o.m_xyCalibrated;
    m = o.m;
    m_intensityCalibrated = o.m_intensityCalibrated;
    m_modified = o.m_modified;
    m_maxIntensities = o.m_maxIntensities;
    m_entries = o.m_entries;
    if (!o.m_table.empty()) {
        std::vector<double> t;
        try {
            t.assign(std::size_t(std::max(m_maxIntensities, 0)), 0.0);
        } catch (const std::bad_alloc&) {
            ReportError(kMsgNoMemory);
            m_intensityCalibrated = false;
            return;
        }
        // The new table has one entry for each of m_maxIntensities levels, but only as many are
        // copied as the other table holds and its m_entries counts. 256 entries going into a table
        // of 4096 levels leave the other 3840 at 0.
        const std::size_t valid = std::min({t.size(), o.m_table.size(), std::size_t(std::max(o.m_entries, 0))});
        std::copy_n(o.m_table.begin(), valid, t.begin());
        m_table = std::move(t);
    }
}

QString CCalibration::GetFileName(const QString& imagePath)
{
    return QStringLiteral("%1.%2").arg(GetPathWithoutExtension(imagePath), QStringLiteral("cal"));
}

int CCalibration::Save(const QString& imagePath, const AnalysisProgress& progress)
{
    const QString fileName = GetFileName(imagePath);
    // Load takes a missing file for an uncalibrated image, so an old file has to go, or its
    // calibration would come back with the image.
    if (!m_xyCalibrated && !m_intensityCalibrated) {
        if (QFile::exists(fileName))
            QFile::remove(fileName);
        m_modified = false;
        return 0;
    }
    QByteArray text;
    auto line = [&](const char* key, const QByteArray& value) {
        text += key;
        text += '=';
        text += value;
        text += '\n';
    };
    const int n = m_maxIntensities;
    text += "[Calibration]\n";
    line("FileVersion", "3");
    // A unit text is one value line: a line break in it (an old record may hold one) would
    // begin keys of its own and hide the real ones.
    auto unit = [](QString u) { return u.replace('\r', ' ').replace('\n', ' ').toUtf8(); };
    line("DistanceUnits", unit(distanceUnits));
    line("AreaUnits", unit(areaUnits));
    line("IntensityUnits", unit(intensityUnits));
    line("XYCalibrated", m_xyCalibrated ? "1" : "0");
    line("IntensityCalibrated", m_intensityCalibrated ? "1" : "0");
    line("MaxIntensities", QByteArray::number(n));
    const char* keys[6] = {"CM00", "CM01", "CM02", "CM10", "CM11", "CM12"};
    for (int i = 0; i < 6; ++i)
        line(keys[i], formatDouble(m[std::size_t(i)]));
    // Has to be the last line before the entries: loadTable looks for it and then takes the lines
    // that follow by their order.
    line("StartTable", QByteArray::number(n));
    if (m_intensityCalibrated) {
        char key[16];
        for (int v = 0; v < n; ++v) {
            if (v % 20 == 0)
                OfferProgress(progress, v, n + 100, [] { return StringTable::Get(kProgressSaving); });
            std::snprintf(key, sizeof key, "I%-4.4d", v);
            // Entries the table does not hold are written uncalibrated.
            const double t = v < m_entries && std::size_t(v) < m_table.size() ? m_table[std::size_t(v)] : double(v);
            line(key, formatDouble(t));
        }
    }
    if (SafeFile::Write(fileName, text) != SafeFile::Status::Ok)
        return ReportErrorWithText(kMsgWriteError, fileName);
    m_modified = false;
    return 0;
}

int CCalibration::Load(const QString& imagePath, int imageHeight, const AnalysisProgress& progress)
{
    // Set before anything is read, as loadLegacyRecord turns the y axis with it.
    m_imageHeight = imageHeight;
    const QString fileName = GetFileName(imagePath);
    QByteArray bytes;
    const SafeFile::Status read = SafeFile::Read(fileName, &bytes);
    if (read == SafeFile::Status::Missing) {
        Reset();
        return 0;
    }
    int r = 0;
    if (read != SafeFile::Status::Ok) {
        r = ReportErrorWithText(kMsgReadError, fileName);
    } else {
        CIniDocument doc;
        doc.Parse(fileText(bytes));
        // Without this key the answer is the default 0, and the bytes go to loadLegacyRecord,
        // whose size and signature checks decide.
        if (doc.GetInt(u"Calibration", u"FileVersion", 0) == 3)
            r = loadVersion3(bytes, fileName, progress);
        else
            r = loadLegacyRecord(bytes, fileName);
    }
    // The loaders write members as they go. After a failure both flags and the table are cleared,
    // so a half-read calibration is not left in force.
    if (r != 0)
        Reset();
    return r;
}

int CCalibration::loadVersion3(const QByteArray& bytes, const QString& fileName, const AnalysisProgress& progress)
{
    CIniDocument doc;
    doc.Parse(fileText(bytes));
    auto text = [&](const char* key) { return doc.GetString(QString::fromLatin1(kSection), QString::fromLatin1(key)).left(kProfileMax); };
    auto integer = [&](const char* key, int* out) {
        const QString s = text(key);
        if (s.isEmpty())
            return false;
        *out = Numbers::AtoI(s);
        return true;
    };
    int version = 0, xy = 0, inten = 0, levels = 0;
    if (!integer("FileVersion", &version))
        return kMsgUnknownError;
    distanceUnits = text("DistanceUnits");
    areaUnits = text("AreaUnits");
    intensityUnits = text("IntensityUnits");
    if (!integer("XYCalibrated", &xy) || !integer("IntensityCalibrated", &inten) || !integer("MaxIntensities", &levels))
        return kMsgUnknownError;
    // The level count sizes the table: only what an image can have is taken.
    if (levels < 1 || levels > kMaxLevels)
        return ReportErrorWithText(kMsgBadCalibrationFile, fileName);
    m_xyCalibrated = xy != 0;
    m_intensityCalibrated = inten != 0;
    m_maxIntensities = levels;
    const char* keys[6] = {"CM00", "CM01", "CM02", "CM10", "CM11", "CM12"};
    for (int i = 0; i < 6; ++i)
        m[std::size_t(i)] = Numbers::AtoF(text(keys[i]));
    if (m_intensityCalibrated) {
        const int r = loadTable(bytes, fileName, progress);
        if (r != 0)
            return r;
    }
    m_modified = false;
    return 0;
}

int CCalibration::loadTable(const QByteArray& bytes, const QString& fileName, const AnalysisProgress& progress)
{
    const int n = m_maxIntensities;
    std::vector<double> t;
    try {
        t.assign(std::size_t(n), 0.0);
    } catch (const std::bad_alloc&) {
        return ReportError(kMsgNoMemory);
    }
    qsizetype pos = 0;
    const qsizetype size = bytes.size();
    // Hands out one line without its line end, LF or CR LF; a last line without LF counts too. The
    // views point into bytes, so no text is copied.
    auto nextLine = [&](QByteArrayView* out) {
        if (pos >= size)
            return false;
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = size;
        QByteArrayView l(bytes.constData() + pos, end - pos);
        if (l.endsWith('\r'))
            l.chop(1);
        *out = l;
        pos = end + 1;
        return true;
    };
    QByteArrayView l;
    bool found = false;
    while (nextLine(&l))
        if (l.startsWith("StartTable")) {
            found = true;
            break;
        }
    if (!found)
        return ReportErrorWithText(kMsgBadCalibrationFile, fileName);
    for (int v = 0; v < n; ++v) {
        if (v % 20 == 0)
            OfferProgress(progress, v, n, [] { return StringTable::Get(kProgressLoading); });
        if (!nextLine(&l))
            return ReportErrorWithText(kMsgBadCalibrationFile, fileName);
        const qsizetype eq = l.indexOf('=');
        // Entries go by position, so the key before the equals sign is not compared; a line
        // without that sign gives 0. Fewer than n lines fail the load.
        t[std::size_t(v)] = eq < 0 ? 0.0 : Numbers::AtoF(QString::fromLatin1(l.sliced(eq + 1)));
    }
    m_table = std::move(t);
    m_entries = n;
    return 0;
}

int CCalibration::loadLegacyRecord(const QByteArray& bytes, const QString& fileName)
{
    // The last field starts at 2369 and takes 13 bytes, which makes 2382, so after this check the
    // fixed offsets below lie within the bytes. The intensity table ends where that field starts:
    // 321 + 256 x 8 = 2369.
    if (bytes.size() < kLegacySize)
        return ReportErrorWithText(kMsgReadError, fileName);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const QString signature = fieldText(p, 35);
    if (signature != StringTable::Get(kSignatureOld) && signature != QLatin1String("Fenwa Calibration Data\n")
        && signature != StringTable::Get(kSignatureV003))
        return ReportErrorWithText(kMsgCorruptCalibrationFile, fileName);

    m_xyCalibrated = le16(p + 35) != 0;
    // Read without sign, so a stored -1 becomes 65535 and falls back to 0 like other values above
    // 2.
    const int method = std::uint16_t(le16(p + 319));
    intensityMethod = method >= 3 ? 0 : method;
    for (int i = 0; i < 6; ++i)
        m[std::size_t(i)] = leDouble(p + 39 + 8 * i);
    CIntPoint stored[3];
    for (int i = 0; i < 3; ++i)
        stored[i] = {le16(p + 95 + 12 * i), le16(p + 97 + 12 * i)};
    for (int i = 0; i < 3; ++i)
        referencePoints[std::size_t(i)] = stored[i];
    if (m_xyCalibrated) {
        // The record counts y upwards from the bottom row: solve the turned points onto
        // what the stored matrix made of them.
        CDoublePoint onto[3];
        CIntPoint turned[3];
        for (int i = 0; i < 3; ++i) {
            // Must come before SolveThreePoints, which overwrites the stored matrix. In an image
            // 100 rows high, a stored y of 0 turns into 99.
            onto[i] = PixelToCalibrated(stored[i]);
            turned[i] = {stored[i].x, m_imageHeight - stored[i].y - 1};
        }
        SolveThreePoints(turned, onto);
        for (int i = 0; i < 3; ++i)
            referencePoints[std::size_t(i)] = turned[i];
    }
    distanceUnits = fieldText(p + 291, 13);
    areaUnits = fieldText(p + 304, 13);
    m_intensityCalibrated = le16(p + 317) != 0;
    if (m_intensityCalibrated) {
        std::vector<double> t(std::size_t(std::max(m_maxIntensities, 256)), 0.0);
        for (int v = 0; v < 256; ++v)
            t[std::size_t(v)] = leDouble(p + 321 + 8 * v);
        m_table = std::move(t);
        // The record holds 256 levels even when the table is longer; m_entries marks where its
        // values end, and Save writes the levels beyond as uncalibrated.
        m_entries = 256;
    }
    intensityUnits = fieldText(p + 2369, 13);
    // Comes last, since SolveThreePoints sets it.
    m_modified = false;
    return 0;
}
