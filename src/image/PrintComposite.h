#pragma once
// What a printed image is made of: a 24-bit copy of the image with the visible
// annotations and the shown overlay planes burnt in, and where it goes on the page.
#include "core/GeneralUtilities.h"

#include <functional>
#include <memory>

class CImageDoc;
class CTeskBitmap;

// The composite, or nullptr after a reported failure. `burnAnnotations` (may be empty)
// burns the visible annotations in; 0 or a message id.
std::unique_ptr<CTeskBitmap> BuildPrintBitmap(CImageDoc& doc,
                                              const std::function<int(CImageDoc&, CTeskBitmap&)>& burnAnnotations);
// Burns every shown plane that holds pixels into `composite`, planes 1 to 5 in order;
// 0, or the first failure's message id (reported).
int AddShownOverlays(CImageDoc& doc, CTeskBitmap& composite);
// The largest rectangle of the image's aspect ratio inside `printable`, anchored at its
// top-left corner; exact integer arithmetic.
UtilRect FitPrintRect(const UtilRect& printable, int imageWidth, int imageHeight);
