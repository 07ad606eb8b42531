/*
 * Registers with CImageView one factory for each of three mouse modes; a factory builds its mode
 * object for the view it is handed.
 */
#include "OverlayMouseModes.h"

#include "FillMode.h"
#include "ImageDoc.h"
#include "ImageView.h"
#include "OverlayDrawMode.h"
#include "OverlayGridMode.h"

void InstallOverlayMouseModes()
{
    CImageView::SetModeFactory(2, [](CImageView& view) { return std::make_unique<CFillMode>(view); });
    CImageView::SetModeFactory(10, [](CImageView& view) { return std::make_unique<COverlayDrawMode>(view); });
    CImageView::SetModeFactory(11, [](CImageView& view) { return std::make_unique<COverlayGridMode>(view); });
}
