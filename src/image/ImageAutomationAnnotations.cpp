// The image object's annotation methods.
#include "ImageAutomation.h"

#include "ImageDoc.h"

// The edges go on as given, without sorting them or testing for an empty rectangle or text.
int CImageAutomation::AddNote(int left, int top, int right, int bottom, const QString& text)
{
    return m_doc.AddNote(left, top, right, bottom, text);
}

int CImageAutomation::AddTextAnnotation(int type, int left, int top, int right, int bottom, const QString& text,
                                        const QString& text2, int textValue, int textInt1, int textInt2, int textInt3,
                                        int textInt4, int common1, int common2)
{
    // The argument order matches the declaration one for one. Seven ints follow the two texts, so
    // check any change here by eye: a swapped pair would still compile.
    return m_doc.AddTextAnnotation(type, left, top, right, bottom, text, text2, textValue, textInt1, textInt2, textInt3,
                                   textInt4, common1, common2);
}

int CImageAutomation::DeleteAllAnnotations() { return m_doc.DeleteAllAnnotations(); }

int CImageAutomation::AddAnnotation(int type, int left, int top, int right, int bottom, int common1, int common2,
                                    int shape1, int shape2, int shape3, int shapeValue, int count, const QVariant& points)
{
    // The common values precede the shape values, the reverse of the text version above. points is
    // not unpacked here, so the document has to reconcile it with count.
    return m_doc.AddAnnotation(type, left, top, right, bottom, common1, common2, shape1, shape2, shape3, shapeValue,
                               count, points);
}

int CImageAutomation::ViewAnnotations() { return m_doc.ViewAnnotations(); }
int CImageAutomation::HideAnnotations() { return m_doc.HideAnnotations(); }
int CImageAutomation::AddAnnotationsToImage() { return m_doc.AddAnnotationsToImage(); }
// The cut, copy and selection calls take no arguments: which annotations are selected is state of
// the document, so an earlier call or the user decides what they act on.
int CImageAutomation::CutSelectedAnnotations() { return m_doc.CutSelectedAnnotations(); }
int CImageAutomation::CopySelectedAnnotations() { return m_doc.CopySelectedAnnotations(); }
int CImageAutomation::PasteToAnnotations() { return m_doc.PasteToAnnotations(); }
int CImageAutomation::SelectAllAnnotations() { return m_doc.SelectAllAnnotations(); }
int CImageAutomation::UnselectAllAnnotations() { return m_doc.UnselectAllAnnotations(); }
