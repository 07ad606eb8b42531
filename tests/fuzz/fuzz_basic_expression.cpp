// libFuzzer target for Basic expressions as the editor's evaluate request runs them: any
// text gives a value or an error message, never a crash or undefined arithmetic. Functions
// that touch files, wait or ask the user are left out.
#include "FuzzSupport.h"

#include "basic/BasicInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString expression = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString lower = expression.toLower();
    for (const char* name : {"kill", "mkdir", "rmdir", "chdir", "filecopy", "dir", "filelen", "eof", "freefile",
                             "wait", "sleep", "doevents", "msgbox", "inputbox", "sendkeys", "createobject"})
        if (lower.contains(QLatin1String(name)))
            return 0;
    basic::Interpreter in;
    in.evaluate(expression);
    return 0;
}
