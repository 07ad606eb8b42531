#pragma once
#include "basic/BasicHost.h"
#include "basic/BasicInterpreter.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace basictest {

// A host that records what the macro shows and answers message boxes from a list.
class FakeHost : public basic::Host {
public:
    QStringList printed;
    QStringList shown;        // "title|prompt|buttons"
    QStringList keys;
    QList<int> answers;       // MsgBox results, in order; vbOK when none are left
    QStringList inputs;       // InputBox results; an empty list cancels
    int beeps = 0;

    int msgBox(const QString& prompt, int buttons, const QString& title) override
    {
        shown << QString("%1|%2|%3").arg(title, prompt).arg(buttons);
        return answers.isEmpty() ? basic::vbOK : answers.takeFirst();
    }
    bool inputBox(const QString& prompt, const QString& title, const QString& def, QString* result) override
    {
        shown << QString("%1|%2|%3").arg(title, prompt, def);
        if (inputs.isEmpty())
            return false;
        *result = inputs.takeFirst();
        return true;
    }
    void beep() override { ++beeps; }
    void debugPrint(const QString& text) override { printed << text; }
    void sendKeys(const QString& k, bool) override { keys << k; }
    // Files the editor asked to write; none are written while `refuseWrites` holds.
    bool writeFile(const QString& path, const QByteArray& bytes) override
    {
        if (refuseWrites)
            return false;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
            return false;
        written << path;
        return true;
    }
    QStringList written;
    bool refuseWrites = false;
};

struct RunOutcome {
    bool parsed = false;
    QString parseError;
    int parseLine = 0;
    basic::RunResult result;
    QStringList printed;
};

// Loads and runs Sub Main of the code with a fresh interpreter and the given host.
inline RunOutcome RunMain(const QString& code, FakeHost* host = nullptr, const QString& prelude = QString())
{
    FakeHost own;
    FakeHost* h = host ? host : &own;
    basic::Interpreter in;
    in.setHost(h);
    in.setHostName("Velmora Pro");
    RunOutcome out;
    out.parsed = in.load(code, prelude, &out.parseError, &out.parseLine);
    if (out.parsed)
        out.result = in.run();
    out.printed = h->printed;
    return out;
}

// The macro parsed and its run ended in that error, at that line (0: any line).
inline ::testing::AssertionResult EndedWithError(const RunOutcome& o, int number, int line = 0)
{
    if (!o.parsed)
        return ::testing::AssertionFailure() << "does not parse: " << o.parseError.toStdString();
    if (o.result.reason != basic::EndReason::Error)
        return ::testing::AssertionFailure() << "ended without an error";
    if (o.result.error.number != number || (line && o.result.error.line != line))
        return ::testing::AssertionFailure() << "error " << o.result.error.number << " at line " << o.result.error.line
                                             << ": " << o.result.error.description.toStdString();
    return ::testing::AssertionSuccess();
}

// The macro parsed, ran to its end and printed these lines.
inline ::testing::AssertionResult RanAndPrinted(const RunOutcome& o, const QStringList& lines)
{
    if (!o.parsed)
        return ::testing::AssertionFailure() << "does not parse: " << o.parseError.toStdString();
    if (o.result.reason != basic::EndReason::Completed)
        return ::testing::AssertionFailure() << "ended early: " << o.result.error.description.toStdString();
    if (o.printed != lines)
        return ::testing::AssertionFailure() << "printed " << o.printed.join(" | ").toStdString() << " instead of "
                                             << lines.join(" | ").toStdString();
    return ::testing::AssertionSuccess();
}

// Runs the body inside "Sub Main" and gives what it printed, then any error as "ERR n@line: text"
// with the line counted within the body.
inline QString RunBody(const QString& body, FakeHost* host = nullptr)
{
    const RunOutcome o = RunMain("Sub Main\n" + body + "\nEnd Sub\n", host);
    if (!o.parsed)
        return QString("PARSE@%1: %2").arg(o.parseLine - 1).arg(o.parseError);
    QString s = o.printed.join('|');
    if (o.result.reason == basic::EndReason::Error)
        s += QString("ERR %1@%2: %3").arg(o.result.error.number).arg(o.result.error.line - 1).arg(o.result.error.description);
    if (o.result.reason == basic::EndReason::Halted)
        s += "HALTED";
    return s;
}

} // namespace basictest
