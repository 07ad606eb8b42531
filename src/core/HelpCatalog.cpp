/*
 * Load reads two tab-separated lists into memory and drops what an earlier folder left; the pages
 * themselves wait. The first Search with a word in it makes indexPages read the folder's HTML
 * pages into two hashes keyed by file name, one of plain text and one of titles, which later
 * searches share until the next Load. PageOf and TitleOf answer from the lists alone and do not
 * touch the disk. Search can fill those hashes although it is const, so two threads must not
 * search one catalogue at the same time.
 */
#include "HelpCatalog.h"

#include "SafeFile.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

namespace {
// A help file is small; anything larger is not one of ours.
constexpr qint64 kMaxFile = 4 * 1024 * 1024;
// A page with 3 hits and all the words in its title scores 1000003 and sorts before one with 500
// hits.
constexpr int kTitleWeight = 1000000;

bool readText(const QString& path, QString* text)
{
    QByteArray bytes;
    if (SafeFile::Read(path, &bytes, kMaxFile) != SafeFile::Status::Ok)
        return false;
    *text = QString::fromUtf8(bytes);
    return true;
}

QString fileOf(const QString& page) { return page.section(QLatin1Char('#'), 0, 0); }

// The entities our pages use, as the characters they stand for ("&amp;" last).
QString decodeEntities(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    s.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}
} // namespace

bool CHelpCatalog::Load(const QString& folder)
{
    // Page and list names are appended straight to the folder, so it must end in a slash.
    m_folder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    m_contents.clear();
    m_contexts.clear();
    m_text.clear();
    m_title.clear();
    m_indexed = false;
    QString text;
    if (!readText(m_folder + kContentsFile, &text))
        return false;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        bool ok = false;
        const int level = f.value(0).toInt(&ok);
        const QString title = f.value(1).trimmed(), page = f.value(2).trimmed();
        if (f.size() != 3 || !ok || level < 0 || title.isEmpty() || page.isEmpty())
            continue;
        m_contents.push_back({level, title, page});
    }
    // The context list is optional: without it Load still succeeds and PageOf finds no page.
    if (readText(m_folder + kContextsFile, &text)) {
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            bool ok = false;
            const int context = f.value(0).toInt(&ok);
            // The first line for a number wins. Numbers are read as decimal, so the dialog base
            // 0x20000 has to be written 131072.
            if (f.size() == 2 && ok && !f[1].trimmed().isEmpty() && !m_contexts.contains(context))
                m_contexts.insert(context, f[1].trimmed());
        }
    }
    return true;
}

QString CHelpCatalog::PageOf(int context) const { return m_contexts.value(context); }

QString CHelpCatalog::TitleOf(const QString& page) const
{
    // The full name is tried first, so "a.html#b" gets its own title even when "a.html" is listed
    // earlier.
    for (const Entry& e : m_contents)
        if (e.page == page)
            return e.title;
    for (const Entry& e : m_contents)
        if (e.page == fileOf(page))
            return e.title;
    return QString();
}

QString CHelpCatalog::PlainText(const QString& html)
{
    static const QRegularExpression scripts(QStringLiteral("<(style|script)[^>]*>.*?</\\1>"),
                                            QRegularExpression::DotMatchesEverythingOption |
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString s = html;
    // The bodies of style and script blocks go too; removing only the tags would leave their code
    // searchable.
    s.remove(scripts);
    // A space in place of each tag keeps the words of neighbouring table cells apart.
    s.replace(tags, QStringLiteral(" "));
    // Entities are decoded after the tags are gone, so an escaped angle bracket stays as text.
    return decodeEntities(s).simplified().toLower();
}

void CHelpCatalog::indexPages() const
{
    if (m_indexed)
        return;
    // Set before reading, so a folder that yields no pages is not scanned again until the next
    // Load.
    m_indexed = true;
    const QStringList files = QDir(m_folder).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        QString html;
        if (!readText(m_folder + file, &html))
            continue;
        m_text.insert(file, PlainText(html));
        static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"),
                                              QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = title.match(html);
        if (m.hasMatch())
            m_title.insert(file, decodeEntities(m.captured(1)).simplified());
    }
}

QList<CHelpCatalog::Hit> CHelpCatalog::Search(const QString& query) const
{
    const QStringList words = query.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QList<Hit> hits;
    if (words.isEmpty())
        return hits;
    indexPages();
    for (auto it = m_text.cbegin(); it != m_text.cend(); ++it) {
        int count = 0;
        bool all = true;
        for (const QString& w : words) {
            // Counts substrings, so "art" is also found in "start".
            const int n = int(it.value().count(w));
            if (n == 0) {
                all = false;
                break;
            }
            count += n;
        }
        if (!all)
            continue;
        QString title = m_title.value(it.key());
        if (title.isEmpty())
            title = TitleOf(it.key());
        if (title.isEmpty())
            title = it.key();
        // A page named after the words is the one looked for, however often others use them.
        const QString lowerTitle = title.toLower();
        const bool named = std::all_of(words.begin(), words.end(), [&](const QString& w) { return lowerTitle.contains(w); });
        hits.push_back({title, it.key(), count + (named ? kTitleWeight : 0)});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.count != b.count ? a.count > b.count : a.title.compare(b.title, Qt::CaseInsensitive) < 0;
    });
    return hits;
}
