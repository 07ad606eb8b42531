/*
 * Serves texts by number from a table that is filled from the embedded text files on first use and
 * then kept for the life of the process. The lookups share that table, while the parser fills
 * whatever table its caller passes.
 */
#include "StringTable.h"

#include <QDir>
#include <QFile>
#include <QHash>

// The resources live in a static library; the linker keeps them only when asked by name.
static void initResources() { Q_INIT_RESOURCE(tesk_resources); }

namespace {

QHash<int, QString> loadAll()
{
    // Must run before the folder is listed, or the embedded files may not be registered yet.
    initResources();
    QHash<int, QString> table;
    QDir dir(":/strings");
    // Files are taken in name order, so a number defined twice keeps the text from the later file.
    for (const QString& name : dir.entryList({"*.txt"}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            StringTable::ParseInto(QString::fromUtf8(f.readAll()), table);
    }
    return table;
}

QHash<int, QString>& table()
{
    static QHash<int, QString> t = loadAll();
    return t;
}

// Scans left to right, so an escaped backslash followed by "n" stays a backslash and an "n".
// Unknown escapes keep their backslash.
QString unescape(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        QChar c = s[i];
        if (c == '\\' && i + 1 < s.size()) {
            QChar n = s[i + 1];
            if (n == 'n') { out += '\n'; ++i; continue; }
            if (n == 'r') { out += '\r'; ++i; continue; }
            if (n == 't') { out += '\t'; ++i; continue; }
            if (n == '\\') { out += '\\'; ++i; continue; }
        }
        out += c;
    }
    return out;
}

} // namespace

namespace StringTable {

int ParseInto(const QString& content, QHash<int, QString>& into)
{
    int bad = 0;
    for (QStringView line : QStringView(content).split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        qsizetype tab = line.indexOf('\t');
        bool ok = false;
        // A line needs a number before its first tab, otherwise it counts as bad; later tabs
        // belong to the text.
        int id = tab > 0 ? line.left(tab).toInt(&ok) : 0;
        if (!ok) {
            ++bad;
            continue;
        }
        into.insert(id, unescape(line.mid(tab + 1)));
    }
    return bad;
}

// The output is left untouched when the number is unknown, and a null pointer just asks whether it
// exists.
bool Lookup(int id, QString* text)
{
    auto it = table().constFind(id);
    if (it == table().constEnd())
        return false;
    if (text)
        *text = *it;
    return true;
}

QString Get(int id)
{
    return table().value(id);
}

bool Has(int id) { return table().contains(id); }

void SetForTest(int id, const QString& text) { table().insert(id, text); }
void RemoveForTest(int id) { table().remove(id); }
void ResetForTest() { table() = loadAll(); }

} // namespace StringTable
