/*
 * Supplies the graph window's document, which has no contents to load or store; it keeps a title
 * built from the graph label and disables the save commands.
 */
#include "PlotDoc.h"

#include "PlotView.h"

#include "core/MessageFormat.h"
#include "core/OptionTable.h"
#include "core/StringTable.h"
#include "framework/CommandIds.h"

#include <QCoreApplication>

namespace {
constexpr int kTextGraphTitle = 2051;
}

void RegisterPlotTemplate(CDocTemplate& tmpl)
{
    tmpl.SetFactories([] { return new CPlotDoc; }, [](CDocument* doc) -> CView* { return new CPlotView(doc); });
}

CPlotDoc::CPlotDoc()
{
    // The locker needs an application object; while held, it keeps Qt from quitting on its own
    // when the last window closes.
    if (QCoreApplication::instance())
        m_appLock = std::make_unique<QEventLoopLocker>();
    const auto grey = [](CCmdUI& ui) { ui.Enable(false); };
    OnCommand(kCmdFileSave, [] {}, grey);
    OnCommand(kCmdFileSaveAs, [] {}, grey);
}

CPlotDoc::~CPlotDoc() = default;

bool CPlotDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    UpdateTitle();
    return true;
}

bool CPlotDoc::OnSaveDocument(const QString&)
{
    // Clearing the flag leaves the document counted as saved though nothing is written.
    SetModifiedFlag(false);
    return true;
}

void CPlotDoc::UpdateTitle()
{
    const QString title = FormatMessageText(StringTable::Get(kTextGraphTitle), {Opt(StrOpt::GraphLabel)});
    if (title != GetTitle())
        SetTitle(title);
}
