#pragma once
#include <QByteArray>
#include <QString>

// Windows code page 1252, which the spreadsheet files use for their texts.
namespace Cp1252 {

QString Decode(QByteArrayView bytes);
// Characters the code page cannot hold become '?'.
QByteArray Encode(QStringView text);

// Text files: UTF-8 when the bytes are valid UTF-8 (a byte-order mark is dropped),
// otherwise code page 1252.
QString DecodeUtf8OrCp1252(QByteArrayView bytes);

} // namespace Cp1252
