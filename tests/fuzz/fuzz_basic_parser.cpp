// libFuzzer target for the Basic lexer and parser: any text, behind the editor's start
// code, either loads or is refused with a message and a line inside the text.
#include "FuzzSupport.h"

#include "basic/BasicInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString code = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    basic::Interpreter in;
    QString error;
    int line = -1;
    if (in.load(code, QStringLiteral("Sub FileExit\rSendKeys \"%FX\"\rEnd Sub"), &error, &line)) {
        FUZZ_CHECK(in.hasProcedure(QStringLiteral("FileExit")));
        return 0;
    }
    FUZZ_CHECK(!error.isEmpty());
    FUZZ_CHECK(line >= 0 && line <= code.count('\n') + code.count('\r') + 1);
    return 0;
}
