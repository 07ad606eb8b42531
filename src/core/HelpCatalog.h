#pragma once
// The help pages' catalogue: the contents (a tree of titled pages), the map from help
// context numbers to pages, and a full-text search over the pages. The pages are HTML files
// of one folder; "contents.txt" and "contexts.txt" beside them are written with the pages.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class CHelpCatalog {
public:
    // Context numbers: a command's topic, a dialog's (by its template), a kit dialog's (by its
    // help id); a message's topic is the message id itself.
    static constexpr int kCommandBase = 0x10000;
    static constexpr int kDialogBase = 0x20000;
    static constexpr int kKitDialogBase = 0x21000;

    static constexpr const char* kContentsFile = "contents.txt";
    static constexpr const char* kContextsFile = "contexts.txt";
    static constexpr const char* kHomePage = "index.html";
    static constexpr const char* kBasicLanguagePage = "basic-language.html";
    static constexpr const char* kMacroEditorPage = "macro-editor.html";

    struct Entry {
        int level = 0; // 0 at the top of the tree
        QString title;
        QString page; // file name, possibly with "#anchor"
    };
    struct Hit {
        QString title;
        QString page;
        int count = 0; // how often the words occur on the page, more when its title has them all
    };

    // Reads the two lists of `folder`; false when the contents cannot be read. Bad lines are
    // skipped.
    bool Load(const QString& folder);
    QString Folder() const { return m_folder; }
    const QList<Entry>& Contents() const { return m_contents; }
    // The page of a context number, or an empty text when it has no topic.
    QString PageOf(int context) const;
    // The title the contents give a page (its anchor ignored when it has none of its own).
    QString TitleOf(const QString& page) const;

    // The pages that hold every word of `query` (letter case ignored), most hits first.
    QList<Hit> Search(const QString& query) const;

    // The words of a page as the search sees them: its text without markup, lower case.
    static QString PlainText(const QString& html);

private:
    void indexPages() const;

    QString m_folder;
    QList<Entry> m_contents;
    QHash<int, QString> m_contexts;
    mutable QHash<QString, QString> m_text;  // page file -> plain text, read on first search
    mutable QHash<QString, QString> m_title; // page file -> its own title
    mutable bool m_indexed = false;
};
