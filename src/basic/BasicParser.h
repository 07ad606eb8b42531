#pragma once
#include "BasicAst.h"

#include <QStringList>

namespace basic {

struct ParseFailure {
    QString message;
    int line = 0;
    int unit = 0;  // which of the sources
};

// Parses the sources (a prelude first, the macro last) into one program, resolving every
// name. A later source's procedure replaces an earlier one of the same name.
bool ParseProgram(const QStringList& sources, Program* program, ParseFailure* failure);

// Parses one expression for evaluation against the module's globals and procedures.
bool ParseExpression(const QString& text, Program* program, ExprPtr* out, ParseFailure* failure);

} // namespace basic
