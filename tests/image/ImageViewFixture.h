#pragma once
// Image documents shown in real image views inside a large main frame, with images
// whose every pixel has its own colour, and a view rendered into an image.
#include "image/ImageView.h"

#include "ImageDocFixture.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace imageviewtest {

inline KitColorRef PatternColor(int x, int y) { return KitRgb((x * 29) & 255, (y * 41) & 255, 100); }

class ImageViewTest : public imagedoctest::ImageDocTest {
protected:
    void SetUp() override
    {
        ImageDocTest::SetUp();
        CImageView::RegisterTemplate(tmpl);
        Opt(IntOpt::Mode) = 0;
        Opt(IntOpt::BackgroundRed) = 10;
        Opt(IntOpt::BackgroundGreen) = 20;
        Opt(IntOpt::BackgroundBlue) = 30;
        frame->resize(1400, 1000);
        QCoreApplication::processEvents();
    }
    CView::PrintPrompt savedPrompt = CView::PrintDialogPrompt();
    CView::PreviewPrompt savedPreview = CView::PreviewRunner();

    void TearDown() override
    {
        for (int mode = 1; mode < kMouseModeCount; ++mode)
            CImageView::SetModeFactory(mode, {});
        CImageView::Hooks() = {};
        CView::PrintDialogPrompt() = savedPrompt;
        CView::PreviewRunner() = savedPreview;
        Opt(IntOpt::Mode) = 0;
        ImageDocTest::TearDown();
    }

    // A new image document holding a w x h 24-bit image of PatternColor.
    CImageDoc* patternImage(int w, int h)
    {
        CImageDoc* doc = newImage();
        if (!doc)
            return nullptr;
        CTeskBitmap b;
        KitCreateBitmap(b.Record(), 0, w, h, 24, kit::OrderBgr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                KitPutPixel(b.Record(), y, x, PatternColor(x, y));
        doc->ReplaceImage(&b);
        return doc;
    }
    static CImageView* viewOf(CImageDoc* doc) { return dynamic_cast<CImageView*>(doc->GetFirstView()); }
    // Gives the view's frame a client area of about w x h and lets it settle.
    static void setClientSize(CImageView* view, int w, int h)
    {
        CChildFrame* f = view->GetParentFrame();
        f->showNormal();
        f->resize(f->size() + QSize(w, h) - view->Viewport()->size());
        QCoreApplication::processEvents();
    }
    static QImage render(CImageView* view)
    {
        QImage out(view->Viewport()->size(), QImage::Format_RGB32);
        out.fill(Qt::magenta);
        QPainter p(&out);
        view->Draw(p, out.rect());
        return out;
    }
    static QRgb rgbOf(KitColorRef c) { return qRgb(KitRed(c), KitGreen(c), KitBlue(c)); }
    static QRgb background() { return qRgb(10, 20, 30); }
};

} // namespace imageviewtest
