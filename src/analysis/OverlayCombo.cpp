/*
 * Refills a combo box with kOverlayCount overlay names taken from consecutive string ids, then
 * selects one of them.
 */
#include "OverlayCombo.h"

#include "core/StringTable.h"
#include "pixels/TeskOverlay.h"

#include <QComboBox>

void FillOverlayCombo(QComboBox* combo, int selected)
{
    if (!combo)
        return;
    combo->clear();
    for (int i = 0; i < kOverlayCount; ++i)
        combo->addItem(StringTable::Get(kIdsOverlayName1 + i));
    combo->setCurrentIndex(selected);
}
