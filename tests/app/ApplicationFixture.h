#pragma once
// A started program for the Application object's tests: no handles left from an earlier
// test, no recording left running, and an instance that hands out as a macro does.
#include "ShellFixture.h"

#include "app/Application.h"
#include "core/Recorder.h"
#include "framework/ObjectHandles.h"

#include "image/ImageDoc.h"

class ApplicationFixture : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        CObjectHandles::Instance().Reset();
        CImageDoc::ResetAutomationCounter();
    }
    void TearDown() override
    {
        if (CRecorder::Instance().IsRecording()) {
            CRecorder::Instance().SetHooks({});
            CRecorder::Instance().StopRecording();
        }
        CObjectHandles::Instance().Reset();
        ShellTest::TearDown();
    }
    CApplication macroApp{CObjectHandles::kMacroHolder};
};
