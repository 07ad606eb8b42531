#pragma once
#include <QList>
#include <QString>

namespace basic {

struct SearchOptions {
    bool matchCase = false;
    bool wholeWord = false; // both ends of the match on a word boundary
    bool up = false;        // towards the start of the text
};

struct TextMatch {
    int start = -1;
    int length = 0;
    bool wrapped = false; // found only after going round from the other end
    bool found() const { return start >= 0; }
};

// The next match of `what` after the selection [selStart, selEnd) (before it when searching
// up), going round once from the other end. A selection that is itself a match is passed
// over, so repeated searches step from match to match.
TextMatch FindText(const QString& text, const QString& what, int selStart, int selEnd, const SearchOptions& options);

// True when `what` matches the text at [start, start + length) exactly.
bool MatchesAt(const QString& text, const QString& what, int start, int length, const SearchOptions& options);

// The starts of every match from the beginning, none overlapping another.
QList<int> FindAll(const QString& text, const QString& what, const SearchOptions& options);

// The word the cursor is in or touches; empty between words.
QString WordAt(const QString& text, int position);

} // namespace basic
