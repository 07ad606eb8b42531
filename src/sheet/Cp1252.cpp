/*
 * Converts between single-byte text and UTF-16 through one table for 0x80..0x9F; the other bytes
 * keep their value as code point. Decode indexes the table and Encode searches it, so each decoded
 * byte encodes back to itself.
 */
#include "Cp1252.h"

#include <QStringDecoder>

namespace Cp1252 {

namespace {
// 0x80..0x9F; the five holes of the code page map to the C1 controls of the same value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char encodeOne(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    // The euro sign U+20AC is at index 0 and becomes byte 0x80. U+0080 itself is not in the table
    // and becomes '?'.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return char(0x80 + i);
    return '?';
}
} // namespace

QString Decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // char may be signed, and a negative value would break the range test and the index.
        auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return out;
}

QByteArray Encode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i; // one character outside the plane, one '?'
        out += encodeOne(c);
    }
    return out;
}

QString DecodeUtf8OrCp1252(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Naming QString here makes the lazy decoder run now; hasError() would otherwise be asked too
    // early. A lone byte 0xE9 is invalid UTF-8 and so falls back to Decode.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return Decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace Cp1252
