// The image object's colour operations.
#include "ImageAutomation.h"

#include "ImageDoc.h"

// Parameters in this group are not clamped here, so out-of-range values reach the document.
int CImageAutomation::ConvertToGrayScale() { return m_doc.ConvertToGrayScale(); }
int CImageAutomation::GammaCorrect(double gamma) { return m_doc.GammaCorrect(gamma); }
// The angle is a whole number here but a double in Halftone, so a fraction is lost on this call
// only.
int CImageAutomation::AdjustHue(int angle) { return m_doc.AdjustHue(angle); }
int CImageAutomation::Halftone(double angle) { return m_doc.Halftone(angle); }
int CImageAutomation::AdjustSaturation(int value) { return m_doc.AdjustSaturation(value); }
int CImageAutomation::Separate(int type) { return m_doc.Separate(type); }
int CImageAutomation::Invert() { return m_doc.Invert(); }
int CImageAutomation::ChangeColorResolution(int bitsPerPixel, int flags)
{
    // bitsPerPixel and flags are neighbouring ints; keep their order.
    return m_doc.ChangeColorResolution(bitsPerPixel, flags);
}
