/*
 * Lets the user pick an overlay filter, its planes and its settings, and runs it through
 * FilterOverlay. The constructor fills the controls from g_last, KindChosen keeps the two number
 * fields in step with the chosen kind, and done stores the controls in g_last again for the next
 * dialog.
 */
#include "OverlayFiltersDialog.h"

#include "ImageDoc.h"
#include "OverlayCommands.h"

#include "analysis/NeighbourhoodTables.h"
#include "core/StringTable.h"

#include <QButtonGroup>
#include <algorithm>
#include <QFormLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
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
constexpr int kKindsPerGroup = 4;

struct Remembered {
    int kind = NormalErosion, iterations = 1, edgeSpeed = 2, source = 0, destination = 1;
};
// Shared by the dialogs of all documents until the program ends. The planes are combo box indexes
// from 0, so the first dialog offers overlay 1 as source and overlay 2 as destination.
Remembered g_last;

QString T(int id) { return StringTable::Get(id); }

QSpinBox* spin(int lo, int hi, int value)
{
    auto* s = new QSpinBox;
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

} // namespace

COverlayFiltersDialog::COverlayFiltersDialog(CImageDoc* doc, QWidget* parent)
    : COverlayToolDialog(kTemplate, kCaption, doc, parent), m_source(PlaneCombo(g_last.source)),
      m_destination(PlaneCombo(g_last.destination)), m_iterations(spin(1, 1000, g_last.iterations)),
      m_edgeSpeed(spin(1, 5, g_last.edgeSpeed)), m_kinds(new QButtonGroup(this))
{
    QFormLayout* fields = LabelledRows(
        {{kSource, m_source}, {kDestination, m_destination}, {kIterations, m_iterations}, {kEdgeSpeed, m_edgeSpeed}});
    auto* groups = new QHBoxLayout;
    for (int g = 0; g < kKindCount / kKindsPerGroup; ++g) {
        auto* box = new QGroupBox(T(kFirstGroup + g));
        auto* column = new QVBoxLayout(box);
        // Group 1 holds kinds 4 to 7 with the texts 43134 to 43137. The button id is the kind
        // itself, so checkedId can go straight to FilterOverlay.
        for (int k = g * kKindsPerGroup; k < (g + 1) * kKindsPerGroup; ++k) {
            auto* b = new QRadioButton(T(kFirstKind + k));
            m_kinds->addButton(b, k);
            column->addWidget(b);
        }
        column->addStretch();
        groups->addWidget(box);
    }
    Arrange(fields, groups);
    connect(m_kinds, &QButtonGroup::idClicked, this, &COverlayFiltersDialog::KindChosen);
    if (QAbstractButton* b = m_kinds->button(g_last.kind))
        b->setChecked(true);
    // setChecked does not emit idClicked, so the number fields are set up by hand here.
    KindChosen(g_last.kind);
}

// An iteration count overwritten here is not restored: 50 becomes 1 for a special filter and stays
// 1 when a repeating kind is chosen again.
void COverlayFiltersDialog::KindChosen(int kind)
{
    // The special filters run once; only the normal erosion and dilation have an edge speed.
    if (RunsOnce(kind))
        m_iterations->setValue(1);
    m_iterations->setEnabled(!RunsOnce(kind));
    m_edgeSpeed->setEnabled(UsesEdgeSpeed(kind));
}

int COverlayFiltersDialog::ApplyTo(CImageDoc& doc)
{
    // checkedId is -1 when no button is checked, which max turns into kind 0.
    return FilterOverlay(doc, std::max(m_kinds->checkedId(), 0), m_source->currentIndex() + 1,
                         m_destination->currentIndex() + 1, m_iterations->value(), m_edgeSpeed->value());
}

void COverlayFiltersDialog::done(int result)
{
    // The values must follow the field order of Remembered; all are int, so a swapped pair would
    // still compile. They are kept whatever the result, on cancelling too.
    g_last = {std::max(m_kinds->checkedId(), 0), m_iterations->value(), m_edgeSpeed->value(), m_source->currentIndex(),
              m_destination->currentIndex()};
    COverlayToolDialog::done(result);
}
