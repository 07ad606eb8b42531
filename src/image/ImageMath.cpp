// Image math: one 24-bit image combined into another, pixel by pixel, as one undoable
// operation that Esc cancels.
#include "ImageDoc.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "framework/Guards.h"
#include "kit/Kit.h"
#include "pixels/KitProgress.h"

#include <algorithm>
#include <array>

namespace {
constexpr int kTextProcessing = 2059;
constexpr int kMathBitsPerPixel = 24;

// In the order of the dialog's radio buttons.
constexpr std::array kOperationCodes = {kit::CombineAdd,      kit::CombineSubtract, kit::CombineAverage,
                                        kit::CombineMultiply, kit::CombineDivide,   kit::CombineMin,
                                        kit::CombineMax};
} // namespace

int CImageDoc::CombineCode(int operationIndex)
{
    if (operationIndex < 0 || operationIndex >= int(kOperationCodes.size())) {
        ReportError(kMsgInternal);
        return 0;
    }
    return kOperationCodes[std::size_t(operationIndex)];
}

int CImageDoc::Combine(CImageDoc* source, int operation)
{
    CMenuLockGuard lock;
    if (!source || !source->m_pBitmap || !m_pBitmap)
        return ReportError(kMsgInternal);
    if (GetBitsPerPixel() != kMathBitsPerPixel || source->GetBitsPerPixel() != kMathBitsPerPixel)
        return ReportError(kMsgImageMathNot24Bit);
    // The kit clips the rectangle to both bitmaps.
    const int width = std::max(GetWidth(), source->GetWidth());
    const int height = std::max(GetHeight(), source->GetHeight());
    CKitProgress progress(true, kTextProcessing);
    BeginOperation(false);
    const int rc = KitCombineBitmap(m_pBitmap->Record(), 0, 0, width, height, source->m_pBitmap->Record(), 0, 0,
                                    operation);
    UpdateDocument(imagedoc::UpdateAll);
    return EndOperation(rc);
}
