/*
 * Loads a small help folder written by the test and checks what the catalogue makes of it. The
 * contents file supplies the page tree and titles, the contexts file maps numbers to pages, and
 * the pages themselves supply the text to search. The expected results depend on the exact wording
 * of these files, so a changed sentence in a page can change the hit counts and the order of
 * results.
 */
#include "core/HelpCatalog.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {
// Three pages, their contents (one bad line among them) and their contexts.
QString helpFolder()
{
    // Each line holds a level, a title and a page, parted by tabs. The line without tabs and the
    // one whose page is only blanks are both dropped, so six lines give four entries.
    const QString dir = testsupport::freshDir("help");
    testsupport::writeFile(dir + "/contents.txt", "0\tStart\tindex.html\n"
                                                  "1\tThe Basic language\tbasic.html\n"
                                                  "not a line\n"
                                                  "1\tNo page\t  \r\n"
                                                  "2\tLoops\tbasic.html#loops\n"
                                                  "0\tMessages\tmessages.html\n");
    // The line with x instead of a number is skipped, and the second line for 11005 must not
    // replace the first.
    testsupport::writeFile(dir + "/contexts.txt", "11005\tmessages.html#m11005\n"
                                                  "65536\tbasic.html\n"
                                                  "x\tindex.html\n"
                                                  "11005\tindex.html\n");
    testsupport::writeFile(dir + "/index.html",
                           "<html><head><style>table { color: red }</style></head>"
                           "<body><h1>Start</h1><p>Open an image, then measure it.</p></body></html>");
    testsupport::writeFile(dir + "/basic.html",
                           "<html><body><h1>Basic</h1><table><tr><td>For ... Next loops</td></tr></table>"
                           "<p>A loop runs; a loop ends. Texts compare &amp; join with &lt;&gt;.</p></body></html>");
    testsupport::writeFile(dir + "/messages.html",
                           "<html><body><a name=\"m11005\"></a><p>The macro is still running; end the loop.</p></body></html>");
    return dir;
}
} // namespace

TEST(HelpCatalog, ReadsContentsAndContextsSkippingBadLines)
{
    // Load takes the folder without a trailing slash.
    CHelpCatalog c;
    ASSERT_TRUE(c.Load(helpFolder()));
    ASSERT_EQ(c.Contents().size(), 4);
    // Index 2 is the Loops entry only because the two unusable lines before it leave no gap.
    EXPECT_EQ(c.Contents()[2].level, 2);
    EXPECT_EQ(c.Contents()[2].page, "basic.html#loops");
    // The first line of a context wins.
    EXPECT_EQ(c.PageOf(11005), "messages.html#m11005");
    EXPECT_EQ(c.PageOf(65536), "basic.html");
    // An unknown context gives an empty page, not an error.
    EXPECT_EQ(c.PageOf(4), "");
    EXPECT_EQ(c.TitleOf("basic.html#loops"), "Loops");
    // No contents entry names this anchor, so the title is looked up again without the part after
    // the #.
    EXPECT_EQ(c.TitleOf("messages.html#m11005"), "Messages"); // the page's own title
}

TEST(HelpCatalog, MissingContentsIsNoCatalogue)
{
    CHelpCatalog c;
    // Without a contents file Load fails, but the object stays usable: its contents are empty and
    // a search finds nothing.
    EXPECT_FALSE(c.Load(testsupport::freshDir("nohelp")));
    EXPECT_TRUE(c.Contents().isEmpty());
    EXPECT_TRUE(c.Search("loop").isEmpty());
}

TEST(HelpCatalog, SearchFindsPagesHoldingEveryWord)
{
    CHelpCatalog c;
    ASSERT_TRUE(c.Load(helpFolder()));
    struct Case {
        const char* query;
        std::vector<QString> pages; // most hits first
    };
    // A query matches a page only if all its words occur there, and pages with more hits come
    // first. "loop" occurs three times in basic.html, counting the one inside "loops", and once in
    // messages.html. A query of blanks finds nothing instead of everything.
    const Case cases[] = {
        {"loop", {"basic.html", "messages.html"}}, // three hits, then one
        {"LOOP macro", {"messages.html"}},         // every word, any letter case
        {"image measure", {"index.html"}},
        {"table", {}},                              // markup and styles are no text
        {"red", {}},
        {"&amp;", {}},
        {"& join", {"basic.html"}},                 // entities are read as their characters
        {"<>", {"basic.html"}},
        {"   ", {}},
    };
    for (const Case& k : cases) {
        std::vector<QString> pages;
        for (const CHelpCatalog::Hit& h : c.Search(k.query))
            pages.push_back(h.page);
        // Comparing the lists whole checks the order as well as the pages.
        EXPECT_EQ(pages, k.pages) << k.query;
    }
    // The title comes from the contents file, not from the page's own heading, which is just
    // "Basic".
    EXPECT_EQ(c.Search("loop").front().title, "The Basic language");
    // A page whose title holds every word comes first, however often others use them.
    testsupport::writeFile(c.Folder() + "loops.html", "<html><head><title>Loop</title></head><body>x</body></html>");
    // The page was written after the first load, so a second catalogue reads the folder anew. The
    // contents file does not list loops.html, yet it is found and takes its title from its own
    // markup. Its text has no "loop", but the title match puts it ahead of basic.html with three
    // hits. The path built above relies on Folder() ending in a slash.
    CHelpCatalog again;
    ASSERT_TRUE(again.Load(c.Folder()));
    EXPECT_EQ(again.Search("loop").front().page, "loops.html");
}
