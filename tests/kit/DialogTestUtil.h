#pragma once
// Answers the kit's dialogs inside the test: the runner gets each dialog instead of exec().
#include "kit/KitDlg.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace dialogtest {

class ScopedRunner {
public:
    explicit ScopedRunner(std::function<void(QDialog&)> answer)
        : m_previous(KitSetDialogRunner([this, answer](QDialog& d) {
              ++calls;
              answer(d);
              return d.result();
          }))
    {
    }
    ~ScopedRunner() { KitSetDialogRunner(std::move(m_previous)); }
    int calls = 0;

private:
    KitDialogRunner m_previous;
};

// Clicks a standard button of the dialog's button box.
inline void Click(QDialog& d, QDialogButtonBox::StandardButton which)
{
    // The dialog's own box, not one of an embedded file browser.
    auto* box = d.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(box, nullptr);
    QPushButton* b = box->button(which);
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Presses the Open or Save button of an embedded file browser.
inline void PressAccept(QFileDialog* files)
{
    auto* box = files->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) {
            ASSERT_TRUE(b->isEnabled());
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    FAIL() << "no accept button";
}

// Replaces the text of an editable control as a user would.
template <typename Box>
void Type(Box* box, const QString& text)
{
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace dialogtest
