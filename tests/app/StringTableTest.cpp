/*
 * Checks message lookup by number and the parsing of table text with its escapes.
 */
#include "app/StringTable.h"

#include <gtest/gtest.h>

#include <QHash>

TEST(StringTable, CompiledInTableIsLoaded)
{
    // Message 20945 is the text every cancelled operation ends with.
    EXPECT_EQ(StringTable::Get(20945), "Operation canceled at your request.");
    EXPECT_FALSE(StringTable::Has(987654));
    EXPECT_TRUE(StringTable::Get(987654).isEmpty());
}

TEST(StringTable, ParsesEscapesAndSkipsBadLines)
{
    QHash<int, QString> t;
    int bad = StringTable::ParseInto("# comment\n5\tA\\nB\\tC\\\\D{{H\r\nx\tbad\n\n7\t\n", t);
    EXPECT_EQ(bad, 1);
    EXPECT_EQ(t.value(5), "A\nB\tC\\D{{H");
    // value(7) also gives an empty string for a missing key, so presence is asserted first.
    ASSERT_TRUE(t.contains(7));
    EXPECT_EQ(t.value(7), "");
}
