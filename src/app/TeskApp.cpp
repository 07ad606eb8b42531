#include "TeskApp.h"
bool CTeskApp::InitInstance(const QStringList&) { return true; }
int CTeskApp::ExitInstance() { return 0; }
