/*
 * Starts the whole program anew for each test and gives the tests small images and ways to look at
 * what a measurement did. SetUp clears the settings, creates the application, registers the image
 * template and then fixes the options that NewImage depends on. Images are read back through their
 * overlay planes, macros through the recorder's script. The recorder and the measurement context
 * are shared beyond one test, so TearDown stops a running recording and empties the selection.
 */
#pragma once
// A started program whose image template makes real image documents over a plain view,
// with a generated image: three grey objects on black.
#include "analysis/Measurement.h"
#include "analysis/MeasurementCatalogue.h"
#include "app/TeskApp.h"
#include "basic/BasicValue.h"
#include "core/MacroState.h"
#include "core/OptionTable.h"
#include "core/Recorder.h"
#include "core/StringTable.h"
#include "framework/View.h"
#include "image/ImageDoc.h"
#include "image/MeasureCommands.h"
#include "worksheet/WorksheetDoc.h"

#include "AnalysisFakes.h"
#include "AppTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <memory>

class MeasureTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 24, kHeight = 16;

    void SetUp() override
    {
        testsupport::clearSettings();
        app = std::make_unique<CTeskApp>();
        ASSERT_TRUE(app->InitInstance({"tesk"}));
        CImageDoc::RegisterTemplate(app->ImageTemplate(), [](CDocument* d) { return new CView(d); });
        Opt(IntOpt::DefaultWidth) = kWidth;
        Opt(IntOpt::DefaultHeight) = kHeight;
        Opt(IntOpt::DefaultBPP) = 24;
        Opt(IntOpt::BackgroundRed) = Opt(IntOpt::BackgroundGreen) = Opt(IntOpt::BackgroundBlue) = 0;
        Opt(IntOpt::DrawObjNumbers) = 0;
        Select({});
        dir = testsupport::freshDir("measure");
    }
    void TearDown() override
    {
        // A test that stopped early may have left the recorder running. The hooks go first, so
        // stopping does not call into a test that is over.
        if (CRecorder::Instance().IsRecording()) {
            CRecorder::Instance().SetHooks({});
            CRecorder::Instance().StopRecording();
        }
        app->mouseModeChanged = {};
        testsupport::ShutDownApp(app);
        Select({});
    }
    static void Flush() { testsupport::FlushEvents(); }
    static MeasurementCatalogue& Catalogue() { return TheMeasurementContext().Catalogue(); }
    // Selects catalogue entries into columns 0, 1, 2, ... in the order given.
    static void Select(std::initializer_list<int> entries) { SelectMeasurements(entries); }
    CImageDoc* NewImage() { return qobject_cast<CImageDoc*>(app->ImageTemplate()->OpenDocumentFile(QString())); }
    static void Grey(CImageDoc* doc, int x0, int y0, int x1, int y1, int v)
    {
        // Both corners are included: (1, 1) to (3, 2) fills 3 x 2 = 6 pixels.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                doc->GetBitmap()->SetPixel(x, y, std::uint16_t(v), std::uint16_t(v), std::uint16_t(v));
    }
    // Object 1: 3 x 2 at (1,1) of 200; object 2: the pixel (10,5) of 150; object 3: 2 x 2
    // at (15,8) of 100.
    CImageDoc* ObjectsImage()
    {
        CImageDoc* doc = NewImage();
        if (!doc)
            return nullptr;
        Grey(doc, 1, 1, 3, 2, 200);
        Grey(doc, 10, 5, 10, 5, 150);
        Grey(doc, 15, 8, 16, 9, 100);
        return doc;
    }
    // Plane `plane` (0..4) set where the intensity is 50 or more.
    static int Threshold(CImageDoc* doc, int plane)
    {
        // The greys of ObjectsImage all reach 50, so its plane gets 6 + 1 + 4 = 11 pixels.
        const CThresholdRange range{50, 0, 255, 0};
        return ApplyIntensityThreshold(*doc, plane, 1, &range);
    }
    CWorksheetDoc* Worksheet() { return qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc()); }
    static QVariant Longs(std::initializer_list<int> values) { return testsupport::LongArray(values); }
    static bool PlaneBit(CImageDoc* doc, int plane, int x, int y)
    {
        // A plane that does not exist reads as clear.
        const CTeskOverlay* p = doc->PlaneAt(plane);
        return p && p->IsPixelSet(x, y);
    }
    static int SetBits(CImageDoc* doc, int plane)
    {
        // Covers kWidth x kHeight, so it suits images made by NewImage and not larger ones.
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += PlaneBit(doc, plane, x, y);
        return n;
    }
    QString Script() const { return CRecorder::Instance().Script(); }
    void pressEsc()
    {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : app->MainFrame();
        // Posted, not sent: the key arrives when events are next processed, and the queue owns and
        // deletes the event.
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }

    // Declared before app, so it is destroyed after it.
    FakePrompter prompter;
    std::unique_ptr<CTeskApp> app;
    QString dir;
};
