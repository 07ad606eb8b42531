/*
 * Builds a numbered set of radio buttons and checks one by its number, which is the button's id in
 * the group.
 */
#include "RadioGroup.h"

#include "core/StringTable.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QRadioButton>

QButtonGroup* MakeRadioGroup(QObject* owner, QBoxLayout* into, std::initializer_list<int> textIds)
{
    auto* group = new QButtonGroup(owner);
    int value = 0;
    for (int id : textIds) {
        auto* b = new QRadioButton(StringTable::Get(id));
        group->addButton(b, value++);
        into->addWidget(b);
    }
    return group;
}

void CheckRadio(QButtonGroup* group, int value)
{
    // The group returns null for an unknown id.
    if (QAbstractButton* b = group->button(value))
        b->setChecked(true);
}
