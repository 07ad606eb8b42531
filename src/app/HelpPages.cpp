/*
 * Generates the program's HTML help from its own tables: menu commands, the meta-objects of the
 * automation classes and the message strings become pages, next to three hand-written pages that
 * are copied in. Write passes one Out through all steps; each step writes pages and adds to a
 * contents list or a map from context numbers to pages, and both are saved last as tab-separated
 * text. The order of the steps is the order of the contents, and a later context entry replaces an
 * earlier one with the same number. The first error stays in Out and blocks all further writing,
 * though the steps still run to the end.
 */
#include "HelpPages.h"

#include "Application.h"
#include "AutomationServer.h"

#include "core/HelpCatalog.h"
#include "core/SafeFile.h"
#include "core/StringTable.h"
#include "framework/CommandIds.h"
#include "framework/CommandRouter.h"
#include "framework/CommandTable.h"
#include "image/ImageAutomation.h"
#include "worksheet/DataSheetAutomation.h"
#include "worksheet/WorksheetDoc.h"

#include <QDir>
#include <QHash>
#include <QMap>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>
#include <set>
#include <vector>

namespace HelpPages {

namespace {
using Entry = CHelpCatalog::Entry;

// Also turns double quotes into entities, so the result fits inside a quoted attribute as well as
// in text.
QString esc(const QString& s) { return s.toHtmlEscaped(); }

// "Save &As..." as the user reads it: "Save As..."; "&&" is a real ampersand.
QString menuText(const char* text)
{
    QString s = QString::fromUtf8(text);
    // The double ampersand is parked as a control character so that removing the single ones
    // cannot take it: "A && &B" becomes "A \x01 &B", then "A \x01 B", and finally "A & B".
    s.replace(QLatin1String("&&"), QLatin1String("\x01"));
    s.remove(QLatin1Char('&'));
    s.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return s;
}

// The title is plain text and is escaped here, twice used; the body goes in as it is, so callers
// must escape whatever they put into it.
QString page(const QString& title, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + esc(title) +
           QStringLiteral("</title>\n<style>body{font-family:sans-serif} code,pre{font-family:monospace} "
                          "th{text-align:left} td,th{padding:2px 8px}</style></head>\n<body>\n<h1>") +
           esc(title) + QStringLiteral("</h1>\n") + body + QStringLiteral("</body></html>\n");
}

struct Out {
    // Ends with a slash, which Write sees to; file names are appended to it directly.
    QString folder;
    QString error;
    // Kept in the order of insertion, with the level giving the nesting: an entry belongs under
    // the nearest earlier one of a lower level.
    QList<Entry> contents;
    // Sorted by number, so the saved list comes out in the same order on each run.
    QMap<int, QString> contexts;

    bool write(const QString& file, const QString& html)
    {
        // After one failure nothing more is written, so the error that is reported is the first
        // one and not a consequence of it.
        if (!error.isEmpty())
            return false;
        if (SafeFile::Write(folder + file, html.toUtf8()) != SafeFile::Status::Ok) {
            error = QStringLiteral("Cannot write ") + folder + file;
            return false;
        }
        return true;
    }
};

// ---- menu commands ----

struct CommandInfo {
    QString path;   // "File > New > Image"
    QString keys;   // as the menu shows them
    // The page of the menu where the command first appears; the command's own page links back to
    // it.
    QString menuPage;
};

// Joins the menu's own key text, which may be null, with the extra accelerators of the same
// command. The menu's keys come first and repeats are dropped: "F9" in the menu and "F9" among the
// extras give just "F9".
QString keysOf(int id, const char* menuKeys)
{
    QStringList keys;
    if (menuKeys)
        keys << QString::fromUtf8(menuKeys);
    for (const CommandTable::Accelerator& a : CommandTable::ExtraAccelerators())
        if (a.id == id)
            keys << QString::fromUtf8(a.keys);
    keys.removeDuplicates();
    return keys.join(QLatin1String(", "));
}

// Empty when no toolbar has a button for the command, and the command's page then leaves out its
// Toolbar row.
QString barsOf(int id)
{
    QStringList bars;
    for (const CommandTable::ToolbarInfo& bar : CommandTable::Toolbars())
        if (std::find(bar.buttons.begin(), bar.buttons.end(), id) != bar.buttons.end())
            bars << StringTable::Get(bar.nameId);
    return bars.join(QLatin1String(", "));
}

// "Image" gives "menu-image.html". Files, links, contents and the dialog contexts all take the
// name from here, so they stay in step when it changes.
QString menuPageName(const QString& title) { return QStringLiteral("menu-") + title.toLower().remove(QLatin1Char(' ')) + ".html"; }

// Walks the flat menu list once, building one page per top-level menu and noting each command,
// then writes a page per command and the index of menus.
void writeCommands(Out& out)
{
    const auto& menu = CommandTable::MainMenu();
    std::map<int, CommandInfo> commands;
    std::vector<int> order;
    QStringList stack;
    QString menuBody, menuTitle;
    QStringList menuTitles;
    // Writes the menu gathered so far. It runs when the next top-level menu starts and once more
    // after the loop, since no further menu follows the last one; before the first menu the title
    // is empty and nothing is written.
    auto flushMenu = [&] {
        if (!menuTitle.isEmpty())
            out.write(menuPageName(menuTitle), page(menuTitle + QStringLiteral(" menu"), menuBody + "</table>\n"));
    };
    for (const CommandTable::MenuItem& item : menu) {
        if (item.id == CommandTable::kSeparator)
            continue;
        const QString text = menuText(item.text);
        // Cuts the stack to the ancestors of this item. After "New" at level 1 it holds File and
        // New; an item of level 2 keeps both, while the next item of level 1 leaves only File.
        stack.resize(item.level);
        if (item.level == 0) {
            flushMenu();
            menuTitle = text;
            menuTitles << text;
            menuBody = QStringLiteral("<p>The commands of the ") + esc(text) +
                       QStringLiteral(" menu. Each one's page says what it does and where else it can be found.</p>\n"
                                      "<table>\n<tr><th>Command</th><th>Keys</th><th>What it does</th></tr>\n");
            out.contents.push_back({1, text + QStringLiteral(" menu"), menuPageName(text)});
            stack << text;
            continue;
        }
        // An id of 0 below the top level is a submenu. It has no page of its own, so it becomes a
        // heading row, and its contents entry leads to the page of the whole menu.
        if (item.id == 0) {
            menuBody += QStringLiteral("<tr><td colspan=\"3\"><b>") + esc(stack.join(QLatin1String(" > ")) + " > " + text) +
                        QStringLiteral("</b></td></tr>\n");
            out.contents.push_back({item.level + 1, text, menuPageName(menuTitle)});
            stack << text;
            continue;
        }
        const QString path = stack.join(QLatin1String(" > ")) + QStringLiteral(" > ") + text;
        // A command that stands in several menus gets one page, with the path and keys of its
        // first place. Every place still adds its own table row and contents entry.
        if (!commands.count(item.id)) {
            commands[item.id] = {path, keysOf(item.id, item.keys), menuPageName(menuTitle)};
            order.push_back(item.id);
        }
        menuBody += QStringLiteral("<tr><td><a href=\"") + CommandPage(item.id) + "\">" + esc(text) + "</a></td><td>" +
                    esc(keysOf(item.id, item.keys)) + "</td><td>" + esc(CCommandRouter::PromptOf(item.id)) +
                    "</td></tr>\n";
        // One level deeper than in the menu, because the "Menu commands" entry that Write adds
        // first takes level 0.
        out.contents.push_back({item.level + 1, text, CommandPage(item.id)});
    }
    flushMenu();

    for (int id : order) {
        const CommandInfo& c = commands[id];
        QString prompt = CCommandRouter::PromptOf(id);
        // Prompts that end without a full stop or question mark get a full stop, since the page
        // shows them as a sentence.
        if (!prompt.endsWith(QLatin1Char('.')) && !prompt.endsWith(QLatin1Char('?')))
            prompt += QLatin1Char('.');
        QString body = QStringLiteral("<p>") + esc(prompt) + QStringLiteral("</p>\n<table>\n");
        body += QStringLiteral("<tr><th>Menu</th><td><a href=\"") + c.menuPage + "\">" + esc(c.path) + "</a></td></tr>\n";
        if (!c.keys.isEmpty())
            body += QStringLiteral("<tr><th>Keys</th><td>") + esc(c.keys) + "</td></tr>\n";
        const QString bars = barsOf(id);
        if (!bars.isEmpty())
            body += QStringLiteral("<tr><th>Toolbar</th><td>") + esc(bars) + " (" + esc(CCommandRouter::TooltipOf(id)) +
                    ")</td></tr>\n";
        body += QStringLiteral("</table>\n<p>A command that cannot be used at the moment is grey in the menu and on "
                               "the toolbars.</p>\n");
        out.write(CommandPage(id), page(c.path, body));
        // Offset by a base so that command ids have a range of their own beside dialog numbers and
        // message ids in the same map.
        out.contexts[CHelpCatalog::kCommandBase + id] = CommandPage(id);
    }

    QString index = QStringLiteral("<p>Every command of the program's menus, menu by menu:</p>\n<ul>\n");
    for (const QString& t : menuTitles)
        index += QStringLiteral("<li><a href=\"") + menuPageName(t) + "\">" + esc(t) + "</a></li>\n";
    out.write(QStringLiteral("commands.html"), page(QStringLiteral("Menu commands"), index + "</ul>\n"));
}

// ---- automation objects ----

struct BusMember {
    // For a property the same field holds the type and the access, such as "i (readwrite)".
    QString signature; // "(s i) -> i"
};

// The methods and properties the bus serves, from the server's own interface description.
QHash<QString, BusMember> busMembers(const QMetaObject* meta)
{
    // Keys carry the prefix "P:" or "M:", so a property and a method of the same name do not
    // collide.
    QHash<QString, BusMember> members;
    // The description is wrapped in a root element to make it a complete document; the interface
    // name "x" is never read back. If the text cannot be parsed, the loop ends and the members
    // found up to there are returned.
    QXmlStreamReader xml(QStringLiteral("<node>") + CAutomationServer::InterfaceXml(meta, QStringLiteral("x")) +
                         QStringLiteral("</node>"));
    QString method;
    QStringList in, outs;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("property")) {
            members.insert(QStringLiteral("P:") + xml.attributes().value("name").toString(),
                           {xml.attributes().value("type").toString() + " (" +
                            xml.attributes().value("access").toString() + ")"});
        } else if (xml.isStartElement() && xml.name() == QLatin1String("method")) {
            method = xml.attributes().value("name").toString();
            in.clear();
            outs.clear();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("arg")) {
            (xml.attributes().value("direction") == QLatin1String("out") ? outs : in)
                << xml.attributes().value("type").toString();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("method")) {
            // Built at the end tag, when all arguments are known: inputs s and i with the output i
            // give "(s i) → i". Without outputs the arrow is left out.
            QString sig = QStringLiteral("(") + in.join(QLatin1Char(' ')) + ")";
            if (!outs.isEmpty())
                sig += QStringLiteral(" \u2192 ") + outs.join(QLatin1Char(' '));
            QString key = QStringLiteral("M:") + method;
            // Overloads get one more "+" each: "M:Open", "M:Open+", "M:Open++". writeObject looks
            // them up by the same scheme, so the two must change together.
            while (members.contains(key))
                key += QLatin1Char('+');
            members.insert(key, {sig});
        }
    }
    return members;
}

// A C++ parameter type as a macro writer knows it.
QString basicType(QByteArray type, bool* byRef)
{
    *byRef = type.endsWith('&') && !type.startsWith("const ");
    // Stripping has to follow the reference test, which needs the raw type. "int&" sets byRef and
    // becomes "Long"; "const QString&" is only an input, so byRef stays false and it becomes
    // "String".
    type.replace("const ", "");
    type.replace("&", "");
    type = type.trimmed();
    if (type == "int" || type == "long" || type == "qint32")
        return QStringLiteral("Long");
    if (type == "short")
        return QStringLiteral("Integer");
    if (type == "double" || type == "float")
        return QStringLiteral("Double");
    if (type == "QString")
        return QStringLiteral("String");
    if (type == "bool")
        return QStringLiteral("Boolean");
    if (type == "QVariant")
        return QStringLiteral("Variant");
    if (type.endsWith("ArrayRef"))
        return QStringLiteral("array");
    if (type.endsWith('*'))
        return QStringLiteral("Object");
    // A type without a Basic counterpart in this list appears under its C++ name.
    return QString::fromLatin1(type);
}

// Describes one automation class for writeObject. The title also decides the file name of the
// page, and an empty bus path leaves out the paragraph about the bus.
struct ObjectDoc {
    QString name;     // "Velmora.Image"
    QString title;    // "Image"
    const QMetaObject* meta;
    QString busPath;
    // HTML, not plain text: it is put into the page unescaped, so markup works and special
    // characters must be written as entities.
    QString about;
};

void writeObject(Out& out, const ObjectDoc& o)
{
    const QHash<QString, BusMember> bus = busMembers(o.meta);
    QString props, methods;
    std::set<QString> done;
    // A meta-object numbers inherited members first, so starting at QObject's own count skips
    // objectName but keeps what any class in between declares.
    for (int i = QObject::staticMetaObject.propertyCount(); i < o.meta->propertyCount(); ++i) {
        const QMetaProperty p = o.meta->property(i);
        bool byRef = false;
        const QString name = QString::fromLatin1(p.name());
        // A property that the bus description does not list is marked "macros only".
        props += QStringLiteral("<tr><td><a name=\"") + MemberAnchor(name) + "\"></a><code>" + esc(name) +
                 "</code></td><td>" + basicType(p.typeName(), &byRef) + "</td><td>" +
                 (p.isWritable() ? QStringLiteral("read and write") : QStringLiteral("read only")) + "</td><td>" +
                 (bus.contains("P:" + name) ? esc(bus["P:" + name].signature) : QStringLiteral("macros only")) +
                 "</td></tr>\n";
    }
    for (int i = QObject::staticMetaObject.methodCount(); i < o.meta->methodCount(); ++i) {
        const QMetaMethod m = o.meta->method(i);
        // Leaves out signals, constructors and anything not public.
        if (m.access() != QMetaMethod::Public ||
            (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot))
            continue;
        const QString name = QString::fromLatin1(m.name());
        QStringList args;
        const QList<QByteArray> names = m.parameterNames();
        QStringList results;
        // Builds the argument list and collects the names that the method sets: (int id, double&
        // x) gives "id As Long, ByRef x As Double", and the row then ends with "Sets x."
        for (int a = 0; a < m.parameterCount(); ++a) {
            bool byRef = false;
            const QString t = basicType(m.parameterTypeName(a), &byRef);
            // Looking the name up with value gives an empty text if the list is too short, where
            // indexing would be out of range.
            const QString argName = QString::fromLatin1(names.value(a));
            args << (byRef ? QStringLiteral("ByRef ") : QString()) + argName + " As " + t;
            if (byRef)
                results << argName;
        }
        // The return type decides the Basic form: void makes a Sub, anything else a Function with
        // its type at the end.
        const bool isFunction = m.returnMetaType().id() != QMetaType::Void;
        bool byRef = false;
        QString sig = (isFunction ? QStringLiteral("Function ") : QStringLiteral("Sub ")) + name + "(" +
                      args.join(QLatin1String(", ")) + ")";
        if (isFunction)
            sig += QStringLiteral(" As ") + basicType(m.typeName(), &byRef);
        QString busSig = QStringLiteral("macros only");
        // Takes the first signature of this name that no earlier overload has used. The first Open
        // takes "M:Open" and marks it; the second finds it used and moves on to "M:Open+". When
        // the keys run out, "macros only" stays.
        for (QString key = "M:" + name; bus.contains(key); key += QLatin1Char('+')) {
            // Overloads are listed in declaration order on both sides.
            if (!done.count(key)) {
                busSig = bus[key].signature;
                done.insert(key);
                break;
            }
        }
        // The same set also remembers, under the prefix "A:", which names have an anchor. Only the
        // first overload gets one, so a link to the name leads to the top of its group.
        const bool first = !done.count("A:" + name);
        done.insert("A:" + name);
        methods += QStringLiteral("<tr><td>") + (first ? "<a name=\"" + MemberAnchor(name) + "\"></a>" : QString()) +
                   "<code>" + esc(sig) + "</code>" +
                   (results.isEmpty() ? QString() : "<br>Sets " + esc(results.join(QLatin1String(", "))) + ".") +
                   "</td><td>" + esc(busSig) + "</td></tr>\n";
    }
    QString body = QStringLiteral("<p>") + o.about + "</p>\n";
    if (!o.busPath.isEmpty())
        body += QStringLiteral("<p>On the D-Bus session bus: service <code>") + esc(CAutomationServer::kServiceName) +
                "</code>, object <code>" + esc(o.busPath) + "</code>. The last column gives the D-Bus types of the "
                "arguments and of the results; an object travels as its object path.</p>\n";
    if (!props.isEmpty())
        body += QStringLiteral("<h2>Properties</h2>\n<table>\n<tr><th>Name</th><th>Type</th><th>Access</th>"
                               "<th>D-Bus</th></tr>\n") +
                props + "</table>\n";
    body += QStringLiteral("<h2>Methods</h2>\n<table>\n<tr><th>In a macro</th><th>D-Bus</th></tr>\n") + methods +
            "</table>\n";
    out.write(AutomationPage(o.title), page(o.title + QStringLiteral(" object (") + o.name + ")", body));
    out.contents.push_back({1, o.title + QStringLiteral(" object"), AutomationPage(o.title)});
}

void writeAutomation(Out& out)
{
    // Added before the objects, whose entries of level 1 must follow it to be nested under it.
    out.contents.push_back({0, QStringLiteral("Automation objects"), QStringLiteral("automation.html")});
    // The order here is the order in the contents and on the index page.
    const std::vector<ObjectDoc> objects = {
        {QStringLiteral("Velmora.Application"), QStringLiteral("Application"), &CApplication::staticMetaObject,
         QStringLiteral("/Application"),
         QStringLiteral("The program itself: its options as properties, and the methods that open, create, combine "
                        "and find images, drive the worksheet, run macros and show the main window. In a macro it "
                        "is <code>CreateObject(\"Velmora.Application\")</code>.")},
        {QStringLiteral("Velmora.Image"), QStringLiteral("Image"), &CImageAutomation::staticMetaObject,
         QStringLiteral("/Image/NAME"),
         QStringLiteral("One open image, as the Application object's OpenImage, NewImage and GetImage hand it out: "
                        "everything the Image menu, the overlay planes, calibration and measurement do to it. NAME "
                        "is the image's name as the Window menu shows it.")},
        {QStringLiteral("Velmora.Worksheet"), QStringLiteral("Worksheet"), &CWorksheetDoc::staticMetaObject,
         QStringLiteral("/Worksheet"),
         QStringLiteral("The worksheet that measurements are written into: cells, columns, statistics, saving.")},
        {QStringLiteral("Velmora.DataSheet"), QStringLiteral("DataSheet"), &CDataSheetAutomation::staticMetaObject,
         QStringLiteral("/Worksheet/Data"),
         QStringLiteral("The worksheet's Data sheet as a spreadsheet, as the Worksheet object's GetWorksheetDataSheet "
                        "hands it out.")},
    };
    QString index = QStringLiteral(
        "<p>Macros and other programs drive the program through these objects. A macro reaches them with "
        "<code>CreateObject</code> and the methods that hand out images and the worksheet; other programs reach the "
        "same objects on the D-Bus session bus, where <code>/Factory</code> has <code>CreateObject(progId)</code> "
        "and every object path has <code>Release()</code>, which lets go of what a client was handed.</p>\n"
        "<p>Names of methods and properties are found without regard to letter case. Arguments marked ByRef are "
        "set by the method; on the bus they come back as further results.</p>\n<ul>\n");
    for (const ObjectDoc& o : objects) {
        writeObject(out, o);
        index += QStringLiteral("<li><a href=\"") + AutomationPage(o.title) + "\">" + esc(o.title) + "</a> (" +
                 esc(o.name) + ")</li>\n";
    }
    out.write(QStringLiteral("automation.html"), page(QStringLiteral("Automation objects"), index + "</ul>\n"));
}

// ---- messages ----

// What the user can do about each message that has a topic.
const QHash<int, QString>& explanations()
{
    // Keyed by message id. The texts are HTML and go into the page unescaped, which is why a ">"
    // is written as an entity. A message without an entry gets a stock sentence instead.
    static const QHash<int, QString> e = {
        {11005, QStringLiteral("A macro window cannot close while its macro runs, since the run would lose its "
                               "code. End the macro first: Macro &gt; End (F9), or the End button of the Macro "
                               "toolbar; then close the window.")},
        {15008, QStringLiteral("The switches <code>-LoadMacro</code> and <code>-RunMacro</code> (also written with "
                               "\"/\") must be followed by the macro file they name, for example <code>tesk "
                               "-RunMacro /home/me/macros/count.bas</code>. The program started without a macro.")},
        {15009, QStringLiteral("A macro file named after <code>-LoadMacro</code> or <code>-RunMacro</code> does not "
                               "exist. Check the path and start the program again; this time it started without "
                               "the macro.")},
    };
    return e;
}

// Collects the messages that are marked as having help and explains them on one page; the result
// is how many there are.
int writeMessages(Out& out, const QString& stringsFolder)
{
    QHash<int, QString> table;
    // Files are read in name order, so the result does not depend on how the file system lists
    // them.
    const QStringList files = QDir(stringsFolder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        QByteArray bytes;
        // A file that cannot be read is passed over and leaves no error in Out.
        if (SafeFile::Read(stringsFolder + "/" + f, &bytes) == SafeFile::Status::Ok)
            StringTable::ParseInto(QString::fromUtf8(bytes), table);
    }
    QMap<int, QString> marked;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        // A message has help when a capital H comes somewhere after "{{". "Close it?{{xH}}" is
        // taken and shown as "Close it?", while "Close it?{{x}}" is not taken.
        const qsizetype at = it.value().indexOf(QLatin1String("{{"));
        if (at >= 0 && it.value().mid(at + 2).contains(QLatin1Char('H')))
            marked.insert(it.key(), it.value().left(at));
    }
    QString body = QStringLiteral("<p>Messages whose box offers more help are explained here. In a message, "
                                  "\u2026 stands for the name or number the program fills in.</p>\n");
    out.contents.push_back({0, QStringLiteral("Messages"), QStringLiteral("messages.html")});
    for (auto it = marked.cbegin(); it != marked.cend(); ++it) {
        QString text = it.value();
        // Replaces printf placeholders, including flags, width, precision and an "l": "Image %s is
        // %5.2f wide" becomes "Image … is … wide".
        text.replace(QRegularExpression(QStringLiteral("%[-+ 0#]*[0-9]*(?:\\.[0-9]+)?l?[sdiuxXfgc]")),
                     QStringLiteral("\u2026"));
        const QString anchor = QStringLiteral("m") + QString::number(it.key());
        body += QStringLiteral("<h2><a name=\"") + anchor + "\"></a>Message " + QString::number(it.key()) + "</h2>\n" +
                "<blockquote>" + esc(text) + "</blockquote>\n<p>" +
                explanations().value(it.key(), QStringLiteral("There is no further explanation of this message.")) +
                "</p>\n";
        // Message ids go in without a base, unlike commands and dialogs.
        out.contexts[it.key()] = QStringLiteral("messages.html#") + anchor;
        out.contents.push_back({1, QStringLiteral("Message ") + QString::number(it.key()),
                                QStringLiteral("messages.html#") + anchor});
    }
    out.write(QStringLiteral("messages.html"), page(QStringLiteral("Messages"), body));
    return int(marked.size());
}

// ---- dialogs ----

// Each dialog's help is the page of the command that opens it.
void writeDialogContexts(Out& out)
{
    struct Dialog {
        int context;
        int command;
    };
    const int d = CHelpCatalog::kDialogBase, k = CHelpCatalog::kKitDialogBase;
    // Several dialogs may share a page, as 509, 508 and 514 do. A command named here must stand in
    // the main menu, because writeCommands makes pages only for those; nothing here checks that
    // the page exists.
    const Dialog dialogs[] = {
        {d + 760, kCmdWorksheetClassifyObjects},   {d + 509, kCmdToolsOptions},
        {d + 508, kCmdToolsOptions},               {d + 514, kCmdToolsOptions},
        {d + 168, kCmdImageClearfieldGenerate},    {d + 166, kCmdImageIntensityHistogramStretch},
        {d + 505, kCmdImageOverlayMath},           {d + 185, kCmdImageCalibrateDistance},
        {d + 184, kCmdImageCalibrateIntensity},    {d + 144, kCmdImageFilterStandard},
        {d + 149, kCmdImageColorLookupTables},     {d + 502, kCmdImageMath},
        {d + 516, kCmdMeasurementsTrackEdges},     {d + 500, kCmdImageOverlayFilters},
        {d + 507, kCmdImageIntensityHistogram},    {d + 145, kCmdImageFilterCustom},
        {d + 146, kCmdImageProperties},            {d + 501, kCmdToolsMagnifyingGlass},
        {d + 0x1500, kCmdToolsCustomizeStandard}, // the Customize Toolbar dialog
        {k + 1, kCmdFileOpenImage},                {k + 2, kCmdFileSaveAs},
        {k + 3, kCmdImageResize},                  {k + 4, kCmdImageResample},
        {k + 5, kCmdImageRotateAnyAngle},          {k + 6, kCmdImageColorGammaCorrect},
        {k + 7, kCmdImageIntensityBrightness},     {k + 8, kCmdImageColorChangeResolution},
    };
    for (const Dialog& dlg : dialogs)
        out.contexts[dlg.context] = CommandPage(dlg.command);
    // The two-image chooser serves several Image commands.
    out.contexts[d + 147] = menuPageName(QStringLiteral("Image"));
}

bool copyHandWritten(Out& out, const QString& from, const QString& file)
{
    QByteArray bytes;
    // An earlier error is kept, so with several missing pages the first one is named.
    if (SafeFile::Read(from + "/" + file, &bytes) != SafeFile::Status::Ok) {
        if (out.error.isEmpty())
            out.error = QStringLiteral("Missing ") + from + "/" + file;
        return false;
    }
    // The text is decoded and encoded again as UTF-8 on the way, so the hand-written pages must be
    // in that encoding.
    return out.write(file, QString::fromUtf8(bytes));
}
} // namespace

// Id 12 gives "command-12.html". Pages, links, contents and contexts all build the name through
// this function.
QString CommandPage(int id) { return QStringLiteral("command-") + QString::number(id) + ".html"; }
QString AutomationPage(const QString& objectName) { return QStringLiteral("automation-") + objectName.toLower() + ".html"; }
// Lower case, so that a name leads to the same anchor however a macro writer capitalises it.
QString MemberAnchor(const QString& member) { return member.toLower(); }

// Returns 0 on success and 1 on failure. `error` must point to a string, which is set only on
// failure; pages written before the failure stay in the folder.
int Write(const QString& folder, const QString& stringsFolder, const QString& handWritten, QString* error)
{
    Out out;
    out.folder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // Succeeds also when the folder is already there, so help can be generated over an earlier
    // run.
    if (!QDir().mkpath(out.folder)) {
        *error = QStringLiteral("Cannot make ") + out.folder;
        return 1;
    }
    // The return values are not needed, since a failure stays in Out. These come first, so if the
    // home page is missing, nothing at all is written.
    copyHandWritten(out, handWritten, CHelpCatalog::kHomePage);
    copyHandWritten(out, handWritten, CHelpCatalog::kBasicLanguagePage);
    copyHandWritten(out, handWritten, CHelpCatalog::kMacroEditorPage);
    out.contents.push_back({0, QStringLiteral("Velmora Pro Help"), CHelpCatalog::kHomePage});
    out.contents.push_back({0, QStringLiteral("Menu commands"), QStringLiteral("commands.html")});
    writeCommands(out);
    // The heading and its first child lead to the same page, so clicking the heading also shows
    // something.
    out.contents.push_back({0, QStringLiteral("Macros"), CHelpCatalog::kBasicLanguagePage});
    out.contents.push_back({1, QStringLiteral("The Basic language"), CHelpCatalog::kBasicLanguagePage});
    out.contents.push_back({1, QStringLiteral("The macro editor"), CHelpCatalog::kMacroEditorPage});
    writeAutomation(out);
    writeMessages(out, stringsFolder);
    writeDialogContexts(out);
    // Has to come after writeCommands, which gives each menu command its generated page; for these
    // two the hand-written page replaces it.
    out.contexts[CHelpCatalog::kCommandBase + kCmdHelpBasicLanguage] = CHelpCatalog::kBasicLanguagePage;
    out.contexts[CHelpCatalog::kCommandBase + kCmdHelpMacroEditor] = CHelpCatalog::kMacroEditorPage;

    QString contents, contexts;
    // One line per entry with level, title and page, such as 1, "File menu" and "menu-file.html"
    // with tabs between. A title must therefore contain no tab or line break.
    for (const Entry& e : out.contents)
        contents += QString::number(e.level) + "\t" + e.title + "\t" + e.page + "\n";
    for (auto it = out.contexts.cbegin(); it != out.contexts.cend(); ++it)
        contexts += QString::number(it.key()) + "\t" + it.value() + "\n";
    // Both lists go through the same guarded write, so after an earlier error they are not written
    // and any older lists in the folder stay as they were.
    out.write(CHelpCatalog::kContentsFile, contents);
    out.write(CHelpCatalog::kContextsFile, contexts);
    if (!out.error.isEmpty()) {
        *error = out.error;
        return 1;
    }
    return 0;
}

} // namespace HelpPages
