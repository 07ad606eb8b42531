/*
 * Starts the program afresh for each test: SetUp empties the settings, initialises the app and
 * takes the frame and router from it, and TearDown clears the hooks before the app is shut down.
 * Documents are faked only once a test calls UseAllFakes, and window focus is sought only through
 * Activate.
 */
#pragma once
// A started program with fake image, worksheet, macro and graph documents.
#include "app/TeskApp.h"
#include "core/MacroState.h"
#include "core/OptionTable.h"
#include "framework/CommandRouter.h"
#include "framework/MainFrame.h"

#include "AppTestSupport.h"
#include "FakePrompter.h"
#include "ShellFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearSettings();
        app = std::make_unique<CTeskApp>();
        // If this fails, SetUp ends here: frame and router stay null and the test body is skipped,
        // but TearDown still runs.
        ASSERT_TRUE(app->InitInstance({"tesk"}));
        frame = app->MainFrame();
        router = frame->Router();
        dir = testsupport::freshDir("shell");
    }
    void TearDown() override
    {
        // Hooks a test set may point at its own locals.
        app->mouseModeChanged = {};
        app->promptOpenFile = {};
        app->openImage = {};
        testsupport::ShutDownApp(app);
    }
    void UseAllFakes()
    {
        UseFakes<FakeDoc>(app->ImageTemplate());
        UseFakes<FakeDoc>(app->WorksheetTemplate());
        UseFakes<FakeMacroDoc>(app->MacroTemplate());
        UseFakes<FakeDoc>(app->GraphTemplate());
    }
    void Activate()
    {
        frame->activateWindow();
        QApplication::setActiveWindow(frame);
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    static void Flush() { testsupport::FlushEvents(); }
    bool Enabled(int id) { return router->Query(id).IsEnabled(); }
    bool Checked(int id) { return router->Query(id).IsChecked(); }

    FakePrompter prompter;
    std::unique_ptr<CTeskApp> app;
    // Borrowed from app, as is router, so neither may be used after TearDown.
    CMainFrame* frame = nullptr;
    CCommandRouter* router = nullptr;
    QString dir;
};
