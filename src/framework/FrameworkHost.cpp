/*
 * Keeps the one host pointer, without owning it, and sends mouse mode reads and writes to that
 * host, or to the option while none is set.
 */
#include "FrameworkHost.h"

#include "core/OptionTable.h"

namespace {
CFrameworkHost* g_host = nullptr;
}

CFrameworkHost* FrameworkHost() { return g_host; }

void SetFrameworkHost(CFrameworkHost* host) { g_host = host; }

int CurrentMouseMode() { return g_host ? g_host->GetMouseMode() : Opt(IntOpt::Mode); }

void SetCurrentMouseMode(int mode)
{
    if (g_host)
        g_host->SetMouseMode(mode);
    else
        Opt(IntOpt::Mode) = mode;
}
