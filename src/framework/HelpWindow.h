#pragma once
// The program's help: the pages of the data folder's "help" folder in a browser, beside
// their contents and a full-text search. One window, opened by the Help menu, F1 and the
// Help buttons, and the help of messages.
#include "core/HelpCatalog.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    // The one help window, made on first use as a window of its own over `owner`.
    static CHelpWindow* Open(QWidget* owner);
    static CHelpWindow* Current();
    // The folder of the pages (the data folder's "help/"); tests point it elsewhere.
    static QString& Folder();

    void ShowContents();
    void ShowSearch();
    // The topic of a help context; the contents when it has none.
    void ShowContext(int context);
    void ShowPage(const QString& page);

    QString CurrentPage() const;
    QTextBrowser* Browser() const { return m_browser; }
    QTreeWidget* ContentsTree() const { return m_tree; }
    QLineEdit* SearchEdit() const { return m_query; }
    QListWidget* SearchResults() const { return m_hits; }
    QTabWidget* Tabs() const { return m_tabs; }
    QString Note() const;

private:
    explicit CHelpWindow(QWidget* owner);
    void load();
    void moveUnder(QWidget* parent);
    void search();
    void raiseWindow();
    void selectInContents(const QString& page);

    CHelpCatalog m_catalog;
    bool m_loaded = false;
    QTabWidget* m_tabs;
    QTreeWidget* m_tree;
    QLineEdit* m_query;
    QListWidget* m_hits;
    QLabel* m_hitCount;
    QTextBrowser* m_browser;
    QLabel* m_note;
};
