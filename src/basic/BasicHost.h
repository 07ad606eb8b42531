#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

namespace basic {

// MsgBox buttons and results, as Basic numbers them.
enum MsgBoxFlags {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4,
    vbRetryCancel = 5, vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512
};
enum MsgBoxResult { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// What the engine asks of the program it runs in. The program (or a test) supplies it;
// the engine itself shows nothing.
class Host {
public:
    virtual ~Host() = default;
    // Shows a message; returns one of MsgBoxResult.
    virtual int msgBox(const QString& prompt, int buttons, const QString& title) = 0;
    // Asks for a text; false when the user cancels.
    virtual bool inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                          QString* result) = 0;
    virtual void beep() {}
    virtual void debugPrint(const QString& text) { (void)text; }
    // Keys for the program's own active window, posted, never to other programs.
    virtual void sendKeys(const QString& keys, bool wait) { (void)keys; (void)wait; }
    // Puts the editor's macro file on disk. The program does it, so that a failed write
    // keeps the old file and the user hears why; false when the file was not written.
    virtual bool writeFile(const QString& path, const QByteArray& bytes)
    {
        (void)path;
        (void)bytes;
        return false;
    }
};

// CreateObject's registry: the program registers its ProgIDs (names compared without case).
// The factory's object belongs to the program; the engine only holds guarded pointers.
namespace ProgIds {
void Register(const QString& progId, std::function<QObject*()> factory);
void Unregister(const QString& progId);
// Null when the ProgID is unknown or its factory gives nothing.
QObject* Create(const QString& progId, bool* known = nullptr);
}

} // namespace basic
