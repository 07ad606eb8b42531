#pragma once
#include <QString>
#include <QStringList>

// The program's command line. A switch is "/", "-" or "--" followed by a known switch
// name in any letter case; every other argument is a file, so "/home/u/a.tif" stays a path.
class TeskCommandLineInfo {
public:
    enum class Shell { Nothing, Print, PrintTo };

    // Parses the arguments after the program name. A LoadMacro or RunMacro switch with no
    // file after it reports kMsgCommandLineNoFile (unless `report` is false).
    void Parse(const QStringList& args, bool report = true);
    // One parameter, as the framework hands it over: without its switch character when it is a flag.
    void ParseParam(const QString& param, bool isFlag, bool isLast, bool report = true);
    static bool IsKnownSwitch(const QString& name);

    bool embedding = false;
    bool automation = false;
    bool dde = false;
    bool showSplash = true;
    bool version = false;
    Shell shell = Shell::Nothing;
    QString fileName;        // the file the print switches work on
    QStringList printerArgs; // printer, driver, port after /pt
    QString runMacroFile;
    QString loadMacroFile;
    int missingFileSwitches = 0; // switches reported with kMsgCommandLineNoFile

private:
    int m_pending = 0; // 1 LoadMacro, 2 RunMacro
};
