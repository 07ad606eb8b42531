#pragma once
// Calls from Basic into QObjects: Q_INVOKABLE methods, public slots and Q_PROPERTYs, found by
// name without regard to case and called through QMetaObject::metacall, so there is no limit
// on the number of arguments and "int&" parameters hand their value back.
#include "BasicValue.h"

#include <QVariant>
#include <vector>

class QMetaObject;

namespace basic {

// What one call site found on the last class it met, so a loop resolves the name once.
struct MemberCache {
    const QMetaObject* meta = nullptr;
    int argc = -1;
    int method = -1;
    int property = -1;
};

// An argument: its value and, when it is a variable, where an out value goes back.
struct BridgeArg {
    Value value;
    Value* target = nullptr;
    bool written = false;  // an out value went into target
};

// Reads a property or calls a method. asStatement prefers a method over a property.
Value BridgeCall(QObject* obj, const QString& name, std::vector<BridgeArg>& args, bool asStatement,
                 MemberCache& cache);
void BridgeSetProperty(QObject* obj, const QString& name, const Value& v, MemberCache& cache);

// Basic values to and from QVariant: Empty is an invalid QVariant, Null a nullptr QVariant,
// arrays an ArrayRef, objects a QObject*.
QVariant ToVariant(const Value& v);
Value FromVariant(const QVariant& v);

} // namespace basic
