// The image object's splice.
#include "ImageAutomation.h"

#include "ImageDoc.h"

int CImageAutomation::Splice(QObject* top, int topX, int topY, int bottomX, int bottomY)
{
    // top is turned into its document first, nullptr if that is no image.
    return m_doc.Splice(DocumentOf(top), topX, topY, bottomX, bottomY);
}
