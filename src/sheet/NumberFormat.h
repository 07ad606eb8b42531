#pragma once
#include <QString>
#include <vector>

// A cell's number format: "General" or a code of digit placeholders such as "0.000",
// "#,##0.00", "0%", "0.00E+00" with quoted or escaped literals, in up to three sections
// (positive;negative;zero). Codes it does not understand (dates, colours) show as General.
class NumberFormat {
public:
    explicit NumberFormat(const QString& code = QStringLiteral("General"));

    const QString& code() const { return m_code; }
    bool isGeneral() const { return m_sections.empty(); }
    QString format(double value) const;

    // General: up to ten significant digits, exponent form "1.5E+12" for large or tiny values.
    static QString General(double value);

private:
    struct Section {
        QString prefix, suffix;      // literals before and after the digits
        int intZeros = 0;            // '0' placeholders before the point
        int fracZeros = 0;           // '0' after the point
        int fracOptional = 0;        // '#' or '?' after the point
        bool thousands = false;
        bool percent = false;
        bool scientific = false;
        bool expPlus = false;        // E+ rather than E-
        int expDigits = 0;
        bool hasDigits = false;
    };
    static bool parseSection(QStringView s, Section* out);
    static QString apply(const Section& s, double magnitude);

    QString m_code;
    std::vector<Section> m_sections;
};
