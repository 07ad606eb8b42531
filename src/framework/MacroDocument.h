#pragma once
#include "Document.h"

// What the application asks of a macro document; the macro documents implement it.
class CMacroDocument : public CDocument {
    Q_OBJECT
public:
    using CDocument::CDocument;
    virtual bool IsRunning() const = 0;
    virtual bool IsPaused() const = 0;
    virtual void Pause() = 0;
    // Halts the macro; shows the document's own message.
    virtual void Halt() = 0;
    virtual void OnMacroStart() = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    // Puts a script into the editor (a recording that just stopped).
    virtual void SetScriptText(const QString& text) = 0;
};
