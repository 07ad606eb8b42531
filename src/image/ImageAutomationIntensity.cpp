// The image object's histogram, intensity operations and lookup tables.
#include "ImageAutomation.h"

#include "ImageDoc.h"

// The column text goes on as typed; the capitals that the histogram dialog applies are not applied
// here.
int CImageAutomation::SaveHistogram(const QString& column) { return m_doc.SaveHistogram(column); }
int CImageAutomation::AdjustBrightness(int value) { return m_doc.AdjustBrightness(value); }
int CImageAutomation::AdjustContrast(int value) { return m_doc.AdjustContrast(value); }
int CImageAutomation::StretchHistogram(int oldStart, int oldEnd, int newStart, int newEnd)
{
    // The old range comes first, then the new one, each as start and end, and neither is sorted.
    return m_doc.StretchHistogram(oldStart, oldEnd, newStart, newEnd);
}
int CImageAutomation::ApplyLookupTable(int kind, int cycles, const QString& red, const QString& green,
                                       const QString& blue)
{
    return m_doc.ApplyLookupTable(kind, cycles, red, green, blue);
}
