// The toolbar buttons' icons: drawn, one style, each its own, the desktop's where it has one.
#include "framework/CommandIds.h"
#include "framework/CommandTable.h"
#include "framework/ToolbarIcons.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <map>
#include <set>

namespace {

// Collects the commands of all toolbars. The set drops commands that sit on several bars, and id
// 0, a separator, is left out.
std::set<int> ToolbarCommands()
{
    std::set<int> ids;
    for (const CommandTable::ToolbarInfo& t : CommandTable::Toolbars())
        for (int id : t.buttons)
            if (id)
                ids.insert(id);
    return ids;
}

// Pixels the icon paints (more than half opaque).
int Inked(const QImage& image)
{
    // Looks at opacity and not at colour, so faint smoothed edge pixels do not count as drawn.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 128;
    return n;
}

TEST(ToolbarIconsTest, EveryButtonHasAnIconOfItsOwnDrawnAt16And24Pixels)
{
    // The key is the complete pixel data, so two commands clash when their icons look the same at
    // 16 pixels, even if their files differ.
    std::map<QByteArray, int> drawings; // the 16-pixel rendering -> the command that has it
    for (int id : ToolbarCommands()) {
        SCOPED_TRACE(id);
        const QString path = ToolbarIcons::OwnIconPath(id);
        ASSERT_TRUE(path.startsWith(":/icons/")) << path.toStdString();
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        const QIcon icon = ToolbarIcons::OwnIcon(id);
        for (int side : {16, 24}) {
            SCOPED_TRACE(side);
            const QImage image = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(image.size(), QSize(side, side));
            // The bounds grow with the area: at 16 pixels between 256 / 20 = 12 and 192 pixels may
            // be inked, at 24 between 28 and 432.
            const int inked = Inked(image);
            // A drawing, not an empty square nor a filled badge.
            EXPECT_GE(inked, side * side / 20);
            EXPECT_LE(inked, side * side * 3 / 4);
        }
        const QImage small = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
        // Copies the pixels, so the map key stays valid after the image is gone. A 16-pixel ARGB32
        // row has no padding, so no stray bytes enter the comparison.
        const QByteArray bits(reinterpret_cast<const char*>(small.constBits()), small.sizeInBytes());
        // An existing entry is not replaced, so on a clash at points to the command that had the
        // drawing first.
        const auto [at, added] = drawings.emplace(bits, id);
        EXPECT_TRUE(added) << "draws the same as " << at->second;
    }
}

TEST(ToolbarIconsTest, TheIconFilesShareOneGridAndOneInk)
{
    const QDir dir(":/icons");
    const QStringList files = dir.entryList({"*.svg"});
    // Without this check an empty resource folder would let the loop below pass with nothing
    // examined.
    ASSERT_GT(files.size(), 100);
    std::set<QString> used;
    // Gathers the files the buttons use. The test above proves that each button has a file; this
    // one proves the reverse, so a drawing left over after a command goes is found.
    for (int id : ToolbarCommands())
        used.insert(QFileInfo(ToolbarIcons::OwnIconPath(id)).fileName());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // The program's own icon belongs to no button and is free of the grid and ink rules; it
        // just has to render, as checked at the end.
        if (name == "program.svg")
            continue;
        EXPECT_TRUE(text.contains("viewBox=\"0 0 16 16\""));
        EXPECT_TRUE(text.contains("stroke=\"#2e3436\""));
        // Every file is some button's.
        EXPECT_TRUE(used.count(name)) << "no button shows it";
    }
    EXPECT_FALSE(ToolbarIcons::ProgramIcon().pixmap(32, 32).isNull());
}

// A desktop theme of one icon, for as long as the object lives.
class ScopedTheme {
public:
    // The previous theme settings are saved in the initialiser list, before the body changes them.
    // The theme's files are written before the theme is selected.
    ScopedTheme(const QString& dir, const QString& iconName)
        : m_paths(QIcon::themeSearchPaths()), m_name(QIcon::themeName()), m_fallback(QIcon::fallbackThemeName())
    {
        const QString root = dir + "/probe";
        QDir().mkpath(root + "/16x16/actions");
        QFile index(root + "/index.theme");
        index.open(QIODevice::WriteOnly);
        // The index names the folder that holds the icon; a theme folder without this entry would
        // not be searched.
        index.write("[Icon Theme]\nName=probe\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n");
        index.close();
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        image.save(root + "/16x16/actions/" + iconName + ".png");
        // Searching this folder alone and clearing the fallback keeps the machine's installed
        // themes from supplying an icon.
        QIcon::setThemeSearchPaths({dir});
        QIcon::setFallbackThemeName(QString());
        QIcon::setThemeName("probe");
    }
    // The theme settings belong to the whole process, so they are restored even when an assertion
    // leaves the scope early.
    ~ScopedTheme()
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_name);
        QIcon::setFallbackThemeName(m_fallback);
    }

private:
    QStringList m_paths;
    QString m_name, m_fallback;
};

TEST(ToolbarIconsTest, TheDesktopsIconWhereItNamesTheActionOursElsewhere)
{
    // Pairs commands that have a common desktop icon name with program-specific ones and a library
    // macro, which have none and must give an empty name.
    struct Case {
        int id;
        const char* theme; // empty: none names the action
    } const cases[] = {
        {kCmdFileOpenImage, "document-open-symbolic"}, {kCmdEditCopySelection, "edit-copy-symbolic"},
        {kCmdImageRotate90, "object-rotate-right-symbolic"}, {kCmdMacroStartRecording, "media-record-symbolic"},
        {kCmdModeFill, ""}, {kCmdViewOverlay3, ""}, {kCmdImageDuplicate, ""}, {kCmdMacroStopRecording, ""},
        {kCmdFirstLibraryMacro + 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ToolbarIcons::ThemeName(c.id), c.theme);
    }
    // Without the theme's icon, ours; with it, the theme's.
    const QImage own = ToolbarIcons::OwnIcon(kCmdFileOpenImage).pixmap(16, 16).toImage();
    EXPECT_EQ(ToolbarIcons::IconFor(kCmdFileOpenImage).pixmap(16, 16).toImage(), own);
    {
        ScopedTheme theme(testsupport::freshDir("theme"), "document-open-symbolic");
        const QImage themed = ToolbarIcons::IconFor(kCmdFileOpenImage).pixmap(16, 16).toImage();
        // The probe icon is solid magenta, so one pixel in the middle shows which source was used.
        EXPECT_EQ(themed.pixelColor(8, 8), QColor(Qt::magenta));
        // A command without a theme name keeps its own drawing even while a theme is active.
        EXPECT_EQ(ToolbarIcons::IconFor(kCmdModeFill).pixmap(16, 16).toImage(),
                  ToolbarIcons::OwnIcon(kCmdModeFill).pixmap(16, 16).toImage());
    }
    // With the theme gone our drawing returns, so IconFor() must not hold on to the themed icon.
    EXPECT_EQ(ToolbarIcons::IconFor(kCmdFileOpenImage).pixmap(16, 16).toImage(), own);
}

} // namespace
