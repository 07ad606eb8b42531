// The image object's histogram, intensity operations and lookup tables.
#include "ImageAutomation.h"

#include "ImageDoc.h"

int CImageAutomation::SaveHistogram(const QString& column) { return m_doc.SaveHistogram(column); }
