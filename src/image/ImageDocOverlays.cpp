// The overlay commands of the image window; OverlayCommands does the work on the document.
#include "ImageDoc.h"

#include "OverlayCommands.h"

#include "framework/CommandIds.h"

// Command ids in a range must be consecutive and in overlay order, because the overlay number is
// computed from the distance to the first id.
void CImageDoc::RegisterOverlayCommands()
{
    OnCommandRange(kCmdImageMaskOverlay1, kCmdImageMaskOverlay5,
                   [this](int id) { Mask(*this, id - kCmdImageMaskOverlay1 + 1); });
    OnCommandRange(
        kCmdViewOverlay1, kCmdViewOverlay5,
        [this](int id) {
            // Overlays count from 1 in the commands but from 0 in PlaneAt: the third id gives
            // overlay 3 and plane index 2.
            const int overlay = id - kCmdViewOverlay1 + 1;
            const CTeskOverlay* plane = PlaneAt(overlay - 1);
            // A missing plane counts as hidden and goes to ViewOverlay.
            plane && plane->IsShown() ? HideOverlay(*this, overlay) : ViewOverlay(*this, overlay);
        },
        [this](CCmdUI& ui) {
            const CTeskOverlay* plane = PlaneAt(ui.Id() - kCmdViewOverlay1);
            // A plane object can be there without pixels; its menu entry is then disabled and
            // unchecked, even if the plane is flagged as shown.
            const bool exists = plane && plane->Exists();
            ui.Enable(exists);
            ui.SetCheck(exists && plane->IsShown());
        });
    OnCommand(kCmdViewShowAllOverlays, [this] { ShowAllOverlays(*this); });
    OnCommand(kCmdViewHideAllOverlays, [this] { HideAllOverlays(*this); });
    OnCommand(kCmdEditClearAllOverlays, [this] { ClearAllOverlays(*this); });
    OnCommand(kCmdImageOverlayMath, [this] { OnOverlayMathCommand(*this); });
    OnCommand(kCmdImageOverlayFilters, [this] { OnOverlayFiltersCommand(*this); });
    OnCommandRange(kCmdImageAddOverlay1, kCmdImageAddOverlay5,
                   [this](int id) { AddOverlayToImage(*this, id - kCmdImageAddOverlay1 + 1); });
    OnCommand(kCmdImageAddAllOverlays, [this] { AddAllOverlaysToImage(*this); });
}
