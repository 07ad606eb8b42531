/*
 * Checks the text search functions on plain strings with cursor positions, without an editor. A
 * table drives FindText through direction, wrapping, case and whole-word rules, and separate tests
 * cover listing all matches, testing one exact range and finding the word at a cursor. Positions
 * are zero-based character offsets, and out-of-range ones must be tolerated.
 */
#include "basic/TextSearch.h"

#include <gtest/gtest.h>

using basic::FindText;
using basic::SearchOptions;

namespace {

struct FindCase {
    const char* name;
    const char* text;
    const char* what;
    int selStart, selEnd;
    SearchOptions options;
    int start; // -1: nowhere
    // Compared only when a match is expected; with start at -1 the value here has no effect.
    bool wrapped;
};

// The three flags are positional: match case, whole word, search upwards. Changing their order in
// SearchOptions would silently change what these constants mean.
const SearchOptions kDown{};
const SearchOptions kUp{false, false, true};
const SearchOptions kCase{true, false, false};
const SearchOptions kWord{false, true, false};
const SearchOptions kWordUp{false, true, true};

// A selected match is passed over, so repeated searches move on: with 3 to 5 selected in "ab ab
// ab" the next hit is 6. Upwards, a match counts if it starts before the cursor even when it ends
// after it, so cursor 4 finds the one at 3.
const FindCase kCases[] = {
    {"ignores case by default", "x = Alpha", "alpha", 0, 0, kDown, 4, false},
    {"match case passes other cases by", "alpha Alpha", "Alpha", 0, 0, kCase, 6, false},
    {"match case finds nothing", "ALPHA", "alpha", 0, 0, kCase, -1, false},
    {"from the cursor on", "ab ab ab", "ab", 4, 4, kDown, 6, false},
    {"a selection on a match goes to the next", "ab ab ab", "ab", 3, 5, kDown, 6, false},
    {"down wraps to the start", "ab ab ab", "ab", 6, 8, kDown, 0, true},
    {"the only match is found again after wrapping", "x ab y", "ab", 2, 4, kDown, 2, true},
    {"up finds the one before the selection", "ab ab ab", "ab", 6, 8, kUp, 3, false},
    {"up from inside a match finds that match", "ab ab ab", "ab", 4, 4, kUp, 3, false},
    {"up wraps to the end", "ab ab ab", "ab", 0, 2, kUp, 6, true},
    {"whole word skips parts of words", "Counter Count", "count", 0, 0, kWord, 8, false},
    {"whole word: underscore and digits are word characters", "a_b ab1 ab", "ab", 0, 0, kWord, 8, false},
    {"whole word at both ends of the text", "ab", "ab", 0, 0, kWord, 0, false},
    {"whole word up", "ab abc ab xab", "ab", 13, 13, kWordUp, 7, false},
    {"whole word with none", "abc xab", "ab", 0, 0, kWord, -1, false},
    {"no match", "Sub Main\nEnd Sub", "gamma", 0, 0, kDown, -1, false},
    {"empty text", "", "a", 0, 0, kDown, -1, false},
    {"empty search", "abc", "", 0, 0, kDown, -1, false},
    {"search longer than the text", "ab", "abc", 0, 0, kDown, -1, false},
    {"selection beyond the text is clamped", "ab ab", "ab", 40, 99, kUp, 3, false},
    {"across lines", "x\nab\nab", "ab", 2, 4, kDown, 5, false},
};

class FindTextTest : public ::testing::TestWithParam<FindCase> {};

} // namespace

TEST_P(FindTextTest, FindsTheExpectedMatch)
{
    const FindCase& c = GetParam();
    const basic::TextMatch m = FindText(c.text, c.what, c.selStart, c.selEnd, c.options);
    EXPECT_EQ(m.start, c.start);
    // Without a match only start is defined by these cases, so length and wrapped are left
    // unchecked.
    if (c.start >= 0) {
        EXPECT_EQ(m.length, QString(c.what).size());
        EXPECT_EQ(m.wrapped, c.wrapped);
    }
}

// GoogleTest accepts only letters, digits and underscores in a case name and needs each name to be
// unique. Every other character becomes an underscore, so two names that differ only in
// punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Cases, FindTextTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    QString n = QString::fromUtf8(info.param.name);
    for (QChar& ch : n)
        if (!ch.isLetterOrNumber())
            ch = u'_';
    return n.toStdString();
});

TEST(TextSearch, FindAllGivesNonOverlappingMatchesOnTheirBoundaries)
{
    // The search goes on after the end of each match: "aa" in "aaaa" gives 0 and 2, not the
    // overlapping 1.
    EXPECT_EQ(basic::FindAll("aaaa", "aa", kDown), (QList<int>{0, 2}));
    EXPECT_EQ(basic::FindAll("ab abc ab", "AB", kWord), (QList<int>{0, 7}));
    EXPECT_EQ(basic::FindAll("ab abc ab", "AB", kCase), QList<int>{});
    EXPECT_TRUE(basic::FindAll("", "a", kDown).isEmpty());
}

TEST(TextSearch, MatchesAtChecksTheExactRange)
{
    // The numbers are a start and a length. The failing calls change one thing each: letter case,
    // a letter following the word, a length of 4 for a five-letter text, a range running past the
    // end, and a negative start.
    EXPECT_TRUE(basic::MatchesAt("x Alpha", "alpha", 2, 5, kDown));
    EXPECT_FALSE(basic::MatchesAt("x Alpha", "alpha", 2, 5, kCase));
    EXPECT_FALSE(basic::MatchesAt("x Alphas", "alpha", 2, 5, kWord));
    EXPECT_FALSE(basic::MatchesAt("x Alpha", "alpha", 2, 4, kDown));
    EXPECT_FALSE(basic::MatchesAt("x Alpha", "alpha", 5, 5, kDown));
    EXPECT_FALSE(basic::MatchesAt("x Alpha", "alpha", -1, 5, kDown));
}

TEST(TextSearch, WordAtTheCursor)
{
    EXPECT_EQ(basic::WordAt("x = my_var + 1", 6), "my_var");
    EXPECT_EQ(basic::WordAt("x = my_var + 1", 4), "my_var"); // touching its start
    EXPECT_EQ(basic::WordAt("x = my_var + 1", 10), "my_var"); // touching its end
    // Offset 11 lies between a blank and the plus sign and touches no word. In the last call, 99
    // is pulled back to the end of "abc", which touches that word.
    EXPECT_EQ(basic::WordAt("x = my_var + 1", 11), "");
    EXPECT_EQ(basic::WordAt("", 0), "");
    EXPECT_EQ(basic::WordAt("abc", 99), "abc");
}
