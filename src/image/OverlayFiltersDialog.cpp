#include "OverlayFiltersDialog.h"

#include "ImageDoc.h"
#include "OverlayCommands.h"

#include "analysis/NeighbourhoodTables.h"
#include "analysis/OverlayCombo.h"
#include "core/GeneralUtilities.h"
#include "core/StringTable.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace overlayfilter;

namespace {

constexpr int kTemplate = 500;
constexpr int kCaption = 43120;
constexpr int kSource = 43121, kDestination = 43122, kIterations = 43123, kEdgeSpeed = 43124;
constexpr int kFirstGroup = 43125;  // Erosion, Dilation, Special Filters
constexpr int kFirstKind = 43130;   // the twelve kinds in order
constexpr int kApply = 43109, kUndo = 43110, kClose = 43111, kHelp = 43112;
constexpr int kHelpBase = 0x20000;
constexpr int kKindsPerGroup = 4;

struct Remembered {
    int kind = NormalErosion, iterations = 1, edgeSpeed = 2, source = 0, destination = 1;
};
Remembered g_last;

QString T(int id) { return StringTable::Get(id); }

QComboBox* combo(int selected)
{
    auto* c = new QComboBox;
    FillOverlayCombo(c, selected);
    return c;
}

QSpinBox* spin(int lo, int hi, int value)
{
    auto* s = new QSpinBox;
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

} // namespace

COverlayFiltersDialog::COverlayFiltersDialog(CImageDoc* doc, QWidget* parent)
    : CToolDialog(kTemplate, parent), m_doc(doc), m_source(combo(g_last.source)), m_destination(combo(g_last.destination)),
      m_iterations(spin(1, 1000, g_last.iterations)), m_edgeSpeed(spin(1, 5, g_last.edgeSpeed)),
      m_kinds(new QButtonGroup(this)), m_apply(new QPushButton(T(kApply))), m_undo(new QPushButton(T(kUndo)))
{
    setWindowTitle(T(kCaption));
    auto* fields = new QFormLayout;
    const std::pair<int, QWidget*> rows[] = {
        {kSource, m_source}, {kDestination, m_destination}, {kIterations, m_iterations}, {kEdgeSpeed, m_edgeSpeed}};
    for (const auto& [text, field] : rows) {
        auto* label = new QLabel(T(text));
        label->setBuddy(field);
        fields->addRow(label, field);
    }
    auto* groups = new QHBoxLayout;
    for (int g = 0; g < kKindCount / kKindsPerGroup; ++g) {
        auto* box = new QGroupBox(T(kFirstGroup + g));
        auto* column = new QVBoxLayout(box);
        for (int k = g * kKindsPerGroup; k < (g + 1) * kKindsPerGroup; ++k) {
            auto* b = new QRadioButton(T(kFirstKind + k));
            m_kinds->addButton(b, k);
            column->addWidget(b);
        }
        column->addStretch();
        groups->addWidget(box);
    }
    auto* close = new QPushButton(T(kClose));
    auto* help = new QPushButton(T(kHelp));
    m_apply->setDefault(true);
    m_undo->setEnabled(false);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_apply, m_undo, close, help})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(groups);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    connect(m_kinds, &QButtonGroup::idClicked, this, &COverlayFiltersDialog::KindChosen);
    connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(m_undo, &QPushButton::clicked, this, &COverlayFiltersDialog::UndoLast);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kHelpBase + kTemplate); });
    if (QAbstractButton* b = m_kinds->button(g_last.kind))
        b->setChecked(true);
    KindChosen(g_last.kind);
}

void COverlayFiltersDialog::KindChosen(int kind)
{
    // The special filters run once; only the normal erosion and dilation have an edge speed.
    if (RunsOnce(kind))
        m_iterations->setValue(1);
    m_iterations->setEnabled(!RunsOnce(kind));
    m_edgeSpeed->setEnabled(UsesEdgeSpeed(kind));
}

int COverlayFiltersDialog::Apply()
{
    if (!m_doc)
        return 0;
    const int r = FilterOverlay(*m_doc, std::max(m_kinds->checkedId(), 0), m_source->currentIndex() + 1,
                                m_destination->currentIndex() + 1, m_iterations->value(), m_edgeSpeed->value());
    if (r == 0 && m_doc)
        m_undo->setEnabled(m_doc->CanUndo());
    return r;
}

void COverlayFiltersDialog::UndoLast()
{
    if (!m_doc)
        return;
    m_doc->Undo();
    m_undo->setEnabled(m_doc && m_doc->CanUndo());
}

void COverlayFiltersDialog::done(int result)
{
    g_last = {std::max(m_kinds->checkedId(), 0), m_iterations->value(), m_edgeSpeed->value(), m_source->currentIndex(),
              m_destination->currentIndex()};
    CToolDialog::done(result);
}
