// The menu table: what a person reads and presses in the menus.
#include "framework/CommandTable.h"

#include <gtest/gtest.h>

#include <QChar>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace {

// The mnemonic letter of a menu text (upper case), or a null character when it has none.
QChar Mnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&') {
            if (text[i + 1] != '&')
                return text[i + 1].toUpper();
            ++i;
        }
    return {};
}

TEST(CommandTableTest, MnemonicsAreUniqueWithinEachMenu)
{
    // Each item's popup is the nearest popup above it one level up; titles share the bar.
    std::vector<QString> path;
    std::map<QString, std::map<QChar, QStringList>> letters;
    for (const CommandTable::MenuItem& m : CommandTable::MainMenu()) {
        if (!m.text)
            continue;
        const QString text = QString::fromUtf8(m.text);
        path.resize(std::size_t(m.level));
        const QString popup = path.empty() ? QStringLiteral("menu bar") : QStringList(path.begin(), path.end()).join(" > ");
        if (const QChar c = Mnemonic(text); !c.isNull())
            letters[popup][c] << text;
        if (m.id == 0)
            path.push_back(QString(text).remove('&'));
    }
    ASSERT_GT(letters.size(), 20u);
    for (const auto& [popup, byLetter] : letters)
        for (const auto& [letter, texts] : byLetter)
            EXPECT_EQ(texts.size(), 1) << popup.toStdString() << ": " << texts.join(", ").toStdString();
}

TEST(CommandTableTest, EveryMnemonicIsALetterOrDigitOfItsText)
{
    for (const CommandTable::MenuItem& m : CommandTable::MainMenu()) {
        if (!m.text)
            continue;
        const QString text = QString::fromUtf8(m.text);
        EXPECT_LE(text.count('&'), 1) << m.text;
        const QChar c = Mnemonic(text);
        if (!c.isNull()) {
            EXPECT_TRUE(c.isLetterOrNumber()) << m.text;
        }
    }
}

} // namespace
