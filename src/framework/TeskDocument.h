#pragma once
#include "Document.h"

// The common base of the image and worksheet documents. Neither is stored through the
// framework's archive: each has its own file road.
class CTeskDocument : public CDocument {
    Q_OBJECT
public:
    using CDocument::CDocument;
    bool OnNewDocument() override { return CDocument::OnNewDocument(); }
};
