#pragma once
// A macro recording for the length of a test; what it recorded since it started.
#include "core/Recorder.h"

#include <gtest/gtest.h>

class RecordingScope {
public:
    RecordingScope()
    {
        RecorderHooks h;
        h.closeMacroDocument = [] { return true; };
        h.openRecordedMacro = [](const QString&) {};
        CRecorder::Instance().SetHooks(h);
        EXPECT_TRUE(CRecorder::Instance().StartRecording());
        m_start = CRecorder::Instance().Script().size();
    }
    ~RecordingScope()
    {
        CRecorder::Instance().StopRecording();
        CRecorder::Instance().SetHooks({});
    }
    QString Recorded() const { return CRecorder::Instance().Script().mid(m_start); }

private:
    qsizetype m_start = 0;
};
