/*
 * Turns a window of deep-grey values into a table of 8-bit greys, and runs the dialog in which
 * that window is chosen. KitFillWindowLevelTable does the arithmetic without needing a dialog; the
 * dialog reaches it through FillTable, for the preview and, after OK, for the caller's table. The
 * controls themselves hold the choice, and Choice reads them afresh for each table. Signal
 * handlers keep the limits of the paired controls in step, and Changed then refreshes what is
 * enabled and the preview.
 */
#include "KitDlgWindowLevel.h"

#include "KitDlgCommon.h"
#include "KitDlgPreview.h"
#include "KitInternal.h"
#include "KitProcess.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

using namespace kit;

namespace {

KitRgbQuad quadOf(KitColorRef c) { return {std::uint8_t(KitBlue(c)), std::uint8_t(KitGreen(c)), std::uint8_t(KitRed(c)), 0}; }

// Scales 0..top to 0..255, and adding half of top rounds to the nearest grey. With top 4095,
// offset 2048 gives (522240 + 2047) / 4095 = 128, where plain division would give 127. The offset
// must lie within 0..top and top must be above zero.
inline KitRgbQuad grey(std::int64_t offset, std::int64_t top)
{
    const auto g = std::uint8_t((offset * 255 + top / 2) / top);
    return {g, g, g, 0};
}

constexpr int kMaxValue = 65535;
constexpr KitColorRef kBlack = KitRgb(0, 0, 0);
constexpr KitColorRef kWhite = KitRgb(255, 255, 255);

} // namespace

int KitFillWindowLevelTable(KitRgbQuad* table, int tableSize, int tableLowBit, const KitWindowLevelChoice& c,
                            KitColorRef under, KitColorRef over, int* first, int* count)
{
    if (!table || tableSize < 2 || tableSize > 65536 || tableLowBit < 0 || tableLowBit > 15)
        return ErrBadParameter;
    // The end must be greater than the start because their difference is the divisor in grey.
    // Equal low and high bits are allowed, since one bit still gives a top of 1.
    if (c.byBits ? (c.lowBit < 0 || c.highBit < c.lowBit || c.highBit > 15)
                 : (c.start < 0 || c.end <= c.start || c.end > kMaxValue))
        return ErrBadParameter;
    const KitRgbQuad below = quadOf(under), above = quadOf(over);
    // The largest number the chosen bits can hold: bits 4 to 11 are eight bits, so 255.
    const std::int64_t bitsTop = (std::int64_t(1) << (c.highBit - c.lowBit + 1)) - 1;
    int firstInside = -1, inside = 0;
    for (int i = 0; i < tableSize; ++i) {
        // Entry i stands for the value with the table's low bits put back as zeros: with a low bit
        // of 4, entry 100 is the value 1600.
        const std::int64_t v = std::int64_t(i) << tableLowBit;
        KitRgbQuad q;
        if (c.byBits) {
            // Bits below the low bit drop out here, so nothing counts as below the window in this
            // mode. With bits 4 to 11, value 4080 gives 255 and is white, while 4096 gives 256 and
            // takes the colour for above.
            const std::int64_t w = v >> c.lowBit;
            q = w > bitsTop ? above : grey(w, bitsTop);
        } else {
            // Both ends belong to the window. With a window of 1000 to 3000, value 2000 gives
            // (1000 * 255 + 1000) / 2000 = 128.
            q = v < c.start ? below : v > c.end ? above : grey(v - c.start, c.end - c.start);
        }
        // The same test that chose a grey above. Values rise with i, so the entries inside form
        // one unbroken run, which first and count describe in full.
        if (c.byBits ? (v >> c.lowBit) <= bitsTop : (v >= c.start && v <= c.end)) {
            if (firstInside < 0)
                firstInside = i;
            ++inside;
        }
        table[i] = q;
    }
    // A narrow window can fall between two entries: with a table low bit of 4, a window of 1 to 15
    // holds none. Then first is 0 and count is 0.
    if (first)
        *first = std::max(0, firstInside);
    if (count)
        *count = inside;
    return Ok;
}

CKitWindowLevelDialog::CKitWindowLevelDialog(QWidget* parent, const KitBitmap* bitmap, int tableSize, int lowBit,
                                             int highBit, KitColorRef under, KitColorRef over, int options,
                                             const KitHelpCallback& help)
    : QDialog(parent), m_tableSize(tableSize), m_tableLowBit(lowBit), m_tableHighBit(highBit), m_under(under), m_over(over),
      m_table(std::size_t(std::max(tableSize, 0)))
{
    setWindowTitle(QStringLiteral("Window Level"));
    // The largest value the table reaches: 4096 entries with low bit 0 give 4095, and with low bit
    // 4 they give 65535.
    const int top = int(std::min<std::int64_t>(kMaxValue, (std::int64_t(tableSize) << lowBit) - 1));
    // The window opens on the values the image holds.
    int minValue = 0, maxValue = top;
    if (!bitmap || KitGetMinMaxValues(bitmap, &minValue, &maxValue) != Ok) {
        minValue = 0;
        maxValue = top;
    }
    // Start and End must differ by at least one. An image holding only 500 opens on 500 to 501,
    // and one holding only the top value 4095 opens on 4094 to 4095.
    minValue = std::clamp(minValue, 0, top - 1);
    maxValue = std::clamp(maxValue, minValue + 1, top);

    m_byValue = new QRadioButton(QStringLiteral("A &window of values"), this);
    m_byBits = new QRadioButton(QStringLiteral("&Significant bits"), this);
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_byValue);
    modes->addButton(m_byBits);
    m_byValue->setChecked(true);

    auto spin = [this](int lo, int hi, int value) {
        auto* s = new QSpinBox(this);
        s->setRange(lo, hi);
        s->setValue(value);
        return s;
    };
    auto slider = [this](int hi, int value) {
        auto* s = new QSlider(Qt::Horizontal, this);
        s->setRange(0, hi);
        s->setValue(value);
        s->setMinimumWidth(220);
        return s;
    };
    m_start = spin(0, maxValue - 1, minValue);
    m_end = spin(minValue + 1, top, maxValue);
    m_startSlider = slider(top, minValue);
    m_endSlider = slider(top, maxValue);
    const int highShown = std::max(lowBit, highBit);
    // Opens on the eight highest bits, or fewer if the table has fewer: bits 0 to 11 open on 4 to
    // 11, bits 6 to 11 on 6 to 11.
    const int lowShown = std::max(lowBit, highShown - 7);
    m_lowBit = spin(lowBit, highShown, lowShown);
    m_highBit = spin(lowShown, highShown, highShown);
    m_mark = new QCheckBox(QStringLiteral("&Mark values outside the window in colour"), this);
    m_mark->setChecked(true);

    auto* grid = new QGridLayout;
    auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(m_byValue, 0, 0, 1, 3);
    grid->addWidget(label("S&tart:", m_start), 1, 0);
    grid->addWidget(m_start, 1, 1);
    grid->addWidget(m_startSlider, 1, 2);
    grid->addWidget(label("&End:", m_end), 2, 0);
    grid->addWidget(m_end, 2, 1);
    grid->addWidget(m_endSlider, 2, 2);
    grid->addWidget(m_byBits, 3, 0, 1, 3);
    grid->addWidget(label("&Low bit:", m_lowBit), 4, 0);
    grid->addWidget(m_lowBit, 4, 1);
    grid->addWidget(label("&High bit:", m_highBit), 5, 0);
    grid->addWidget(m_highBit, 5, 1);
    grid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Values in the image: %1 to %2").arg(minValue).arg(maxValue), this));
    layout->addLayout(grid);
    layout->addWidget(m_mark);
    if (options & WindowLevelPreview)
        m_preview = CKitPreview::AddTo(this, layout, bitmap);
    QDialogButtonBox* buttons = kitdlg::AddButtons(*this, help, HelpWindowLevel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    // Start stays below End and the low bit at or below the high bit, whichever moves.
    connect(m_start, &QSpinBox::valueChanged, this, [this](int v) {
        m_end->setMinimum(v + 1);
        // The slider follows without its signal, which would otherwise run the slider's handler
        // and set this box again.
        const QSignalBlocker block(m_startSlider);
        m_startSlider->setValue(v);
        Changed();
    });
    connect(m_end, &QSpinBox::valueChanged, this, [this](int v) {
        m_start->setMaximum(v - 1);
        const QSignalBlocker block(m_endSlider);
        m_endSlider->setValue(v);
        Changed();
    });
    connect(m_startSlider, &QSlider::valueChanged, this, [this](int v) {
        // End has to move first, since its handler raises the maximum of Start. With End at 3000,
        // a drag to 3500 sets End to 3501 and then Start to 3500.
        if (v >= m_end->value())
            m_end->setValue(std::min(v + 1, m_end->maximum()));
        m_start->setValue(std::min(v, m_end->value() - 1));
        // At the far right End cannot go further, so Start stops one below it and the slider is
        // pulled back to match.
        if (m_startSlider->value() != m_start->value()) {
            const QSignalBlocker block(m_startSlider);
            m_startSlider->setValue(m_start->value());
        }
    });
    connect(m_endSlider, &QSlider::valueChanged, this, [this](int v) {
        // The mirror case: with Start at 500, a drag to 200 sets Start to 199, which lowers the
        // minimum of End, and then End to 200. At 0, End stops at 1 and the slider goes back
        // there.
        if (v <= m_start->value())
            m_start->setValue(std::max(v - 1, 0));
        m_end->setValue(std::max(v, m_start->value() + 1));
        if (m_endSlider->value() != m_end->value()) {
            const QSignalBlocker block(m_endSlider);
            m_endSlider->setValue(m_end->value());
        }
    });
    connect(m_lowBit, &QSpinBox::valueChanged, this, [this](int v) {
        m_highBit->setMinimum(v);
        Changed();
    });
    connect(m_highBit, &QSpinBox::valueChanged, this, [this](int v) {
        m_lowBit->setMaximum(v);
        Changed();
    });
    // The two buttons exclude each other, so watching one catches a switch either way and
    // refreshes once.
    connect(m_byValue, &QRadioButton::toggled, this, [this] { Changed(); });
    connect(m_mark, &QCheckBox::toggled, this, [this] { Changed(); });
    Changed();
}

KitWindowLevelChoice CKitWindowLevelDialog::Choice() const
{
    KitWindowLevelChoice c;
    c.byBits = m_byBits->isChecked();
    c.lowBit = m_lowBit->value();
    c.highBit = m_highBit->value();
    c.start = m_start->value();
    c.end = m_end->value();
    return c;
}

// Without marking, values below the window become black and those above white, the two ends of the
// grey ramp.
KitColorRef CKitWindowLevelDialog::UnderColor() const { return m_mark->isChecked() ? m_under : kBlack; }

KitColorRef CKitWindowLevelDialog::OverColor() const { return m_mark->isChecked() ? m_over : kWhite; }

int CKitWindowLevelDialog::FillTable(KitRgbQuad* table, int* first, int* count) const
{
    return KitFillWindowLevelTable(table, m_tableSize, m_tableLowBit, Choice(), UnderColor(), OverColor(), first,
                                   count);
}

void CKitWindowLevelDialog::Changed()
{
    const bool bits = m_byBits->isChecked();
    // The controls of the other mode are disabled but keep their values, so switching back
    // restores the earlier window.
    for (QWidget* w : {static_cast<QWidget*>(m_start), static_cast<QWidget*>(m_end),
                       static_cast<QWidget*>(m_startSlider), static_cast<QWidget*>(m_endSlider)})
        w->setEnabled(!bits);
    m_lowBit->setEnabled(bits);
    m_highBit->setEnabled(bits);
    if (!m_preview || m_table.empty() || FillTable(m_table.data(), nullptr, nullptr) != Ok)
        return;
    const int low = m_tableLowBit, high = m_tableHighBit, size = m_tableSize;
    // The function captures locals by reference, so Show has to run it before Changed returns.
    m_preview->Show([&](KitBitmap* b) {
        return KitWindowLevelBitmap(b, low, high, m_table.data(), size, WindowLevelLimit);
    });
}

int KitDlgWindowLevel(QWidget* parent, const KitBitmap* bitmap, KitRgbQuad* table, int tableSize, int lowBit,
                      int highBit, int* first, int* count, KitColorRef* under, KitColorRef* over, int options,
                      const KitHelpCallback& help)
{
    // The table size must match the bit range exactly: bits 4 to 11 need 256 entries. Unlike
    // KitFillWindowLevelTable, this call also insists on first and count.
    if (!table || !first || !count || !under || !over || lowBit < 0 || highBit < lowBit || highBit > 15
        || tableSize != (1 << (highBit - lowBit + 1)))
        return ErrBadParameter;
    CKitWindowLevelDialog dialog(parent, bitmap, tableSize, lowBit, highBit, *under, *over, options, help);
    const int rc = kitdlg::Result(kitdlg::Run(dialog));
    if (rc != Ok)
        return rc;
    // A cancel returns before this, with the caller's values untouched. The colours handed back
    // below are the ones in the table, so with marking off they are black and white.
    if (const int filled = dialog.FillTable(table, first, count); filled != Ok)
        return filled;
    *under = dialog.UnderColor();
    *over = dialog.OverColor();
    return Ok;
}
