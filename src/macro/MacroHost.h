#pragma once
#include "basic/BasicHost.h"

#include <QList>
#include <functional>

// SendKeys text as key presses: "+" Shift, "^" Control, "%" Alt for the next key or the
// group in parentheses; "{ENTER}", "{TAB 3}", "{{}" and the like for named and literal keys.
struct SentKey {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

QList<SentKey> ParseSendKeys(const QString& keys);

// What the macro engine asks of the program: its message boxes go through the program's
// prompter (so tests answer them), its keys go to the program's own active window, its
// macro files to the disk by the program's safe road.
class CMacroHost : public basic::Host {
public:
    int msgBox(const QString& prompt, int buttons, const QString& title) override;
    bool inputBox(const QString& prompt, const QString& title, const QString& defaultText, QString* result) override;
    void beep() override;
    void sendKeys(const QString& keys, bool wait) override;
    // Through SafeFile: a failed write keeps the old file and is reported (20960).
    bool writeFile(const QString& path, const QByteArray& bytes) override;

    // Replaced by tests: asks for a text; false when cancelled.
    std::function<bool(const QString& prompt, const QString& title, const QString& defaultText, QString* result)>
        askText;
    // Replaced by tests: where each key goes as its turn comes (default: the open popup
    // menu, else the focus widget, else the active window, else the modal dialog or the main
    // window, made active).
    std::function<void(int key, Qt::KeyboardModifiers modifiers, const QString& text)> pressKey;

private:
    void deliverNext();
    QList<SentKey> m_pending;
};

