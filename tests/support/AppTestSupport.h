#pragma once
// For test programs that start the whole application object (they link the program's code).
#include "app/TeskApp.h"
#include "basic/BasicValue.h"
#include "core/MacroState.h"
#include "framework/DocManager.h"
#include "framework/Document.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QVariant>
#include <initializer_list>
#include <memory>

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

// A Basic array of `type`, as a macro passes one to an automation method.
template <class T>
QVariant BasicArray(basic::Type type, std::initializer_list<T> values)
{
    basic::ArrayRef a = basic::ArrayRef::Make(type, 0, int(values.size()) - 1);
    int k = 0;
    for (T v : values)
        a.setElement(k++, type == basic::Type::Double ? basic::Value::Double(double(v)) : basic::Value::Long(int64_t(v)));
    return QVariant::fromValue(a);
}

inline QVariant LongArray(std::initializer_list<int> values) { return BasicArray(basic::Type::Long, values); }
inline QVariant DoubleArray(std::initializer_list<double> values) { return BasicArray(basic::Type::Double, values); }

} // namespace testsupport
