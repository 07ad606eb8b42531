/*
 * Shows a workbook as one table per sheet with tabs below, runs the editing commands on the
 * selection, and prints sheets. An edit travels from the table through CSheetTableModel::setData()
 * into the SheetModel, whose cellsChanged signal comes back and refreshes the table, so changes
 * made by program and by user take the same way to the screen. Active sheet and scroll position
 * are kept equal in both directions, with the m_syncing counter stopping the echo. Printing splits
 * a sheet into pages by measured sizes and then paints them, and both steps must use the same
 * resolution, page size and settings.
 */
#include "SheetWidget.h"

#include "CellReference.h"
#include "SheetDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// ---- the table model ----

CSheetTableModel::CSheetTableModel(SheetModel& book, int sheet, QObject* parent)
    : QAbstractTableModel(parent), m_book(book), m_sheet(sheet)
{
    connect(&book, &SheetModel::cellsChanged, this, &CSheetTableModel::onCellsChanged);
    connect(&book, &SheetModel::columnHeadingChanged, this,
            [this](int column) { emit headerDataChanged(Qt::Horizontal, column, column); });
    connect(&book, &SheetModel::rowHeadingChanged, this, [this](int sheet, int row) {
        if (sheet == m_sheet)
            emit headerDataChanged(Qt::Vertical, row, row);
    });
    // Row counts and whole sheets change under the table.
    connect(&book, &SheetModel::sheetsReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // Protection decides what flags() answers, so the whole table is announced as changed when it
    // is switched.
    connect(&book, &SheetModel::protectionChanged, this, [this](int sheet) {
        if (sheet == m_sheet)
            onCellsChanged(sheet, 0, 0, rowCount() - 1, columnCount() - 1);
    });
}

int CSheetTableModel::rowCount(const QModelIndex& parent) const
{
    // A cell has no children in a flat table, hence 0 for a valid parent. A sheet that has gone
    // also counts 0 rows, which matters because a table is deleted later than the sheet it showed.
    return parent.isValid() || !m_book.isSheet(m_sheet) ? 0 : m_book.rowCount(m_sheet);
}

int CSheetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_book.isSheet(m_sheet) ? 0 : SheetModel::kColumns;
}

QVariant CSheetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_book.isSheet(m_sheet))
        return {};
    const int row = index.row(), column = index.column();
    switch (role) {
    case Qt::DisplayRole: return m_book.text(m_sheet, row, column);
    case Qt::EditRole:
        // The full number, not the few digits its format shows.
        if (m_book.cellType(m_sheet, row, column) == CellType::Number)
            return QString::number(m_book.number(m_sheet, row, column), 'g', QLocale::FloatingPointShortest);
        return m_book.text(m_sheet, row, column);
    case Qt::TextAlignmentRole:
        return m_book.cellType(m_sheet, row, column) == CellType::Number ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                                           : int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

// Stores what was typed as a number, a text or nothing. Blanks around a number are dropped, so "
// 12 " becomes 12, but a text keeps them because the original entry is stored. A blank entry
// clears the contents and leaves the format. Protection is not looked at here; setData() does that
// beforehand.
bool CSheetTableModel::WriteEntry(SheetModel& book, int sheet, int row, int column, const QString& entry)
{
    const QString text = entry.trimmed();
    if (text.isEmpty())
        return book.clear(sheet, SheetRange::Cell(row, column));
    bool ok = false;
    // The C locale makes "1.5" a number whatever the language of the system. Words that the
    // conversion would read as infinity or not-a-number are kept as texts by the test below.
    const double value = QLocale::c().toDouble(text, &ok);
    if (ok && std::isfinite(value) && !text.contains(QLatin1String("inf"), Qt::CaseInsensitive)
        && !text.contains(QLatin1String("nan"), Qt::CaseInsensitive))
        return book.setNumber(sheet, row, column, value);
    return book.setText(sheet, row, column, entry);
}

// Emits no dataChanged itself: the write makes the workbook signal cellsChanged, and
// onCellsChanged() passes that on.
bool CSheetTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !m_book.isEditable(m_sheet, index.row(), index.column()))
        return false;
    return WriteEntry(m_book, m_sheet, index.row(), index.column(), value.toString());
}

Qt::ItemFlags CSheetTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_book.isEditable(m_sheet, index.row(), index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant CSheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(orientation == Qt::Horizontal ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole || !m_book.isSheet(m_sheet))
        return {};
    return orientation == Qt::Horizontal ? m_book.columnHeading(section) : m_book.rowHeading(m_sheet, section);
}

// Turns a change in the workbook into dataChanged for this table, ignoring other sheets. Rows are
// limited to those the table has, and negative columns mean the full width. The test for zero rows
// comes first because there would be no valid row to limit them to.
void CSheetTableModel::onCellsChanged(int sheet, int row1, int column1, int row2, int column2)
{
    if (sheet != m_sheet || rowCount() == 0)
        return;
    const int last = rowCount() - 1;
    row1 = std::clamp(row1, 0, last);
    row2 = std::clamp(row2, 0, last);
    if (column1 < 0 || column2 < 0) {
        column1 = 0;
        column2 = SheetModel::kColumns - 1;
    }
    emit dataChanged(index(std::min(row1, row2), std::min(column1, column2)),
                     index(std::max(row1, row2), std::max(column1, column2)));
}

// ---- printing ----

namespace {

constexpr int kPrintPointSize = 10;

// Sizes for printing, in pixels of the target device. The heading sizes stay 0 when headings are
// off, so the layout can add them without asking. There is one width for each column from 0 to
// lastColumn.
struct PrintMetrics {
    QFont font;
    int rowHeight = 0, headingHeight = 0, rowHeadingWidth = 0, pad = 0;
    std::vector<int> widths;
    int lastRow = 0, lastColumn = 0;
};

int textLines(const QString& s) { return int(s.count('\n')) + 1; }

PrintMetrics printMetrics(const SheetModel& book, int sheet, int dpi, const SheetPrintSettings& settings)
{
    PrintMetrics m;
    m.font = QFont(QStringLiteral("DejaVu Sans"));
    // Points are 1/72 inch, so 10 points at 300 dpi give 300 * 10 / 72 = 41 pixels.
    m.font.setPixelSize(std::max(1, dpi * kPrintPointSize / 72));
    // Text is measured against a tiny image set to the target's resolution; otherwise the metrics
    // would follow the screen. Qt wants dots per metre, hence the division by 0.0254.
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(int(dpi / 0.0254));
    probe.setDotsPerMeterY(int(dpi / 0.0254));
    const QFontMetrics fm(m.font, &probe);
    m.pad = std::max(1, dpi / 36);
    m.rowHeight = fm.height() + m.pad;
    // An empty sheet reports -1 and is treated as having one cell, so there is a page to print.
    m.lastRow = std::max(0, book.lastRow(sheet));
    m.lastColumn = std::max(0, book.lastColumn(sheet));
    const int digit = fm.horizontalAdvance(QLatin1Char('0'));
    // Column widths count 1/256 of a digit: 2560 with a digit 26 pixels wide is 260 pixels, plus
    // padding on both sides. The lower limit leaves one pixel for text between the paddings.
    for (int c = 0; c <= m.lastColumn; ++c)
        m.widths.push_back(std::max(2 * m.pad + 1, book.columnWidth(sheet, c) * digit / 256 + 2 * m.pad));
    if (settings.headings) {
        int lines = 1;
        // Column headings may hold line breaks, and the one with the most lines, among all printed
        // columns, sets the height for each page.
        for (int c = 0; c <= m.lastColumn; ++c)
            lines = std::max(lines, textLines(book.columnHeading(c)));
        m.headingHeight = lines * fm.height() + m.pad;
        for (int r = 0; r <= m.lastRow; ++r)
            m.rowHeadingWidth = std::max(m.rowHeadingWidth, fm.horizontalAdvance(book.rowHeading(sheet, r)));
        m.rowHeadingWidth += 2 * m.pad;
    }
    return m;
}

struct PrintArea {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Margins are given in inches. A page 850 pixels wide at 100 dpi with a right margin of 0.75 ends
// at 775. Margins that leave no room still yield an area one pixel wide or high.
PrintArea printArea(int dpi, int pageWidth, int pageHeight, const SheetPrintSettings& s)
{
    PrintArea a;
    a.left = int(s.left * dpi);
    a.top = int(s.top * dpi);
    a.right = std::max(a.left + 1, pageWidth - int(s.right * dpi));
    a.bottom = std::max(a.top + 1, pageHeight - int(s.bottom * dpi));
    return a;
}

// Breaks [0, count) into runs whose sizes fit `room`; a single item too big gets a run alone.
std::vector<std::pair<int, int>> runs(int count, int room, const std::function<int(int)>& size)
{
    std::vector<std::pair<int, int>> out;
    int first = 0, used = 0;
    for (int i = 0; i < count; ++i) {
        const int s = size(i);
        // An item opens a new run unless it is the first of its run, which is what keeps an
        // oversized item from producing an empty one. Three items of 40 in a room of 100 give the
        // runs 0 to 1 and 2 to 2.
        if (i > first && used + s > room) {
            out.emplace_back(first, i - 1);
            first = i;
            used = 0;
        }
        used += s;
    }
    out.emplace_back(first, count - 1);
    return out;
}

} // namespace

// Works out which rows and columns go on each page. The space for headings is taken off the page
// first, as they are repeated on every page. An unknown sheet or a resolution of zero or less
// gives one default page.
std::vector<SheetPage> PaginateSheet(const SheetModel& book, int sheet, int dpi, int pageWidth, int pageHeight,
                                     const SheetPrintSettings& settings)
{
    if (!book.isSheet(sheet) || dpi <= 0)
        return {SheetPage{}};
    const PrintMetrics m = printMetrics(book, sheet, dpi, settings);
    const PrintArea a = printArea(dpi, pageWidth, pageHeight, settings);
    const auto columnRuns = runs(m.lastColumn + 1, a.right - a.left - m.rowHeadingWidth,
                                 [&](int c) { return m.widths[size_t(c)]; });
    const auto rowRuns = runs(m.lastRow + 1, a.bottom - a.top - m.headingHeight, [&](int) { return m.rowHeight; });
    std::vector<SheetPage> pages;
    // Pages run down the rows first and then on to the next columns: with 2 column runs and 3 row
    // runs, pages 1 to 3 show the left columns and 4 to 6 the right ones.
    for (const auto& cr : columnRuns)
        for (const auto& rr : rowRuns)
            pages.push_back({rr.first, rr.second, cr.first, cr.second});
    return pages;
}

namespace {

void paintPage(QPainter& p, const SheetModel& book, int sheet, const PrintMetrics& m, const PrintArea& a,
               int dpi, const SheetPrintSettings& settings, const SheetPage& page)
{
    p.save();
    p.setFont(m.font);
    p.setPen(Qt::black);
    if (!settings.headerText.isEmpty()) {
        const int y = int(settings.header * dpi);
        p.drawText(QRect(a.left, y, a.right - a.left, m.rowHeight), Qt::AlignHCenter | Qt::AlignTop,
                   settings.headerText);
    }
    // Collects the vertical edges, one more than there are columns, so column i of the page lies
    // between xs[i] and xs[i + 1]. For a page with columns 2 to 4, column 3 uses edges 1 and 2.
    std::vector<int> xs{a.left + m.rowHeadingWidth};
    for (int c = page.column1; c <= page.column2 && c < int(m.widths.size()); ++c)
        xs.push_back(xs.back() + m.widths[size_t(c)]);
    const int right = xs.back();
    const int firstY = a.top + m.headingHeight;
    const int bottom = firstY + (page.row2 - page.row1 + 1) * m.rowHeight;
    const QPen grid(QColor(128, 128, 128), std::max(1, dpi / 150));
    if (settings.headings) {
        // The grey areas go down before texts and lines, as they would cover them otherwise.
        p.fillRect(QRect(a.left, a.top, right - a.left, m.headingHeight), QColor(224, 224, 224));
        p.fillRect(QRect(a.left, firstY, m.rowHeadingWidth, bottom - firstY), QColor(224, 224, 224));
        for (int c = page.column1; c <= page.column2; ++c) {
            const int i = c - page.column1;
            p.drawText(QRect(xs[size_t(i)], a.top, xs[size_t(i) + 1] - xs[size_t(i)], m.headingHeight),
                       Qt::AlignCenter, book.columnHeading(c));
        }
        for (int r = page.row1; r <= page.row2; ++r)
            p.drawText(QRect(a.left + m.pad, firstY + (r - page.row1) * m.rowHeight, m.rowHeadingWidth - m.pad,
                             m.rowHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, book.rowHeading(sheet, r));
    }
    for (int r = page.row1; r <= page.row2; ++r) {
        const int y = firstY + (r - page.row1) * m.rowHeight;
        for (int c = page.column1; c <= page.column2; ++c) {
            const QString text = book.text(sheet, r, c);
            if (text.isEmpty())
                continue;
            const int i = c - page.column1;
            const bool number = book.cellType(sheet, r, c) == CellType::Number;
            // Painting into a rectangle cuts off text that is too wide, so it does not run into
            // the next cell. Numbers stand on the right and texts on the left, as on the screen.
            p.drawText(QRect(xs[size_t(i)] + m.pad, y, xs[size_t(i) + 1] - xs[size_t(i)] - 2 * m.pad, m.rowHeight),
                       (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
        }
    }
    // Headings bring the grid with them even if grid lines are switched off. The lines come last
    // so that the shading can't hide them, and n rows need n + 1 lines.
    if (settings.gridLines || settings.headings) {
        p.setPen(grid);
        const int top = settings.headings ? a.top : firstY;
        const int left = settings.headings ? a.left : xs.front();
        for (int r = 0; r <= page.row2 - page.row1 + 1; ++r)
            p.drawLine(left, firstY + r * m.rowHeight, right, firstY + r * m.rowHeight);
        if (settings.headings)
            p.drawLine(left, top, right, top);
        for (int x : xs)
            p.drawLine(x, top, x, bottom);
        if (settings.headings)
            p.drawLine(left, top, left, bottom);
    }
    p.restore();
}

} // namespace

// Paints a single page for a caller that has its own painter. It measures the sheet anew on each
// call, and the page must come from PaginateSheet() with the same arguments.
void PaintSheetPage(QPainter& p, const SheetModel& book, int sheet, int dpi, int pageWidth, int pageHeight,
                    const SheetPrintSettings& settings, const SheetPage& page)
{
    if (!book.isSheet(sheet) || dpi <= 0)
        return;
    paintPage(p, book, sheet, printMetrics(book, sheet, dpi, settings), printArea(dpi, pageWidth, pageHeight, settings),
              dpi, settings, page);
}

int PrintSheet(QPagedPaintDevice& device, const SheetModel& book, int sheet, const SheetPrintSettings& settings)
{
    const QPageLayout layout = device.pageLayout();
    const int dpi = device.logicalDpiX();
    // The full rectangle is the sheet of paper, the paint rectangle the part inside the device's
    // own margins. Pages are laid out on the paper, while the painter's origin is that of the
    // paint rectangle.
    const QRect full = layout.fullRectPixels(dpi);
    const QRect paint = layout.paintRectPixels(dpi);
    const std::vector<SheetPage> pages = PaginateSheet(book, sheet, dpi, full.width(), full.height(), settings);
    if (!book.isSheet(sheet) || dpi <= 0)
        return 0;
    // Measured once for all pages, because the row headings of the whole sheet are gone through
    // for it.
    const PrintMetrics metrics = printMetrics(book, sheet, dpi, settings);
    const PrintArea area = printArea(dpi, full.width(), full.height(), settings);
    QPainter p;
    if (!p.begin(&device))
        return 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        // The painter starts on the first page by itself, so a new one is asked for only from the
        // second page on.
        if (i > 0 && !device.newPage())
            break;
        p.save();
        // The margins count from the paper's edge, whatever the device keeps back.
        p.translate(full.topLeft() - paint.topLeft());
        paintPage(p, book, sheet, metrics, area, dpi, settings, pages[i]);
        p.restore();
    }
    p.end();
    return int(pages.size());
}

// ---- the widget ----

std::function<int(QDialog&)>& CSheetWidget::DialogRunner()
{
    // The dialogs of this widget are run through this function, returned by reference so that it
    // can be replaced, for example by one that fills in a dialog and accepts it without showing
    // it.
    static std::function<int(QDialog&)> runner = [](QDialog& d) { return d.exec(); };
    return runner;
}

CSheetWidget::CSheetWidget(SheetModel& book, QWidget* parent) : QWidget(parent), m_book(book)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stack = new QStackedWidget(this);
    m_tabs = new QTabBar(this);
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_tabs);
    // Picking a tab goes to the workbook, and its signal then switches the table. Tab changes
    // caused by the widget's own updates are recognised by the counter and dropped.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_syncing && index >= 0)
            m_book.setActiveSheet(index);
    });
    connect(&m_book, &SheetModel::sheetsReset, this, &CSheetWidget::rebuild);
    connect(&m_book, &SheetModel::activeSheetChanged, this, [this] {
        syncActive();
        emit sheetActivated(m_book.activeSheet());
    });
    connect(&m_book, &SheetModel::columnWidthChanged, this, [this](int sheet, int column) {
        if (QTableView* t = Table(sheet))
            t->setColumnWidth(column, pixelWidth(*t, m_book.columnWidth(sheet, column)));
    });
    connect(&m_book, &SheetModel::scrollChanged, this, [this](int sheet) { applyScroll(sheet); });
    rebuild();
}

CSheetWidget::~CSheetWidget() = default;

QTableView* CSheetWidget::Table(int sheet) const
{
    return sheet >= 0 && sheet < int(m_tables.size()) ? m_tables[size_t(sheet)].data() : nullptr;
}

// Fits tables and tabs to the sheets of the workbook. Existing tables are kept, since their models
// find their sheet by number, and only the difference is added or removed at the end.
void CSheetWidget::rebuild()
{
    // Adding and removing tabs makes the tab bar report a new current tab; without this guard that
    // would change the active sheet of the workbook.
    ++m_syncing;
    const int count = m_book.sheetCount();
    while (int(m_tables.size()) > count) {
        if (QTableView* t = m_tables.back())
            t->deleteLater();
        m_tables.pop_back();
    }
    for (int s = 0; s < count; ++s) {
        if (s >= int(m_tables.size())) {
            auto* table = new QTableView(m_stack);
            // The model is a child of the table and is deleted together with it.
            auto* model = new CSheetTableModel(m_book, s, table);
            table->setModel(model);
            table->setSelectionMode(QAbstractItemView::ContiguousSelection);
            table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed);
            table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
            // Three lines: letters, measurement and unit.
            table->horizontalHeader()->setFixedHeight(3 * table->fontMetrics().height() + 8);
            table->setWordWrap(false);
            table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
            table->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
            // The number can be captured by value because tables come and go only at the end, so a
            // table keeps its sheet number for life.
            connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, s] { noteScroll(s); });
            connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, s] { noteScroll(s); });
            m_tables.emplace_back(table);
            m_stack->addWidget(table);
        }
        // A short sheet carries word headings ("95% Conf"), a long one row numbers.
        m_tables[size_t(s)]->verticalHeader()->setMinimumWidth(m_book.rowCount(s) < 100 ? 90 : 50);
        applyWidths(s);
    }
    while (m_tabs->count() > count)
        m_tabs->removeTab(m_tabs->count() - 1);
    for (int s = 0; s < count; ++s) {
        if (s >= m_tabs->count())
            m_tabs->addTab(m_book.sheetName(s));
        else
            m_tabs->setTabText(s, m_book.sheetName(s));
    }
    --m_syncing;
    syncActive();
}

// Brings tab, visible table and scroll position in line with the active sheet of the workbook. The
// tab texts are set again as well.
void CSheetWidget::syncActive()
{
    const int active = m_book.activeSheet();
    ++m_syncing;
    for (int s = 0; s < m_tabs->count(); ++s)
        m_tabs->setTabText(s, m_book.sheetName(s));
    m_tabs->setCurrentIndex(active);
    if (QTableView* t = Table(active)) {
        m_stack->setCurrentWidget(t);
        applyScroll(active);
    }
    --m_syncing;
}

void CSheetWidget::applyWidths(int sheet)
{
    QTableView* t = Table(sheet);
    if (!t)
        return;
    for (int c = 0; c < SheetModel::kColumns; ++c)
        t->setColumnWidth(c, pixelWidth(*t, m_book.columnWidth(sheet, c)));
}

// A width of 2560 with digits 7 pixels wide gives 70 pixels, and 6 more for the cell's edges make
// 76.
int CSheetWidget::pixelWidth(const QTableView& table, int width)
{
    // Widths count 1/256 of the width of a digit.
    return width * table.fontMetrics().horizontalAdvance(QLatin1Char('0')) / 256 + 6;
}

// Scrolls a table to the position kept in the workbook. One level of m_syncing is let through
// because syncActive() calls this while holding the counter; deeper nesting is left alone.
void CSheetWidget::applyScroll(int sheet)
{
    QTableView* t = Table(sheet);
    if (!t || m_syncing > 1)
        return;
    ++m_syncing;
    const int row = std::clamp(m_book.topRow(sheet), 0, std::max(0, m_book.rowCount(sheet) - 1));
    const int column = std::clamp(m_book.leftColumn(sheet), 0, SheetModel::kColumns - 1);
    // Scrolled by whole cells, so the bars count rows and columns.
    t->verticalScrollBar()->setValue(row);
    t->horizontalScrollBar()->setValue(column);
    --m_syncing;
}

// Stores the first visible row and column after the user scrolled. Moves made by applyScroll()
// find the counter raised and stop here. Where no cell lies at the corner, rowAt() and columnAt()
// return -1, which is stored as 0.
void CSheetWidget::noteScroll(int sheet)
{
    QTableView* t = Table(sheet);
    if (!t || m_syncing)
        return;
    ++m_syncing;
    m_book.setTopRow(sheet, std::max(0, t->rowAt(0)));
    m_book.setLeftColumn(sheet, std::max(0, t->columnAt(0)));
    --m_syncing;
}

// Gives the smallest rectangle around the selection, or the current cell if nothing is selected.
// Without either, the default range stands for cell A1. Callers must expect columns of -1, which
// are returned when the full width is selected.
SheetRange CSheetWidget::Selection() const
{
    QTableView* t = CurrentTable();
    if (!t || !t->selectionModel())
        return {};
    const QItemSelection sel = t->selectionModel()->selection();
    if (sel.isEmpty()) {
        const QModelIndex c = t->currentIndex();
        return c.isValid() ? SheetRange::Cell(c.row(), c.column()) : SheetRange{};
    }
    // Starts inside out, so that the first selected block replaces all four values.
    SheetRange r{SheetModel::kRows, SheetModel::kColumns, -1, -1};
    for (const QItemSelectionRange& s : sel) {
        r.row1 = std::min(r.row1, s.top());
        r.column1 = std::min(r.column1, s.left());
        r.row2 = std::max(r.row2, s.bottom());
        r.column2 = std::max(r.column2, s.right());
    }
    if (r.column1 == 0 && r.column2 == SheetModel::kColumns - 1)
        r.column1 = r.column2 = -1;
    return r;
}

void CSheetWidget::Select(const SheetRange& range)
{
    QTableView* t = CurrentTable();
    if (!t)
        return;
    auto* model = t->model();
    const int c1 = range.column1 < 0 ? 0 : range.column1;
    const int c2 = range.column2 < 0 ? SheetModel::kColumns - 1 : range.column2;
    const QModelIndex tl = model->index(range.row1, c1), br = model->index(range.row2, c2);
    if (!tl.isValid() || !br.isValid())
        return;
    // Setting the current cell changes the selection too, so the range has to be selected
    // afterwards.
    t->setCurrentIndex(tl);
    t->selectionModel()->select(QItemSelection(tl, br), QItemSelectionModel::ClearAndSelect);
}

void CSheetWidget::EndCellEdit()
{
    QTableView* t = CurrentTable();
    if (!t)
        return;
    // Moving the current index commits an open editor through the delegate.
    const QModelIndex current = t->currentIndex();
    if (current.isValid() && t->selectionModel()) {
        // NoUpdate keeps the selection as it is while the current cell goes away and comes back.
        t->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        t->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }
}

// Counts the rows in view, including one that is cut off at the bottom; a negative sheet means the
// active one. If the table ends above the lower edge, rowAt() finds nothing and the last row is
// taken. First row 12 and last row 30 give 19.
int CSheetWidget::VisibleRows(int sheet) const
{
    if (sheet < 0)
        sheet = m_book.activeSheet();
    QTableView* t = Table(sheet);
    if (!t)
        return 1;
    const int top = std::max(0, t->rowAt(0));
    int bottom = t->rowAt(t->viewport()->height() - 1);
    if (bottom < 0)
        bottom = m_book.rowCount(sheet) - 1;
    return std::max(1, bottom - top + 1);
}

int CSheetWidget::VisibleColumns(int sheet) const
{
    QTableView* t = Table(sheet < 0 ? m_book.activeSheet() : sheet);
    if (!t)
        return 1;
    const int left = std::max(0, t->columnAt(0));
    int right = t->columnAt(t->viewport()->width() - 1);
    if (right < 0)
        right = SheetModel::kColumns - 1;
    return std::max(1, right - left + 1);
}

// Returns true when the command must stop, after telling listeners through editRefused. The
// commands call it before any dialog opens.
bool CSheetWidget::refuseOnProtected()
{
    if (!m_book.isProtected(m_book.activeSheet()))
        return false;
    emit editRefused();
    return true;
}

bool CSheetWidget::Copy()
{
    QApplication::clipboard()->setText(m_book.copyText(m_book.activeSheet(), Selection()));
    return true;
}

bool CSheetWidget::Cut()
{
    if (refuseOnProtected())
        return false;
    QString text;
    if (!m_book.cut(m_book.activeSheet(), Selection(), &text))
        return false;
    // The clipboard is replaced only after the cut succeeded, so a refused one leaves its former
    // contents.
    QApplication::clipboard()->setText(text);
    return true;
}

bool CSheetWidget::Paste()
{
    if (refuseOnProtected())
        return false;
    const SheetRange r = Selection();
    // Only the upper left corner of the selection counts; the size comes from the text. Whole rows
    // have column -1 and are pasted from column 0.
    return m_book.pasteText(m_book.activeSheet(), r.row1, std::max(0, r.column1), QApplication::clipboard()->text());
}

// The check matters here, as SheetModel::clear() itself also writes to protected sheets.
bool CSheetWidget::ClearSelection()
{
    if (refuseOnProtected())
        return false;
    return m_book.clear(m_book.activeSheet(), Selection(), ClearKind::Contents);
}

// Selects the cell and scrolls it into view. The row count of the active sheet is passed along as
// the limit, and a reference that can't be read leaves the selection alone.
bool CSheetWidget::GoTo(const QString& reference)
{
    int row = 0, column = 0;
    if (!CellReference::Parse(reference, &row, &column, m_book.rowCount(m_book.activeSheet())))
        return false;
    Select(SheetRange::Cell(row, column));
    if (QTableView* t = CurrentTable())
        t->scrollTo(t->model()->index(row, column));
    return true;
}

bool CSheetWidget::SortDialog()
{
    if (refuseOnProtected())
        return false;
    // The range is read once, so the columns offered in the dialog and the range sorted afterwards
    // are the same.
    const SheetRange r = Selection();
    CSheetSortDialog dialog(r, this);
    if (DialogRunner()(dialog) != QDialog::Accepted || dialog.Keys().empty())
        return false;
    return m_book.sort(m_book.activeSheet(), r, dialog.Keys(), dialog.HasHeaderRow());
}

bool CSheetWidget::InsertCellsDialog() { return shiftDialog(true); }

bool CSheetWidget::DeleteCellsDialog() { return shiftDialog(false); }

bool CSheetWidget::shiftDialog(bool inserting)
{
    if (refuseOnProtected())
        return false;
    CSheetShiftDialog dialog(inserting, this);
    if (DialogRunner()(dialog) != QDialog::Accepted)
        return false;
    const int sheet = m_book.activeSheet();
    return inserting ? m_book.insertCells(sheet, Selection(), dialog.AsInsert())
                     : m_book.deleteCells(sheet, Selection(), dialog.AsDelete());
}

bool CSheetWidget::GoToDialog()
{
    CSheetGoToDialog dialog(this);
    if (DialogRunner()(dialog) != QDialog::Accepted)
        return false;
    return GoTo(dialog.Reference());
}

bool CSheetWidget::FormatCellsDialog()
{
    const int sheet = m_book.activeSheet();
    const SheetRange r = Selection();
    // The dialog opens with the format of the upper left cell, though the chosen code is applied
    // to the whole selection. For whole rows column 0 is asked, as -1 is no cell.
    CSheetFormatDialog dialog(m_book.formatCode(sheet, r.row1, std::max(0, r.column1)), this);
    if (DialogRunner()(dialog) != QDialog::Accepted)
        return false;
    return m_book.setFormat(sheet, r, dialog.Code());
}
