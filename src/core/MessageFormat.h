#pragma once
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <variant>

// One argument of a printf-style message text.
class FmtArg {
public:
    FmtArg(int v) : m_v(std::int64_t(v)) {}
    FmtArg(long v) : m_v(std::int64_t(v)) {}
    FmtArg(long long v) : m_v(std::int64_t(v)) {}
    FmtArg(unsigned v) : m_v(std::uint64_t(v)) {}
    FmtArg(unsigned long v) : m_v(std::uint64_t(v)) {}
    FmtArg(unsigned long long v) : m_v(std::uint64_t(v)) {}
    FmtArg(double v) : m_v(v) {}
    FmtArg(const QString& v) : m_v(v) {}
    FmtArg(const char* v) : m_v(QString::fromUtf8(v)) {}

    const std::variant<std::int64_t, std::uint64_t, double, QString>& value() const { return m_v; }

private:
    std::variant<std::int64_t, std::uint64_t, double, QString> m_v;
};

// Fills a printf-style text (%d %i %u %x %X %o %c %s %f %e %g %%, with flags, width,
// precision and the h/l/ll length letters) with typed arguments. A placeholder that has no
// argument, or whose argument is of the wrong kind, stays in the text as it stands, so a
// bad text can never misbehave. Numbers are written with "." whatever the locale.
QString FormatMessageText(const QString& format, std::initializer_list<FmtArg> args);

// Texts put into messages and the error log stay short enough to lay out and to log: a
// longer text keeps its start and its end with "..." in place of its middle, so a path
// still shows its folder and its file name.
constexpr qsizetype kMaxMessageArgument = 300; // a file name or path within a message
constexpr qsizetype kMaxMessageText = 2000;    // a whole message
QString ElideMiddle(const QString& text, qsizetype maxLength);
