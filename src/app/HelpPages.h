#pragma once
// The help pages that follow the program itself, written when the program is built so that
// they cannot drift from it: a page per menu command (from the command table and its
// prompts, grouped by menu), the automation objects' methods and properties (from their
// meta-objects, as macros and the bus see them), a topic for every message that has one, and
// the contents and context lists of the help catalogue.
#include <QString>

namespace HelpPages {

// Writes the pages into `folder` and copies the hand-written pages of `handWritten` (the
// Basic language, the macro editor, the start page) beside them. `stringsFolder` holds the
// string-table files. 0, or 1 with `error` set when a file could not be written or a
// hand-written page is missing.
int Write(const QString& folder, const QString& stringsFolder, const QString& handWritten, QString* error);

// The file of a command's page and of an automation object's page.
QString CommandPage(int id);
QString AutomationPage(const QString& objectName);
// The anchor of a member on its object's page.
QString MemberAnchor(const QString& member);

} // namespace HelpPages
