#pragma once
#include "framework/MacroDocument.h"

namespace basic {
class MacroEditor;
}
class QWidget;

// A macro open in an editor of the macro engine: started, paused and halted here, saved by
// the engine into the macro folder, and kept open while its macro runs.
class CMacroDoc : public CMacroDocument {
    Q_OBJECT
public:
    // Commands of the engine's editor.
    enum EngineCommand { CmdSave = 2, CmdSaveAs = 3, CmdRun = 6, CmdPause = 7, CmdHalt = 8 };

    CMacroDoc();

    // The engine's editor inside the frame of the first view, or none.
    basic::MacroEditor* Editor() const;
    // 0 without an editor.
    int SendEngineCommand(int command);

    void OnMacroStart() override;
    void Pause() override;
    void Halt() override;
    bool IsRunning() const override;
    bool IsPaused() const override;
    void SetReadOnly(bool readOnly) override;
    void SetScriptText(const QString& text) override;

    // The frame window of any document's first view, or none.
    static QWidget* GetFrame(const CDocument* doc);
    // The engine's own words about itself, or where to find them.
    static QString GetMacroEngineAboutText();

    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path) override;
    bool DoFileSave() override;
    bool SaveModified() override;
    // Macro files never enter the recent-file list.
    void SetPathName(const QString& path, bool addToRecentFiles = true) override;

private:
    // Save or Save As through the engine; the saved file becomes the path.
    bool OnFileSave(int command);
};
