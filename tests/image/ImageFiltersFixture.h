#pragma once
// Image documents with generated pixels for the filter and colour tests, and a look at
// what the recorder wrote.
#include "ImageDocFixture.h"

#include "framework/CommandIds.h"
#include "kit/KitProcess.h"

#include <QStatusBar>
#include <functional>

namespace imagedoctest {

class ImageFiltersTest : public ImageDocTest {
protected:
    // A new image of w x h at bpp (8: grey ramp) whose pixels vary in every channel.
    CImageDoc* Image(int w = 24, int h = 18, int bpp = 24, int order = kit::OrderBgr)
    {
        CImageDoc* doc = newImage();
        EXPECT_NE(doc, nullptr);
        CTeskBitmap b;
        EXPECT_EQ(KitCreateBitmap(b.Record(), 1, w, h, bpp, order), kit::Ok);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = (x * 23 + y * 41 + (x * y) % 7 * 30) % 256;
                if (b.IsDeepGray())
                    b.SetPixel(x, y, std::uint16_t(v * 16), std::uint16_t(v * 16), std::uint16_t(v * 16));
                else
                    KitPutPixel(b.Record(), y, x, KitRgb(v, (v * 3 + x) % 256, (255 - v + y) % 256));
            }
        EXPECT_EQ(doc->ReplaceImage(&b), 0);
        doc->SetModifiedFlag(false);
        prompter.shown.clear();
        return doc;
    }
    // A copy of the document's image, for running the kit on directly.
    static KitBitmap CopyOf(CImageDoc* doc) { return *doc->GetBitmap()->Record(); }
    static std::vector<KitColorRef> PixelsOfRecord(const KitBitmap& b)
    {
        std::vector<KitColorRef> out;
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                out.push_back(KitGetPixel(&b, y, x));
        return out;
    }
    static std::vector<KitColorRef> Pixels(CImageDoc* doc) { return PixelsOf(*doc->GetBitmap()); }

    QString Recorded(const std::function<void()>& work)
    {
        EXPECT_TRUE(CRecorder::Instance().StartRecording());
        work();
        CRecorder::Instance().StopRecording();
        return CRecorder::Instance().Script();
    }
    static void RunCommand(CCmdTarget* target, int id)
    {
        const CCmdTarget::Entry* e = target->FindCommand(id);
        ASSERT_TRUE(e && e->run) << id;
        e->run();
    }
    // Esc as soon as the status bar shows a text beginning with `text`.
    void EscAt(const QString& text, bool* sent)
    {
        QObject::connect(frame->statusBar(), &QStatusBar::messageChanged, frame.get(), [this, text, sent](const QString& t) {
            if (!*sent && t.startsWith(text)) {
                *sent = true;
                pressEsc();
            }
        });
    }
};

} // namespace imagedoctest
