#pragma once
// What the replay tests share: the open images by what they show, to compare a recording's
// results with its replay's (the fixture restarts the program).
#include "MacroFixture.h"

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

} // namespace replay
