/*
 * Binds the automation object to its document and finds the document behind such an object.
 */
#include "ImageAutomation.h"

#include "ImageDoc.h"

CImageAutomation::CImageAutomation(CImageDoc& doc) : QObject(&doc), m_doc(doc) {}

CImageDoc* CImageAutomation::DocumentOf(QObject* object)
{
    // An object of another kind of document gives nullptr.
    return qobject_cast<CImageDoc*>(CDocument::FromAutomationObject(object));
}

int CImageAutomation::Width() const { return m_doc.GetWidth(); }
int CImageAutomation::Height() const { return m_doc.GetHeight(); }
int CImageAutomation::BitsPerPixel() const { return m_doc.GetBitsPerPixel(); }
