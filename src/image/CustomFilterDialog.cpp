/*
 * Shows a 9 x 9 grid of text cells, enables a block of it as large as the kernel width, and hands
 * the integers of the enabled cells to the document's custom filter. A width change runs
 * EnableBlock, and Kernel goes by the enabled state alone, so that state decides what belongs to
 * the kernel. One static Memory carries the choice between openings: Apply stores the cell texts,
 * closing stores the texts, divisor, width and offset, and the iterations start at 1 each time.
 */
#include "CustomFilterDialog.h"

#include "ImageDoc.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

namespace {
constexpr int kTemplate = 145;
constexpr int kCentre = 4;
} // namespace

// The first opening shows the kernel that keeps a pixel as it is: "1" at index 4 * 9 + 4 = 40 and
// "0" in the other cells.
CCustomFilterDialog::Memory::Memory()
{
    texts.fill(QStringLiteral("0"));
    texts[kCentre * kGrid + kCentre] = QStringLiteral("1");
}

CCustomFilterDialog::Memory& CCustomFilterDialog::Remembered()
{
    static Memory memory;
    return memory;
}

// "  -12abc" gives -12, "2.7" gives 2, and "abc" or an empty text gives 0.
int CCustomFilterDialog::LeadingInteger(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long v = 0;
    // The cap at 2^32 keeps a long run of digits from overflowing v, yet lies beyond the int
    // range, so the clamp below still sees the excess: "99999999999" ends as INT_MAX, with a minus
    // sign as INT_MIN.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        v = std::min<long long>(v * 10 + (text[i].unicode() - u'0'), 1LL << 32);
    v = negative ? -v : v;
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

CCustomFilterDialog::CCustomFilterDialog(QWidget* parent)
    : CApplyDialog(kTemplate, QStringLiteral("Custom Filter"), parent)
{
    const Memory& kept = Remembered();
    auto spin = [this](int minimum, int maximum, int value) {
        auto* box = new QSpinBox(this);
        box->setRange(minimum, maximum);
        box->setValue(value);
        return box;
    };
    m_iterations = spin(1, 1000, 1);
    m_divisor = spin(1, 1000, kept.divisor);
    m_width = spin(2, kGrid, kept.width);
    m_offset = spin(-1000, 1000, kept.offset);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Iterations:"), m_iterations);
    form->addRow(QStringLiteral("&Divisor:"), m_divisor);
    form->addRow(QStringLiteral("Kernel &Width:"), m_width);
    form->addRow(QStringLiteral("&Offset:"), m_offset);

    auto* group = new QGroupBox(QStringLiteral("&Kernel:"), this);
    auto* grid = new QGridLayout(group);
    grid->setSpacing(4);
    const int cellWidth = fontMetrics().horizontalAdvance(QStringLiteral("-0000")) + 12;
    for (int r = 0; r < kGrid; ++r)
        for (int c = 0; c < kGrid; ++c) {
            auto* cell = new QLineEdit(group);
            cell->setFixedWidth(cellWidth);
            cell->setAlignment(Qt::AlignRight);
            QString text = kept.texts[std::size_t(r * kGrid + c)];
            // A cell left empty or holding only spaces comes back as "0", the value LeadingInteger
            // reads from it anyway.
            while (text.endsWith(u' '))
                text.chop(1);
            cell->setText(text.isEmpty() ? QStringLiteral("0") : text);
            if (r == kCentre && c == kCentre) {
                // The cell over the pixel stands out.
                QFont bold = cell->font();
                bold.setBold(true);
                cell->setFont(bold);
                cell->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid palette(dark); }"));
            }
            grid->addWidget(cell, r, c);
            m_cells[std::size_t(r * kGrid + c)] = cell;
        }
    auto* content = new QVBoxLayout;
    content->addLayout(form);
    content->addWidget(group);
    LayOut(content);
    // The width box got its value before its signal is connected, so the first block is enabled by
    // hand, once all the cells exist.
    EnableBlock();
    EnableUndo();
    connect(m_width, &QSpinBox::valueChanged, this, &CCustomFilterDialog::EnableBlock);
}

void CCustomFilterDialog::EnableBlock()
{
    // Width 5 enables rows and columns 2 to 6, evenly around the centre 4. An even width reaches
    // one cell further right and down: 4 gives 3 to 6, 2 gives 4 and 5.
    const int first = FirstCell(m_width->value()), last = first + m_width->value() - 1;
    for (int r = 0; r < kGrid; ++r)
        for (int c = 0; c < kGrid; ++c)
            Cell(r, c)->setEnabled(r >= first && r <= last && c >= first && c <= last);
}

std::vector<std::int32_t> CCustomFilterDialog::Kernel() const
{
    std::vector<std::int32_t> values;
    // Qt reports a widget as disabled when its parent is, so the dialog itself must be enabled for
    // the cells to count.
    for (int r = 0; r < kGrid; ++r)
        for (int c = 0; c < kGrid; ++c)
            if (Cell(r, c)->isEnabled())
                values.push_back(LeadingInteger(Cell(r, c)->text()));
    return values;
}

// Disabled cells are stored too, so a kernel made wider later finds its outer values again.
void CCustomFilterDialog::KeepTexts()
{
    for (int i = 0; i < kGrid * kGrid; ++i)
        Remembered().texts[std::size_t(i)] = m_cells[std::size_t(i)]->text();
}

bool CCustomFilterDialog::Apply(CImageDoc& doc)
{
    KeepTexts();
    const std::vector<std::int32_t> values = Kernel();
    // The pointer carries no length: the block holds width * width values, row by row, and the
    // width passed must be the one EnableBlock last used.
    doc.ApplyCustomFilter(m_iterations->value(), m_width->value(), m_divisor->value(), m_offset->value(), values.data());
    return true;
}

void CCustomFilterDialog::reject()
{
    KeepTexts();
    Remembered().divisor = m_divisor->value();
    Remembered().width = m_width->value();
    Remembered().offset = m_offset->value();
    CApplyDialog::reject();
}
