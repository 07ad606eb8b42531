// The image object's clear-field methods.
#include "ImageAutomation.h"

#include "ImageDoc.h"

QObject* CImageAutomation::CreatePseudoClearField(int xDivisions, int yDivisions)
{
    CImageDoc* field = m_doc.CreatePseudoClearField(xDivisions, yDivisions);
    // Hands out the new document's own object, not this one; no document gives nullptr.
    return field ? field->AutomationObject() : nullptr;
}
