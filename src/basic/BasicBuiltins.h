#pragma once
// The built-in functions and constants of the language.
#include "BasicValue.h"

namespace basic {

struct Runtime;

constexpr int kMaxBuiltinArgs = 12;

struct BuiltinDef {
    const char* name;  // lower case, without a "$"
    int minArgs, maxArgs;
    Value (*fn)(Runtime& rt, Value* args, int n);
};

// The built-in of that name (lower case, "$" already taken off), or null.
const BuiltinDef* FindBuiltin(const QString& lowerName);
// vbCrLf, vbOK, True ... (lower case); false when the name is no constant.
bool FindConstant(const QString& lowerName, Value* out);
// Format(value, pattern) as Basic does it: number, date and named patterns.
QString FormatValue(const Value& v, const QString& pattern);
QString EngineAboutText();

} // namespace basic
