/*
 * Finds literal text in a string by case, whole word and direction. The searches rest on forward
 * and backward, which let Qt find a candidate, test its word boundaries and move one place on when
 * they fail. Positions are int indexes and -1 means no match. Nothing is kept between calls, so a
 * caller steps on by passing the last match back as the selection.
 */
#include "TextSearch.h"

#include <algorithm>

namespace basic {
namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The ends of the text count as boundaries. In "cat_1" the match "cat" fails, as the underscore is
// a word character.
bool onBoundaries(const QString& text, int start, int length)
{
    const bool before = start > 0 && isWordChar(text[start - 1]);
    const bool after = start + length < text.size() && isWordChar(text[start + length]);
    return !before && !after;
}

Qt::CaseSensitivity sensitivity(const SearchOptions& o) { return o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive; }

// First match starting in [from, to], or -1.
int forward(const QString& text, const QString& what, int from, int to, const SearchOptions& o)
{
    // A whole word search for "cat" in "concat cat" rejects 3, and ++i lets indexOf go on from 4
    // to find 7.
    for (int i = std::max(from, 0); i <= to; ++i) {
        i = text.indexOf(what, i, sensitivity(o));
        if (i < 0 || i > to)
            return -1;
        if (!o.wholeWord || onBoundaries(text, i, int(what.size())))
            return i;
    }
    return -1;
}

// Last match starting in [from, to], or -1.
int backward(const QString& text, const QString& what, int from, int to, const SearchOptions& o)
{
    // A negative `to` must skip the loop, because lastIndexOf would count it from the end of the
    // text.
    for (int i = to; i >= std::max(from, 0); --i) {
        i = text.lastIndexOf(what, i, sensitivity(o));
        if (i < from)
            return -1;
        if (!o.wholeWord || onBoundaries(text, i, int(what.size())))
            return i;
    }
    return -1;
}

} // namespace

bool MatchesAt(const QString& text, const QString& what, int start, int length, const SearchOptions& options)
{
    if (what.isEmpty() || length != what.size() || start < 0 || start + length > text.size())
        return false;
    if (QStringView(text).mid(start, length).compare(what, sensitivity(options)) != 0)
        return false;
    return !options.wholeWord || onBoundaries(text, start, length);
}

TextMatch FindText(const QString& text, const QString& what, int selStart, int selEnd, const SearchOptions& options)
{
    const int n = int(text.size());
    const int w = int(what.size());
    if (w == 0 || w > n)
        return {};
    selStart = std::clamp(std::min(selStart, selEnd), 0, n);
    selEnd = std::clamp(std::max(selStart, selEnd), 0, n);
    const int last = n - w; // the last place a match can start
    int at;
    bool wrapped = false;
    if (!options.up) {
        at = forward(text, what, selEnd, last, options);
        if (at < 0) {
            // The second pass covers the whole text, so a selected match that is the only one is
            // found again, with wrapped set.
            at = forward(text, what, 0, last, options);
            wrapped = at >= 0;
        }
    } else {
        at = backward(text, what, 0, std::min(selStart - 1, last), options);
        if (at < 0) {
            at = backward(text, what, 0, last, options);
            wrapped = at >= 0;
        }
    }
    if (at < 0)
        return {};
    return {at, w, wrapped};
}

QList<int> FindAll(const QString& text, const QString& what, const SearchOptions& options)
{
    QList<int> starts;
    const int w = int(what.size());
    // An empty text would match at 0 forever, since at + w would not advance.
    if (w == 0)
        return starts;
    // Stepping by w keeps matches apart: "aa" in "aaaa" gives 0 and 2.
    for (int at = forward(text, what, 0, int(text.size()) - w, options); at >= 0;
         at = forward(text, what, at + w, int(text.size()) - w, options))
        starts << at;
    return starts;
}

QString WordAt(const QString& text, int position)
{
    position = std::clamp(position, 0, int(text.size()));
    // In "foo bar" position 3 still gives "foo", because this scan looks at the character before
    // the cursor.
    int b = position;
    while (b > 0 && isWordChar(text[b - 1]))
        --b;
    int e = position;
    while (e < text.size() && isWordChar(text[e]))
        ++e;
    return text.mid(b, e - b);
}

} // namespace basic
