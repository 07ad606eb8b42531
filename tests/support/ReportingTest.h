#pragma once
// Tests whose reports should carry their message ids: the Error dialog stands in for the
// plain box, and a fake prompter takes every message.
#include "FakePrompter.h"

#include "core/ErrorReport.h"

#include <gtest/gtest.h>

#include <vector>

class ReportingTest : public ::testing::Test {
protected:
    void SetUp() override { SetMainWindowVisibleQuery([] { return true; }); }
    void TearDown() override { SetMainWindowVisibleQuery({}); }
    std::vector<int> shownIds() const
    {
        std::vector<int> ids;
        for (const auto& s : prompter.shown)
            ids.push_back(s.messageId);
        return ids;
    }

    FakePrompter prompter;
};
