// Writes the help pages at build time: tesk_helpgen OUTPUT_FOLDER STRINGS_FOLDER PAGES_FOLDER
#include "app/HelpPages.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The first argument is the program's own name, so three folders make four. Exit code 2 means
    // wrong usage, 1 that the pages could not be written.
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: tesk_helpgen OUTPUT_FOLDER STRINGS_FOLDER PAGES_FOLDER\n");
        return 2;
    }
    QString error;
    if (HelpPages::Write(args[1], args[2], args[3], &error) != 0) {
        std::fprintf(stderr, "tesk_helpgen: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
