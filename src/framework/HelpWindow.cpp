/*
 * Shows help pages in a browser beside a contents tree and search results. Open makes or reuses
 * the single window and loads the catalog; the Show methods then go through ShowPage when the page
 * has to change, and that sets the browser's source. The browser's sourceChanged signal leads back
 * to the tree, so links and history moves update the selection as well. Page names of the form
 * file#fragment tie the tree, the hits and the browser together.
 */
#include "HelpWindow.h"

#include "core/MessageFormat.h"
#include "core/Paths.h"
#include "core/StringTable.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
constexpr int kTextTitle = 22200;
constexpr int kTextContents = 22201;
constexpr int kTextSearch = 22202;
constexpr int kTextSearchLabel = 22203;
constexpr int kTextListTopics = 22204;
constexpr int kTextBack = 22205;
constexpr int kTextForward = 22206;
constexpr int kTextContentsButton = 22207;
constexpr int kTextNotInstalled = 22208;
constexpr int kTextNoTopic = 22209;
constexpr int kTextNothingFound = 22210;
constexpr int kTextFound = 22211;

constexpr int kPageRole = Qt::UserRole;

QPointer<CHelpWindow>& current()
{
    // The window is destroyed with its parent, so the pointer clears itself and the next Open
    // makes a new one.
    static QPointer<CHelpWindow> w;
    return w;
}
} // namespace

QString& CHelpWindow::Folder()
{
    // The directory is joined without a separator and so must end in one. A new value counts only
    // until the window has loaded successfully, as load returns early after that.
    static QString folder = Paths::ProgramDataDir() + QStringLiteral("help/");
    return folder;
}

CHelpWindow* CHelpWindow::Current() { return current(); }

CHelpWindow* CHelpWindow::Open(QWidget* owner)
{
    // A modal dialog blocks every window but its own, so while one is up the help window
    // belongs to it, and goes back to the owner when it ends.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* parent = modal ? modal : owner;
    if (!current()) {
        current() = new CHelpWindow(parent);
    } else {
        current()->moveUnder(parent);
    }
    // Remembers the dialog already connected, so repeated calls under it do not add a second
    // handler.
    static QPointer<QDialog> watched;
    if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog != watched) {
        watched = dialog;
        QPointer<QWidget> back = owner;
        QObject::connect(dialog, &QDialog::finished, current(), [dialog, back] {
            // Skipped when the window has since moved to another parent. If the owner is gone,
            // back is null and the window is left without a parent.
            if (CHelpWindow* w = current(); w && w->parentWidget() == dialog)
                w->moveUnder(back);
        });
    }
    current()->load();
    return current();
}

CHelpWindow::CHelpWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    // Closing only hides the window, which keeps its page, history and place for the next Open.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(StringTable::Get(kTextTitle));

    m_tree = new QTreeWidget;
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    connect(m_tree, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { ShowPage(item->data(0, kPageRole).toString()); });
    // A double click can send both signals; the second does nothing more than raise the window,
    // because ShowPage finds the page already current.
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ShowPage(item->data(0, kPageRole).toString()); });

    auto* searchPage = new QWidget;
    auto* label = new QLabel(StringTable::Get(kTextSearchLabel));
    m_query = new QLineEdit;
    label->setBuddy(m_query);
    auto* list = new QPushButton(StringTable::Get(kTextListTopics));
    m_hits = new QListWidget;
    m_hitCount = new QLabel;
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->addWidget(label);
    auto* queryRow = new QHBoxLayout;
    queryRow->addWidget(m_query, 1);
    queryRow->addWidget(list);
    searchLayout->addLayout(queryRow);
    searchLayout->addWidget(m_hitCount);
    searchLayout->addWidget(m_hits, 1);
    connect(m_query, &QLineEdit::returnPressed, this, &CHelpWindow::search);
    connect(list, &QPushButton::clicked, this, &CHelpWindow::search);
    connect(m_hits, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ShowPage(item->data(kPageRole).toString()); });
    connect(m_hits, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ShowPage(item->data(kPageRole).toString()); });

    m_tabs = new QTabWidget;
    m_tabs->addTab(m_tree, StringTable::Get(kTextContents));
    m_tabs->addTab(searchPage, StringTable::Get(kTextSearch));

    m_browser = new QTextBrowser;
    m_browser->setOpenExternalLinks(false);
    m_browser->setOpenLinks(true);
    // Runs for links, history buttons and ShowPage alike. It clears the note, so a note about a
    // page must be set after the page has loaded.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        m_note->clear();
        selectInContents(url.fileName() + (url.hasFragment() ? "#" + url.fragment() : QString()));
    });

    auto* back = new QPushButton(StringTable::Get(kTextBack));
    auto* forward = new QPushButton(StringTable::Get(kTextForward));
    auto* home = new QPushButton(StringTable::Get(kTextContentsButton));
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(home, &QPushButton::clicked, this, &CHelpWindow::ShowContents);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    m_note = new QLabel;
    m_note->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addWidget(home);
    buttons->addWidget(m_note, 1);

    auto* split = new QSplitter;
    split->addWidget(m_tabs);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 1);
    split->setSizes({320, 600});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(split, 1);
    resize(920, 640);

    // A plain QWidget, unlike a QDialog, does not close on Escape by itself.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void CHelpWindow::moveUnder(QWidget* parent)
{
    if (parentWidget() == parent)
        return;
    // A new parent hides a window; it stays where it was, as it was.
    const bool shown = isVisible();
    const QRect place = geometry();
    setParent(parent, Qt::Window);
    setGeometry(place);
    setVisible(shown);
}

void CHelpWindow::load()
{
    if (m_loaded)
        return;
    // A failed load leaves m_loaded false, so the next Open tries again.
    m_loaded = m_catalog.Load(Folder());
    m_tree->clear();
    if (!m_loaded) {
        m_browser->setPlainText(StringTable::Get(kTextNotInstalled));
        return;
    }
    m_browser->setSearchPaths({m_catalog.Folder()});
    std::vector<QTreeWidgetItem*> parents;
    for (const CHelpCatalog::Entry& e : m_catalog.Contents()) {
        // parents holds the last item and its ancestors, and a level that skips steps is cut to
        // its size. Levels 0, 1, 3 put the third item under the second, as min(3, 2) is 2; a
        // following level 1 shrinks the chain to one and hangs under the first.
        const std::size_t level = std::min<std::size_t>(std::size_t(e.level), parents.size());
        parents.resize(level);
        auto* item = level == 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parents.back());
        item->setText(0, e.title);
        item->setData(0, kPageRole, e.page);
        parents.push_back(item);
    }
}

void CHelpWindow::raiseWindow()
{
    show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void CHelpWindow::ShowPage(const QString& page)
{
    // Comes before the checks so that the window appears even when there is no page to load.
    raiseWindow();
    if (!m_loaded || page.isEmpty() || page == CurrentPage())
        return;
    // fromLocalFile would take a # as part of the file name, so a.htm#b is split: a.htm makes the
    // path and b is set as the fragment.
    const QUrl url = QUrl::fromLocalFile(m_catalog.Folder() + page.section(QLatin1Char('#'), 0, 0));
    QUrl target = url;
    if (page.contains(QLatin1Char('#')))
        target.setFragment(page.section(QLatin1Char('#'), 1));
    m_browser->setSource(target);
}

void CHelpWindow::ShowContents()
{
    m_tabs->setCurrentIndex(0);
    ShowPage(QString::fromLatin1(CHelpCatalog::kHomePage));
    m_tree->setFocus();
}

void CHelpWindow::ShowSearch()
{
    raiseWindow();
    m_tabs->setCurrentIndex(1);
    // Only an empty browser gets the home page; a page being read stays beside the search.
    if (m_browser->source().isEmpty())
        ShowPage(QString::fromLatin1(CHelpCatalog::kHomePage));
    m_query->setFocus();
    m_query->selectAll();
}

void CHelpWindow::ShowContext(int context)
{
    const QString page = m_catalog.PageOf(context);
    m_tabs->setCurrentIndex(0);
    if (page.isEmpty()) {
        // The contents come first because loading their page clears the note. When the catalog is
        // not loaded, the browser already says so and no note is set.
        ShowContents();
        if (m_loaded)
            m_note->setText(StringTable::Get(kTextNoTopic));
        return;
    }
    ShowPage(page);
}

QString CHelpWindow::CurrentPage() const
{
    const QUrl url = m_browser->source();
    if (url.isEmpty())
        return QString();
    return url.fileName() + (url.hasFragment() ? "#" + url.fragment() : QString());
}

QString CHelpWindow::Note() const { return m_note->text(); }

void CHelpWindow::search()
{
    m_hits->clear();
    const QList<CHelpCatalog::Hit> hits = m_catalog.Search(m_query->text());
    for (const CHelpCatalog::Hit& h : hits) {
        auto* item = new QListWidgetItem(h.title, m_hits);
        item->setToolTip(h.title);
        item->setData(kPageRole, h.page);
    }
    m_hitCount->setText(hits.isEmpty() ? StringTable::Get(kTextNothingFound)
                                       : FormatMessageText(StringTable::Get(kTextFound), {int(hits.size())}));
    // Marks the first hit without opening it, since only a click or an activation calls ShowPage.
    if (!hits.isEmpty())
        m_hits->setCurrentRow(0);
}

void CHelpWindow::selectInContents(const QString& page)
{
    QTreeWidgetItemIterator it(m_tree);
    // An exact match wins even after a file match. For a.htm#b, an entry a.htm is kept as second
    // choice while the loop goes on looking for a.htm#b; with neither, the selection stays.
    // setCurrentItem sends neither itemClicked nor itemActivated, so the page is not loaded again.
    QTreeWidgetItem* fileMatch = nullptr;
    const QString file = page.section(QLatin1Char('#'), 0, 0);
    for (; *it; ++it) {
        const QString p = (*it)->data(0, kPageRole).toString();
        if (p == page) {
            m_tree->setCurrentItem(*it);
            return;
        }
        if (!fileMatch && p == file)
            fileMatch = *it;
    }
    if (fileMatch)
        m_tree->setCurrentItem(fileMatch);
}
