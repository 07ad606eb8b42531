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

TEST(StringTable, EachIdIsDefinedOnce)
{
    // The files are merged into one table: a second line for an id would silently win, and
    // even a second line with the same text leaves two places to keep alike.
    QHash<int, QString> firstPlace;
    StringTable::Get(0); // loads the compiled-in resources
    QDir dir(":/strings");
    const QStringList files = dir.entryList({"*.txt"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(f.readAll());
        QHash<int, QString> parsed;
        EXPECT_EQ(StringTable::ParseInto(content, parsed), 0) << name.toStdString();
        int lineNumber = 0;
        for (const QString& line : content.split('\n')) {
            ++lineNumber;
            const int tab = int(line.indexOf('\t'));
            bool ok = false;
            const int id = tab > 0 && !line.startsWith('#') ? line.left(tab).toInt(&ok) : 0;
            if (!ok)
                continue;
            const QString here = QString("%1:%2").arg(name).arg(lineNumber);
            EXPECT_FALSE(firstPlace.contains(id))
                << id << " at " << here.toStdString() << " and " << firstPlace.value(id).toStdString();
            firstPlace.insert(id, here);
        }
    }
}
