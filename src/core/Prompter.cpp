#include "Prompter.h"

namespace {
class CSilentPrompter : public CPrompter {
public:
    void ErrorDialog(const QString&, const QString&, int, int, bool) override {}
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
CPrompter* g_default = &g_silent;
CPrompter* g_current = nullptr;
} // namespace

CPrompter& Prompter() { return g_current ? *g_current : *g_default; }

CPrompter* SetPrompter(CPrompter* p)
{
    CPrompter* old = g_current;
    g_current = p;
    return old;
}

void SetDefaultPrompter(CPrompter* p) { g_default = p ? p : &g_silent; }
