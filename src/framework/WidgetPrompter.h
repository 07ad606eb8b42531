#pragma once
#include "core/Prompter.h"

// The prompter of the running program: real dialogs.
class CWidgetPrompter : public CPrompter {
public:
    void ErrorDialog(const QString& caption, const QString& text, int messageId, int iconId, bool helpFlag) override;
    int MessageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon, bool parentless) override;
    void Beep() override;
};
