#include "app/TeskApp.h"
#include "core/GeneralUtilities.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"
#include "macro/MacroSupport.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // The version text needs no display.
    for (int i = 1; i < argc; ++i) {
        if (strcasecmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", qPrintable(StringTable::Get(kTextProductName)), qPrintable(ProgramVersionText()));
            return 0;
        }
    }
    QApplication qapp(argc, argv);
    CTeskApp app;
    // Macro documents come first, so that /RunMacro and /LoadMacro find them at start-up.
    MacroSupport::InstallDocuments(app);
    if (!app.InitInstance(QCoreApplication::arguments())) {
        app.ExitInstance();
        return app.StartupExitCode();
    }
    MacroSupport::InstallHooks(app);
    qapp.exec();
    return app.ExitInstance();
}
