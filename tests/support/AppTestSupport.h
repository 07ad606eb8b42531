#pragma once
// For test programs that start the whole application object (they link the program's code).
#include "app/TeskApp.h"
#include "basic/BasicValue.h"
#include "core/MacroState.h"
#include "framework/DocManager.h"
#include "framework/Document.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <vector>

namespace testsupport {

// Lets deleted documents and windows go, and delivers what they posted.
inline void FlushEvents()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Ends a test's application without questions: every document is closed unsaved, the
// options are written, and the program-wide state is as a fresh start finds it.
inline void ShutDownApp(std::unique_ptr<CTeskApp>& app)
{
    for (CDocument* d : app->DocManager().Documents())
        d->SetModifiedFlag(false);
    app->DocManager().CloseAllDocuments();
    FlushEvents();
    app->ExitInstance();
    app.reset();
    FlushEvents();
    MacroState::SetHooks({});
    clearSettings();
}

// Three bright objects on a 64 x 48 dark ground, in raster order: a 10 x 6 rectangle at
// (4, 4) of 200 grey, two 3 x 3 squares that touch diagonally into one, a disc at (50, 36).
inline QImage ThreeObjectsImage()
{
    QImage img(64, 48, QImage::Format_RGB888);
    img.fill(QColor(10, 10, 10));
    QPainter p(&img);
    p.fillRect(4, 4, 10, 6, QColor(200, 200, 200));
    p.fillRect(30, 20, 3, 3, QColor(250, 250, 250));
    p.fillRect(33, 23, 3, 3, QColor(250, 250, 250));
    p.setBrush(QColor(180, 180, 180));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(50, 36), 6, 6);
    return img;
}

// A Basic Long array, as a macro passes one to an automation method.
inline QVariant LongArray(const std::vector<int>& values)
{
    basic::ArrayRef a = basic::ArrayRef::Make(basic::Type::Long, 0, int(values.size()) - 1);
    int k = 0;
    for (int v : values)
        a.setElement(k++, basic::Value::Long(v));
    return QVariant::fromValue(a);
}
inline QVariant LongArray(std::initializer_list<int> values) { return LongArray(std::vector<int>(values)); }

inline QVariant DoubleArray(std::initializer_list<double> values)
{
    basic::ArrayRef a = basic::ArrayRef::Make(basic::Type::Double, 0, int(values.size()) - 1);
    int k = 0;
    for (double v : values)
        a.setElement(k++, basic::Value::Double(v));
    return QVariant::fromValue(a);
}

} // namespace testsupport
