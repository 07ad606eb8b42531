// The measuring commands of the image window; the analysis code does the work on the document.
#include "ImageDoc.h"

#include "MeasureCommands.h"

void CImageDoc::RegisterMeasureCommands()
{
    OnCommand(32980, [this] { OnCountObjectsCommand(*this); });
    OnCommand(32979, [this] { OnMeasureObjectsCommand(*this); });
    OnCommand(32887, [this] { OnEliminateObjectCommand(*this); });
}
