#pragma once
#include <QString>

// The program's string table: message texts, labels and names by numeric id.
// Texts come from the compiled-in files res/strings/*.txt ("id<TAB>text" per line,
// "\n", "\t" and "\\" escaped); markers such as "{{H" are kept as they stand.
namespace StringTable {

// True and the text when the table holds the id.
bool Lookup(int id, QString* text);
// The text, or an empty text when the table has none.
QString Get(int id);
bool Has(int id);

// Tests put texts of their own in place, or take ids out.
void SetForTest(int id, const QString& text);
void RemoveForTest(int id);
void ResetForTest();

// Parses one table file's content; returns the number of lines that could not be read.
int ParseInto(const QString& content, QHash<int, QString>& into);

} // namespace StringTable
