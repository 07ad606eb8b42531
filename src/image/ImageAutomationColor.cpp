// The image object's colour operations.
#include "ImageAutomation.h"

#include "ImageDoc.h"

int CImageAutomation::ConvertToGrayScale() { return m_doc.ConvertToGrayScale(); }
