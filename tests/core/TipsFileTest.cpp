/*
 * Checks reading tips line by line from a text file, wrapping at its end, resuming at a byte
 * offset and decoding the text. Each test writes exact bytes to a fresh file and pulls tips
 * through NextTip, while the CTipsFile carries the position from call to call.
 */
#include "core/TipsFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <ctime>

namespace {
QString writeTips(const QByteArray& bytes)
{
    return testsupport::writeFile(testsupport::freshDir("tips") + "/tips.txt", bytes);
}

// A failed read adds a marker instead of ending the loop, so the list has count entries and can be
// indexed.
QStringList readTips(CTipsFile& file, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i) {
        QString tip;
        out << (file.NextTip(&tip) == CTipsFile::Result::Tip ? tip : QStringLiteral("<none>"));
    }
    return out;
}
} // namespace

TEST(TipsFile, SkipsNonTipLinesAndWrapsToTheFirstTip)
{
    CTipsFile file;
    // Lines that are empty or start with a semicolon, blank or tab are skipped. The carriage
    // return is dropped, and the last line counts without a line end.
    ASSERT_TRUE(file.Open(writeTips("; heading\none\n indented\n\ttabbed\n\ntwo\r\nthree")));
    EXPECT_EQ(readTips(file, 5), (QStringList{"one", "two", "three", "one", "two"}));
}

TEST(TipsFile, AFileWithoutATipEndsAfterOnePass)
{
    // Wrapping must stop after one pass here, or NextTip would search forever.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("; only\n  notes\n\n"), QByteArray("\n")}) {
        CTipsFile file;
        ASSERT_TRUE(file.Open(writeTips(bytes)));
        QString tip = "untouched";
        EXPECT_EQ(file.NextTip(&tip), CTipsFile::Result::NoTip) << bytes.toStdString();
        EXPECT_EQ(tip, "untouched");
    }
}

TEST(TipsFile, APositionIsKeptAsABytesOffset)
{
    const QString path = writeTips("alpha\nbeta\ngamma\n");
    CTipsFile first;
    ASSERT_TRUE(first.Open(path));
    readTips(first, 2);
    const qint64 after = first.Position();
    // "alpha" and "beta" with their line ends take 6 + 5 = 11 bytes, so the offset is the start of
    // "gamma".
    EXPECT_EQ(after, 11);
    CTipsFile next;
    ASSERT_TRUE(next.Open(path));
    ASSERT_TRUE(next.Seek(after));
    EXPECT_EQ(readTips(next, 2), (QStringList{"gamma", "alpha"}));
    EXPECT_FALSE(next.Seek(-1));
}

TEST(TipsFile, ALongLineComesBackInPiecesWithoutSplittingACharacter)
{
    QByteArray line(998, 'a');
    line += "\xc3\xa9"; // é across the 999th byte
    line += "rest\n";
    CTipsFile file;
    ASSERT_TRUE(file.Open(writeTips(line)));
    const QStringList tips = readTips(file, 2);
    // The two-byte character would fill bytes 999 and 1000. The first piece ends before it, at 998
    // letters, and the next begins with it.
    EXPECT_EQ(tips[0], QString(998, 'a'));
    EXPECT_EQ(tips[1], QString::fromUtf8("\xc3\xa9rest"));
}

TEST(TipsFile, TextThatIsNotUtf8ReadsAsLatin1)
{
    CTipsFile file;
    // The encoding is chosen per line: a lone E9 byte is not valid UTF-8, while the second line
    // is.
    ASSERT_TRUE(file.Open(writeTips("caf\xe9\nna\xc3\xafve\n")));
    EXPECT_EQ(readTips(file, 2), (QStringList{QString::fromLatin1("caf\xe9"), QString::fromUtf8("na\xc3\xafve")}));
}

TEST(TipsFile, TimeStampIsTheCtimeTextOfTheModificationTime)
{
    const QString path = writeTips("x\n");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000);
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    const std::time_t t = 1700000000;
    QString expected = QString::fromLatin1(std::ctime(&t));
    // ctime ends its text with a line end, which TimeStamp leaves out.
    expected.chop(1);
    EXPECT_EQ(CTipsFile::TimeStamp(path), expected);
    EXPECT_FALSE(CTipsFile::TimeStamp(path).endsWith('\n'));
    EXPECT_EQ(CTipsFile::TimeStamp(path + ".missing"), "");
    CTipsFile none;
    EXPECT_FALSE(none.Open(path + ".missing"));
    // With no file open nothing is written through the pointer, so null is accepted.
    EXPECT_EQ(none.NextTip(nullptr), CTipsFile::Result::NoTip);
}
