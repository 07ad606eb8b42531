#pragma once
// The sorted lists of the image dialogs: items kept in case-insensitive order, and the
// first item that begins with a text.
class QComboBox;
class QString;

// Inserts before the first item that sorts after `text`; returns the new item's index.
int InsertSorted(QComboBox* box, const QString& text);
// The first item that begins with `prefix`, letter case aside; -1 when none does.
int FindStartingWith(const QComboBox* box, const QString& prefix);
