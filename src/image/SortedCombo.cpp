/*
 * Places and finds combo items by linear scans that ignore letter case; an equal text goes in
 * after those already there.
 */
#include "SortedCombo.h"

#include <QComboBox>

int InsertSorted(QComboBox* box, const QString& text)
{
    int i = 0;
    while (i < box->count() && box->itemText(i).compare(text, Qt::CaseInsensitive) <= 0)
        ++i;
    box->insertItem(i, text);
    return i;
}

int FindStartingWith(const QComboBox* box, const QString& prefix)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(prefix, Qt::CaseInsensitive))
            return i;
    return -1;
}
