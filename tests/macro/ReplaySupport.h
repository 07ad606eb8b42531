#pragma once
// What the replay tests share: the open images by what they show, to compare a recording's
// results with its replay's (the fixture restarts the program).
#include "MacroFixture.h"

#include "app/Application.h"
#include "core/Recorder.h"
#include "image/ImageAutomation.h"
#include "image/ImageDoc.h"
#include "kit/Kit.h"

#include <map>
#include <memory>
#include <vector>

namespace replay {

struct Picture {
    int bpp = 0;
    std::vector<KitColorRef> pixels;
    bool operator==(const Picture&) const = default;
};

inline Picture PictureOf(CImageDoc* doc)
{
    Picture p;
    p.bpp = doc->GetBitsPerPixel();
    for (int y = 0; y < doc->GetHeight(); ++y)
        for (int x = 0; x < doc->GetWidth(); ++x)
            p.pixels.push_back(KitGetPixel(doc->GetBitmap()->Record(), y, x));
    return p;
}

// Every open image by what it shows: the file's name, or " (...)" of the name for images
// that an operation made.
inline std::map<QString, Picture> OpenPictures(CTeskApp& app)
{
    std::map<QString, Picture> out;
    for (CDocument* d : app.ImageTemplate()->Documents()) {
        auto* doc = qobject_cast<CImageDoc*>(d);
        if (!doc || doc->IsClosing())
            continue;
        QString key = doc->GetImageName();
        if (const qsizetype open = key.indexOf(" ("); open > 0)
            key = key.mid(open);
        out[key] = PictureOf(doc);
    }
    return out;
}

// The same images, each at the same depth with the same pixels.
inline void ExpectSamePictures(const std::map<QString, Picture>& replayed, const std::map<QString, Picture>& recorded)
{
    ASSERT_EQ(replayed.size(), recorded.size());
    for (const auto& [name, picture] : recorded) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(replayed.count(name));
        EXPECT_EQ(replayed.at(name).bpp, picture.bpp);
        EXPECT_TRUE(replayed.at(name) == picture);
    }
}

// Starts recording, then opens each of `files` in turn as the active image and hands it to
// `work` with its index; stops at the first fatal failure.
template <class Work>
void RecordOverImages(const std::vector<QString>& files, Work&& work)
{
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    testsupport::FlushEvents();
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto* image = qobject_cast<CImageAutomation*>(CApplication::Instance().OpenImage(files[i]));
        ASSERT_TRUE(image) << files[i].toStdString();
        image->Document().Activate();
        testsupport::FlushEvents();
        work(i, image);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace replay
