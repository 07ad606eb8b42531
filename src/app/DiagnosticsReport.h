#pragma once
// The self-test behind About, Diagnostics: the spreadsheet control can be made, the macro
// engine has its window, and the imaging kit saves and loads a small picture in each of its
// file formats. Every result is a line of the text ("\r\n" at the end); nothing is reported.
#include <QString>
#include <array>

class CDiagnosticsReport {
public:
    struct Format {
        int code;
        const char* name;
    };
    // The formats in test order; "BMP" is "Windows BMP" again under a name of its own.
    static const std::array<Format, 34>& Formats();
    static constexpr const char* kTestFileName = "TeskProImageSaveDiagnosticsTestFile.";

    // The test file goes in a private folder made for the run (and removed after it);
    // tests may name the folder instead.
    void SetTestFolder(const QString& folder) { m_folder = folder; }

    QString Run();

private:
    void testSpreadsheetControl();
    void testMacroEngine();
    void testImagingKit();
    void testImagingKitIn(const QString& folder);

    QString m_text;
    QString m_folder;
};
