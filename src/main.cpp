#include "app/TeskApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    CTeskApp app;
    if (!app.InitInstance(QCoreApplication::arguments()))
        return app.ExitInstance();
    qapp.exec();
    return app.ExitInstance();
}
