/*
 * Routes messages and questions to whichever prompter is installed, shortening long texts on the
 * way. Callers of Prompter() get one fixed forwarder, which looks up its target on each call: the
 * one from SetPrompter first, then the default, which is the silent one until another is
 * registered.
 */
#include "Prompter.h"

#include "MessageFormat.h"

namespace {
class CSilentPrompter : public CPrompter {
public:
    void ErrorDialog(const QString&, const QString&, int, int, bool) override {}
    // Questions get the declining answer, No, Abort or Cancel; Ok is given only where it is the
    // sole button.
    int MessageBox(const QString&, const QString&, Buttons b, Icon, bool) override
    {
        switch (b) {
        case Buttons::Ok: return Ok;
        case Buttons::YesNo: case Buttons::YesNoCancel: return No;
        case Buttons::AbortRetryIgnore: return Abort;
        default: return Cancel;
        }
    }
    void Beep() override {}
};

CSilentPrompter g_silent;
// Never null, as SetDefaultPrompter puts g_silent in place of a null, so Installed can dereference
// it.
CPrompter* g_default = &g_silent;
CPrompter* g_current = nullptr;

CPrompter& Installed() { return g_current ? *g_current : *g_default; }

// Whoever shows the box gets a text short enough to lay out at once, whatever its source.
class CShorteningPrompter : public CPrompter {
public:
    void ErrorDialog(const QString& caption, const QString& text, int messageId, int iconId, bool helpFlag) override
    {
        Installed().ErrorDialog(ElideMiddle(caption, kMaxMessageArgument), ElideMiddle(text, kMaxMessageText),
                                messageId, iconId, helpFlag);
    }
    int MessageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon, bool parentless) override
    {
        return Installed().MessageBox(ElideMiddle(text, kMaxMessageText), ElideMiddle(caption, kMaxMessageArgument),
                                      buttons, icon, parentless);
    }
    void Beep() override { Installed().Beep(); }
};
} // namespace

CPrompter& Prompter()
{
    static CShorteningPrompter shortening;
    return shortening;
}

CPrompter* SetPrompter(CPrompter* p)
{
    // Null when none was installed; passing the result back restores the earlier state. The
    // pointer is not owned, so the prompter has to outlive its installation.
    CPrompter* old = g_current;
    g_current = p;
    return old;
}

void SetDefaultPrompter(CPrompter* p) { g_default = p ? p : &g_silent; }
