// The image object's file road, geometry, undo and printing: the document does the work.
#include "ImageAutomation.h"

#include "ImageDoc.h"

int CImageAutomation::Show() { return m_doc.Show(); }

int CImageAutomation::Rotate(double angle, bool flags, int red, int green, int blue)
{
    // flags stays a bool all the way, and the colour parts are passed on without a range check.
    return m_doc.Rotate(angle, flags, red, green, blue);
}

int CImageAutomation::SaveAs(const QString& path, int format, int bitsPerPixel, int quality, int overwrite)
{
    // All three ints between the path and overwrite's place in the document call keep their order;
    // overwrite is not reduced to a bool.
    return m_doc.SaveAs(path, format, bitsPerPixel, quality, overwrite);
}

int CImageAutomation::Save() { return m_doc.Save(); }
int CImageAutomation::Activate() { return m_doc.Activate(); }
int CImageAutomation::MakePermanent() { return m_doc.MakePermanent(); }
int CImageAutomation::Resize(int width, int height) { return m_doc.Resize(width, height); }
int CImageAutomation::Resample(int width, int height) { return m_doc.Resample(width, height); }
int CImageAutomation::FlipHorizontal() { return m_doc.FlipHorizontal(); }
int CImageAutomation::FlipVertical() { return m_doc.FlipVertical(); }
// Undo data is not kept in this object; what can be undone is up to the document.
int CImageAutomation::Undo() { return m_doc.Undo(); }

QObject* CImageAutomation::Duplicate()
{
    CImageDoc* copy = m_doc.Duplicate();
    // The copy is a separate document with its own automation object, so later calls on the result
    // do not go to this image. A failed copy gives nullptr instead of an error number.
    return copy ? copy->AutomationObject() : nullptr;
}

int CImageAutomation::SetZoomLevel(double zoom) { return m_doc.SetZoomLevel(zoom); }
int CImageAutomation::RestoreImage() { return m_doc.RestoreImage(); }

int CImageAutomation::Print() { return m_doc.Print(); }
