#pragma once
#include <QStringList>

class CTeskApp {
public:
    bool InitInstance(const QStringList& args);
    int ExitInstance();
};
