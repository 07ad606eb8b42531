#pragma once
// A bitmap before and after an operation, at thumbnail size side by side, for the dialogs
// whose value changes the picture.
#include "KitBitmap.h"

#include <QImage>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QLabel;

class CKitPreview : public QWidget {
public:
    // Without a bitmap the preview shows nothing and takes no room.
    CKitPreview(QWidget* parent, const KitBitmap* bitmap, int side = 200);

    // The after picture: `operation` on a copy of the thumbnail (the thumbnail itself when
    // it fails).
    void Show(const std::function<int(KitBitmap*)>& operation);
    bool HasPicture() const { return m_thumbnail.allocated(); }
    // A preview of `bitmap` added to `layout`, or nullptr (and nothing added) when there is
    // no picture to show.
    static CKitPreview* AddTo(QWidget* parent, QBoxLayout* layout, const KitBitmap* bitmap);
    const QImage& Before() const { return m_before; }
    const QImage& After() const { return m_after; }

private:
    void Place(QLabel* label, const QImage& image);

    KitBitmap m_thumbnail;
    QImage m_before, m_after;
    QLabel* m_beforeLabel = nullptr;
    QLabel* m_afterLabel = nullptr;
    int m_side;
};
