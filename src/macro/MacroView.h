#pragma once
#include "PlaybackWnd.h"

#include "framework/View.h"

#include <QPointer>
#include <memory>

namespace basic {
class MacroEditor;
}
class CMenuLockGuard;

// The window of a macro document: hosts the engine's editor and follows its runs. While a
// run is active (not paused) it holds the menu lock when "DisableDuringMacro" is on and shows
// the playback window when "EndMacroDialog" is on; at the end it brings its window forward.
class CMacroView : public CView {
    Q_OBJECT
public:
    explicit CMacroView(CDocument* doc, QWidget* parent = nullptr);
    ~CMacroView() override;

    basic::MacroEditor* Editor() const { return m_editor; }
    void OnInitialUpdate() override;

    CPlaybackWnd* PlaybackWnd() const { return m_pPlaybackWnd; }
    bool HoldsRunGuard() const { return m_pRunGuard != nullptr; }

    // The start code every run of this editor carries: FileExit sends Alt+F, X.
    static QString StartCode();

    // The engine's notifications for this editor's runs.
    void OnRunActive();
    void OnRunInactive();
    void OnRunEnded();
    void OnCaptionChanged();

private:
    basic::MacroEditor* m_editor = nullptr;
    QPointer<CPlaybackWnd> m_pPlaybackWnd;
    std::unique_ptr<CMenuLockGuard> m_pRunGuard;
};
