/*
 * Asks for the number of cells across and down. Both spin boxes come from one lambda and so share
 * range and default; XDivisions and YDivisions return what the boxes hold at the time of the call.
 */
#include "PseudoClearfieldDialog.h"

#include "DialogButtons.h"

#include "pixels/ClearFieldBitmap.h"

#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

namespace {
constexpr int kTemplate = 168;
constexpr int kDefaultDivisions = 5;
} // namespace

CPseudoClearfieldDialog::CPseudoClearfieldDialog(QWidget* parent) : CToolDialog(kTemplate, parent)
{
    setWindowTitle(QStringLiteral("Pseudo-Clearfield Creation"));
    auto spin = [this] {
        auto* box = new QSpinBox(this);
        // QSpinBox keeps its value inside this range, so neither getter can return a count outside
        // the limits of CClearFieldBitmap.
        box->setRange(CClearFieldBitmap::kMinDivisions, CClearFieldBitmap::kMaxDivisions);
        box->setValue(kDefaultDivisions);
        return box;
    };
    m_x = spin();
    m_y = spin();
    auto* xLabel = new QLabel(QStringLiteral("Number of &X Divisions:"), this);
    auto* yLabel = new QLabel(QStringLiteral("Number of &Y Divisions:"), this);
    xLabel->setBuddy(m_x);
    yLabel->setBuddy(m_y);
    auto* form = new QFormLayout;
    form->addRow(xLabel, m_x);
    form->addRow(yLabel, m_y);
    LayOutWithOkCancelHelp(this, form);
}

int CPseudoClearfieldDialog::XDivisions() const { return m_x->value(); }
int CPseudoClearfieldDialog::YDivisions() const { return m_y->value(); }
