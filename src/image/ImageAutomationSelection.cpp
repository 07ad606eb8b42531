// The image object's rectangle operations and the palette: the document does the work.
#include "ImageAutomation.h"

#include "ImageDoc.h"

// The edges are passed on unsorted, so a rectangle with left greater than right reaches the
// document as it is.
int CImageAutomation::Select(int left, int top, int right, int bottom) { return m_doc.Select(left, top, right, bottom); }
int CImageAutomation::Crop(int left, int top, int right, int bottom) { return m_doc.Crop(left, top, right, bottom); }

int CImageAutomation::Cut(int left, int top, int right, int bottom, bool overlay, int number)
{
    // The bool overlay and number go together through Cut, Copy, Clear and Paste, and are not
    // checked against each other here.
    return m_doc.Cut(left, top, right, bottom, overlay, number);
}

int CImageAutomation::Copy(int left, int top, int right, int bottom, bool overlay, int number)
{
    return m_doc.Copy(left, top, right, bottom, overlay, number);
}

int CImageAutomation::Clear(int left, int top, int right, int bottom, bool overlay, int number)
{
    return m_doc.Clear(left, top, right, bottom, overlay, number);
}

// Takes only a position, since no right or bottom edge is passed.
int CImageAutomation::Paste(int x, int y, bool overlay, int number) { return m_doc.Paste(x, y, overlay, number); }
// An object of another kind of document arrives as nullptr.
int CImageAutomation::StandardizePalette(QObject* other) { return m_doc.StandardizePalette(DocumentOf(other)); }
