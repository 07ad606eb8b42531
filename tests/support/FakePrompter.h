/*
 * Installs itself as the current prompter for as long as it lives, and logs dialogs and plain
 * boxes in one list, in the order shown.
 */
#pragma once
// A prompter that records every message and answers from a queue (Yes by default).
#include "core/Prompter.h"

#include <QStringList>
#include <deque>

class FakePrompter : public CPrompter {
public:
    struct Shown {
        bool dialog = false; // the Error dialog rather than a plain box
        QString caption, text;
        int messageId = 0, iconId = 0;
        bool helpFlag = false, parentless = false;
        Buttons buttons = Buttons::Ok;
    };

    FakePrompter() { m_previous = SetPrompter(this); }
    // Putting the previous prompter back lets fakes nest, provided they are destroyed in reverse
    // order of creation.
    ~FakePrompter() override { SetPrompter(m_previous); }

    void ErrorDialog(const QString& caption, const QString& text, int messageId, int iconId, bool helpFlag) override
    {
        shown.push_back({true, caption, text, messageId, iconId, helpFlag, false, Buttons::Ok});
    }
    int MessageBox(const QString& text, const QString& caption, Buttons buttons, Icon, bool parentless) override
    {
        shown.push_back({false, caption, text, 0, 0, false, parentless, buttons});
        // Ok-only boxes use up queued answers too, so queue one for each box expected before the
        // last that matters.
        if (!answers.empty()) {
            int a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == Buttons::Ok ? Ok : Yes;
    }
    void Beep() override { ++beeps; }

    std::vector<Shown> shown;
    std::deque<int> answers;
    int beeps = 0;

private:
    CPrompter* m_previous = nullptr;
};
