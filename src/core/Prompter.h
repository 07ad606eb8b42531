#pragma once
#include <QString>

// Every modal question and message of the program goes through one prompter, so that
// tests answer them without blocking. The default one shows real dialogs.
class CPrompter {
public:
    enum class Icon { None, Information, Warning, Question, Error };
    enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNo, YesNoCancel, RetryCancel };
    // Answers carry the numbers of the Windows message-box results.
    enum Answer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

    virtual ~CPrompter() = default;
    // The program's "Error" dialog (main window visible).
    virtual void ErrorDialog(const QString& caption, const QString& text, int messageId, int iconId, bool helpFlag) = 0;
    // A message box; `parentless` when the main window is hidden.
    virtual int MessageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon, bool parentless) = 0;
    virtual void Beep() = 0;
};

CPrompter& Prompter();
// Installs a prompter (tests); nullptr restores the default one. Returns the previous one.
CPrompter* SetPrompter(CPrompter* p);

// The widget prompter is registered by the program at start; headless code only sees the
// interface. Without one, messages are dropped and questions answer their default.
void SetDefaultPrompter(CPrompter* p);
