// The image object's filters.
#include "ImageAutomation.h"

#include "ImageDoc.h"

// There is no loop in these methods: iterations is the first argument of each filter and the
// document is left to act on it, including a zero or negative count.
int CImageAutomation::Oilify(int iterations, int size) { return m_doc.Oilify(iterations, size); }
int CImageAutomation::AddNoise(int iterations, int percent, int channel) { return m_doc.AddNoise(iterations, percent, channel); }
int CImageAutomation::Average(int iterations, int size) { return m_doc.Average(iterations, size); }
// direction and depth are both ints, so their order has to match the document's.
int CImageAutomation::Emboss(int iterations, int direction, int depth) { return m_doc.Emboss(iterations, direction, depth); }
int CImageAutomation::Despeckle(int iterations) { return m_doc.Despeckle(iterations); }
int CImageAutomation::MedianFilter(int iterations, int size) { return m_doc.MedianFilter(iterations, size); }
int CImageAutomation::Mosaic(int iterations, int tile) { return m_doc.Mosaic(iterations, tile); }
int CImageAutomation::Posterize(int iterations, int levels) { return m_doc.Posterize(iterations, levels); }
int CImageAutomation::Sharpen(int iterations, int sharpness) { return m_doc.Sharpen(iterations, sharpness); }
int CImageAutomation::SpatialFilter(int iterations, int filter) { return m_doc.SpatialFilter(iterations, filter); }

int CImageAutomation::CustomFilter(int iterations, int width, int divisor, int offset, const QVariant& kernel)
{
    // The kernel's size is not checked against width, nor divisor against zero, before the
    // document gets them.
    return m_doc.CustomFilter(iterations, width, divisor, offset, kernel);
}
