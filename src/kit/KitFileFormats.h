#pragma once
// The kit's file format codes and the values of its file information.

namespace kit {

// File format codes. They travel through the save dialog's record and the diagnostics
// table, so the numbers are fixed.
constexpr int FormatPcx = 1;
constexpr int FormatGif = 2;
constexpr int FormatTiff = 3;
constexpr int FormatTga = 4;
constexpr int FormatKitCompressed = 5;   // no codec
constexpr int FormatBmp = 6;
constexpr int FormatJpeg = 10;
constexpr int FormatOs2Bmp = 14;         // OS/2 1.x header
constexpr int FormatWmf = 15;            // read only
constexpr int FormatEps = 16;            // no codec
constexpr int FormatMacPaint = 51;       // read only
constexpr int FormatGem = 52;            // no codec
constexpr int FormatMsPaint = 53;        // no codec
constexpr int FormatWpg = 54;            // read only
constexpr int FormatSun = 55;
constexpr int FormatPict = 56;
constexpr int FormatOs2Bmp2 = 74;        // OS/2 2.x header
constexpr int FormatPng = 75;
constexpr int FormatPsd = 76;
constexpr int FormatFlashPixFirst = 80;  // 80..83: no codec
constexpr int FormatFlashPixLast = 83;
constexpr int FormatBmpRle = 84;
constexpr int FormatTiffCmyk = 85;
constexpr int FormatTiffPackBits = 87;
constexpr int FormatTiffPackBitsCmyk = 88;
constexpr int FormatDicomGray = 89;      // read only
constexpr int FormatDicomColor = 90;     // read only
constexpr int FormatIco = 91;
constexpr int FormatCur = 92;
constexpr int FormatTiffYcc = 93;
constexpr int FormatTiffPackBitsYcc = 95;
constexpr int FormatExifTiff = 96;
constexpr int FormatExifTiffYcc = 97;
constexpr int FormatTiffLzw = 110;
constexpr int FormatTiffDeflate = 111;
constexpr int FormatCals = 112;
constexpr int FormatPhotoCd = 113;

constexpr int ErrBadQuality = -21;      // quality factor out of range

} // namespace kit
