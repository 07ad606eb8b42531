// A second program on the same desktop as the tests' program, for clipboard exchanges:
//   put-kit FILE  puts FILE on the clipboard the way the program copies (the kit)
//   get-kit FILE  writes what the clipboard holds, pasted the way the program pastes, as TIFF
//   put-qt FILE   puts FILE on the clipboard as any Qt program does
//   get-qt FILE   writes the clipboard's image, read as any Qt program does, as PNG
//   put-text TEXT puts text on the clipboard
// The put roles print "ready" and keep the clipboard until their input closes.
#include "kit/Kit.h"
#include "kit/KitFile.h"
#include "kit/KitPaint.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {
int keepUntilInputCloses(QGuiApplication& app)
{
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    QTimer::singleShot(30000, &app, &QGuiApplication::quit);
    return app.exec();
}

// The clipboard of another process arrives through the event loop.
bool waitForImage(QGuiApplication& app)
{
    for (int i = 0; i < 100; ++i) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (data && data->hasImage())
            return true;
        QTimer t;
        t.setSingleShot(true);
        QObject::connect(&t, &QTimer::timeout, &app, [] {});
        t.start(50);
        app.processEvents(QEventLoop::WaitForMoreEvents, 60);
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString role = QString::fromLocal8Bit(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);
    if (role == "put-kit") {
        KitBitmap b;
        if (KitLoadFile(file, b, 0, 1, 3) != kit::Ok || KitCopyToClipboard(&b) != kit::Ok)
            return 3;
        return keepUntilInputCloses(app);
    }
    if (role == "put-qt") {
        QImage image(file);
        if (image.isNull())
            return 3;
        QGuiApplication::clipboard()->setImage(image);
        return keepUntilInputCloses(app);
    }
    if (role == "put-text") {
        QGuiApplication::clipboard()->setText(file);
        return keepUntilInputCloses(app);
    }
    if (!waitForImage(app))
        return 4;
    if (role == "get-qt") {
        const QImage image = QGuiApplication::clipboard()->image();
        return !image.isNull() && image.save(file, "PNG") ? 0 : 5;
    }
    if (role == "get-kit") {
        KitBitmap b;
        if (KitPasteFromClipboard(&b) != kit::Ok)
            return 5;
        return KitSaveFile(file, b, kit::FormatTiff, 0, 0) == kit::Ok ? 0 : 6;
    }
    return 2;
}
