#include "core/StringTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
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
    ASSERT_TRUE(t.contains(7));
    EXPECT_EQ(t.value(7), "");
}

TEST(StringTable, NoIdIsGivenTwoTexts)
{
    // The files are merged into one table: a second text for an id would silently win.
    QHash<int, QString> seen;
    QHash<int, QString> fileOf;
    StringTable::Get(0); // loads the compiled-in resources
    QDir dir(":/strings");
    const QStringList files = dir.entryList({"*.txt"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QHash<int, QString> one;
        EXPECT_EQ(StringTable::ParseInto(QString::fromUtf8(f.readAll()), one), 0) << name.toStdString();
        for (auto it = one.cbegin(); it != one.cend(); ++it) {
            if (seen.contains(it.key())) {
                EXPECT_EQ(seen.value(it.key()), it.value())
                    << it.key() << " in " << name.toStdString() << " and " << fileOf.value(it.key()).toStdString();
            }
            seen.insert(it.key(), it.value());
            fileOf.insert(it.key(), name);
        }
    }
}
