// The help pages the build writes: every member the bus serves is documented, every link
// and topic leads somewhere, every message with a topic explains itself.
#include "ShellFixture.h"

#include "app/AutomationServer.h"
#include "app/HelpPages.h"
#include "core/HelpCatalog.h"
#include "core/StringTable.h"
#include "framework/CommandTable.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {
// The trailing slash lets a file name be appended directly, as in kHelp + "index.html".
// TESK_HELP_DIR has to be a string literal for this to compile, since it is joined to the slash by
// the preprocessor's neighbour rule for literals.
const QString kHelp = QStringLiteral(TESK_HELP_DIR "/");

// A page that cannot be opened reads as an empty string, the same as an empty page, so a test that
// relies on the text checks for emptiness or searches for something that must be there.
QString readPage(const QString& file)
{
    QFile f(kHelp + file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Whether "page#anchor" (or a bare page) exists among the written pages.
bool resolves(const QString& target)
{
    const QString file = target.section('#', 0, 0);
    // Everything after the first '#' is the anchor: "messages.html#m11005" splits into
    // "messages.html" and "m11005", and a bare page leaves the anchor empty.
    const QString anchor = target.section('#', 1);
    if (!QFile::exists(kHelp + file))
        return false;
    // The anchor is matched as literal text, so only the form name="..." with double quotes
    // counts; an id attribute would not be found.
    return anchor.isEmpty() || readPage(file).contains("name=\"" + anchor + "\"");
}

struct Member {
    QString kind, name;
};
std::vector<Member> busMembers(const QString& xml)
{
    std::vector<Member> out;
    // The added element gives the text a single root, without which several interfaces side by
    // side would not be well-formed XML.
    QXmlStreamReader r("<node>" + xml + "</node>");
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && (r.name() == QLatin1String("method") || r.name() == QLatin1String("property")))
            out.push_back({r.name().toString(), r.attributes().value("name").toString()});
    }
    // The loop also ends at a syntax error, so this check is what tells a complete member list
    // from one cut short.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}
} // namespace

TEST_F(ShellTest, EveryMemberTheBusServesHasItsEntry)
{
    CAutomationServer server;
    struct Object {
        const char* path;
        const char* page;
    };
    const Object objects[] = {
        {"/Application", "automation-application.html"},
        {"/Image/x.bmp", "automation-image.html"},
        {"/Worksheet", "automation-worksheet.html"},
        {"/Worksheet/Data", "automation-datasheet.html"},
        {"/Factory", "automation.html"},
    };
    for (const Object& o : objects) {
        const QString page = readPage(o.page);
        ASSERT_FALSE(page.isEmpty()) << o.page;
        const std::vector<Member> members = busMembers(server.introspect(o.path));
        // A nearly empty list would let the loop below pass without checking much.
        EXPECT_GT(members.size(), 1u) << o.path;
        for (const Member& m : members) {
            // Release and CreateObject belong to the bus, and the index page tells them.
            if (m.name == "Release" || QString(o.path) == "/Factory") {
                // The search text has no closing tag, so an entry may go on after the name, for
                // instance with its arguments.
                EXPECT_TRUE(readPage("automation.html").contains("<code>" + m.name)) << m.name.toStdString();
                continue;
            }
            EXPECT_TRUE(page.contains("name=\"" + HelpPages::MemberAnchor(m.name) + "\""))
                << o.path << " " << m.kind.toStdString() << " " << m.name.toStdString();
        }
    }
}

TEST(HelpPages, EveryLinkContentsEntryAndTopicLeadsToAPage)
{
    CHelpCatalog catalog;
    ASSERT_TRUE(catalog.Load(kHelp));
    for (const CHelpCatalog::Entry& e : catalog.Contents())
        EXPECT_TRUE(resolves(e.page)) << e.title.toStdString() << " " << e.page.toStdString();
    QFile contexts(kHelp + CHelpCatalog::kContextsFile);
    // The contexts file is read here directly because the test needs its raw lines, one topic each
    // with the page in the second tab-separated field.
    ASSERT_TRUE(contexts.open(QIODevice::ReadOnly));
    int topics = 0;
    for (const QByteArray& line : contexts.readAll().split('\n')) {
        // Splitting at newlines leaves an empty last piece when the file ends with one.
        if (line.isEmpty())
            continue;
        ++topics;
        EXPECT_TRUE(resolves(QString::fromUtf8(line.split('\t').value(1)))) << line.toStdString();
    }
    EXPECT_GT(topics, 0);
    static const QRegularExpression href("href=\"([^\"]*)\"");
    for (const QString& file : QDir(kHelp).entryList({"*.html"}, QDir::Files)) {
        const QString html = readPage(file);
        for (auto it = href.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            // A link that starts with '#' stays within its own page, so the file name is put in
            // front: "#x" found in "messages.html" is looked up as "messages.html#x". Any other
            // target must name a file in the help folder, so a web address would fail here.
            EXPECT_TRUE(resolves(target.startsWith('#') ? file + target : target))
                << file.toStdString() << " -> " << target.toStdString();
        }
    }
}

TEST(HelpPages, EveryMenuCommandHasAPageAndAContentsEntry)
{
    CHelpCatalog catalog;
    ASSERT_TRUE(catalog.Load(kHelp));
    for (const CommandTable::MenuItem& item : CommandTable::MainMenu()) {
        if (item.id <= 0)
            continue;
        const QString page = HelpPages::CommandPage(item.id);
        EXPECT_TRUE(QFile::exists(kHelp + page)) << item.text;
        EXPECT_FALSE(catalog.TitleOf(page).isEmpty()) << item.text;
    }
    // The topic of a command is the context Shift+F1 and F1 on a menu item ask for.
    EXPECT_EQ(catalog.PageOf(CHelpCatalog::kCommandBase + kCmdFileOpenImage), HelpPages::CommandPage(kCmdFileOpenImage));
}

TEST(HelpPages, EveryMessageMarkedForHelpHasAnExplainedTopic)
{
    CHelpCatalog catalog;
    ASSERT_TRUE(catalog.Load(kHelp));
    QHash<int, QString> table;
    for (const QString& f : QDir(TESK_STRINGS_DIR).entryList({"*.txt"}, QDir::Files)) {
        QFile file(QString(TESK_STRINGS_DIR) + "/" + f);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Each file adds its messages to the same table, keyed by message number, so the loop
        // below sees them all together.
        StringTable::ParseInto(QString::fromUtf8(file.readAll()), table);
    }
    int marked = 0;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const qsizetype at = it.value().indexOf("{{");
        // A message is marked when a capital H appears somewhere after its first "{{"; an H in the
        // ordinary text before that does not count.
        if (at < 0 || !it.value().mid(at).contains('H'))
            continue;
        ++marked;
        const QString page = catalog.PageOf(it.key());
        // The topic is cut out of the page by its anchor below, so the test stops here if page or
        // anchor is missing.
        ASSERT_TRUE(resolves(page)) << it.key();
        const QString html = readPage(page.section('#', 0, 0));
        const qsizetype from = html.indexOf("name=\"" + page.section('#', 1) + "\"");
        // A topic runs from its anchor to the next heading: with the anchor at 100 and the heading
        // at 350, 250 characters are taken. The last topic has no heading after it, the length
        // comes out negative, and mid() then returns the rest of the page.
        const QString topic = html.mid(from, html.indexOf("<h2>", from + 1) - from);
        EXPECT_FALSE(topic.contains("no further explanation")) << it.key();
        // The marker belongs to the string table and must not reach the reader's page.
        EXPECT_FALSE(topic.contains("{{")) << it.key();
    }
    EXPECT_GT(marked, 0);
}

TEST(HelpPages, WritingRefusesAMissingPageOrAnUnwritableFolder)
{
    QString error;
    const QString out = testsupport::freshDir("helpout");
    // The source folder is empty, so the first page missed is the one the error has to name.
    EXPECT_EQ(HelpPages::Write(out, TESK_STRINGS_DIR, testsupport::freshDir("nopages"), &error), 1);
    EXPECT_TRUE(error.contains("index.html")) << error.toStdString();

    // A plain file where a parent folder is needed makes the write fail whatever rights the user
    // running the test has.
    const QString blocker = testsupport::writeFile(out + "/file", "x");
    error.clear();
    EXPECT_EQ(HelpPages::Write(blocker + "/help", TESK_STRINGS_DIR, TESK_PAGES_DIR, &error), 1);
    EXPECT_FALSE(error.isEmpty());

    error.clear();
    ASSERT_EQ(HelpPages::Write(out + "/help", TESK_STRINGS_DIR, TESK_PAGES_DIR, &error), 0) << error.toStdString();
    // What the program writes now is what the build shipped.
    CHelpCatalog written, shipped;
    ASSERT_TRUE(written.Load(out + "/help"));
    ASSERT_TRUE(shipped.Load(kHelp));
    // The contents are compared by number of entries only; one generated page is then compared in
    // full.
    EXPECT_EQ(written.Contents().size(), shipped.Contents().size());
    // The written copy is read by a lambda because readPage() looks only in the shipped folder.
    EXPECT_EQ(readPage("automation-image.html"), [&] {
        QFile f(out + "/help/automation-image.html");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }());
}
