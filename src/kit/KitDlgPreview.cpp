/*
 * Shows a reduced copy of a bitmap beside the result of applying an operation to it. The
 * constructor makes the thumbnail and its "before" image once; each Show then runs the operation
 * on a fresh copy and replaces the "after" image. Working on the thumbnail keeps the cost of a
 * change independent of the full picture's size. Dialogs create it through AddTo and must allow
 * for a null result.
 */
#include "KitDlgPreview.h"

#include "KitInternal.h"
#include "KitPaint.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

using namespace kit;
using namespace kit::detail;

namespace {

// Nearest pixels at the bitmap's own depth and palette, so that an operation treats the
// thumbnail as it would the bitmap.
KitBitmap thumbnailOf(const KitBitmap& b, int side)
{
    KitBitmap t;
    // The factor is capped at 1, so small bitmaps keep their size. With side 200, 800 x 600
    // becomes 200 x 150, while 4000 x 10 would become 200 x 0 and is raised to 200 x 1.
    const double scale = std::min({1.0, double(side) / b.width, double(side) / b.height});
    const int w = std::max(1, int(b.width * scale)), h = std::max(1, int(b.height * scale));
    if (allocate(t, w, h, b.bitsPerPixel) != Ok)
        return {};
    t.palette = b.palette;
    t.gray = b.gray;
    t.significantBits = b.significantBits;
    for (int y = 0; y < h; ++y) {
        // Scaled in 64 bits to avoid overflow; the index stays below b.height because y is below
        // h. For 600 rows reduced to 150, row 149 reads source row 596.
        const std::uint8_t* src = b.row(int(std::int64_t(y) * b.height / h));
        std::uint8_t* dst = t.row(y);
        for (int x = 0; x < w; ++x)
            writeRaw(dst, x, b.bitsPerPixel, readRaw(src, int(std::int64_t(x) * b.width / w), b.bitsPerPixel));
    }
    return t;
}

} // namespace

CKitPreview::CKitPreview(QWidget* parent, const KitBitmap* bitmap, int side) : QWidget(parent), m_side(side)
{
    if (!bitmap || validate(bitmap) != Ok) {
        hide();
        return;
    }
    m_thumbnail = thumbnailOf(*bitmap, side);
    if (!m_thumbnail.allocated() || KitConvertToDDB(&m_thumbnail, &m_before) != Ok) {
        hide();
        return;
    }
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Before:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("After:"), this), 0, 1);
    m_beforeLabel = new QLabel(this);
    m_afterLabel = new QLabel(this);
    for (QLabel* l : {m_beforeLabel, m_afterLabel}) {
        l->setFixedSize(side, side);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::StyledPanel);
    }
    grid->addWidget(m_beforeLabel, 1, 0);
    grid->addWidget(m_afterLabel, 1, 1);
    Place(m_beforeLabel, m_before);
    m_after = m_before;
    Place(m_afterLabel, m_after);
}

void CKitPreview::Show(const std::function<int(KitBitmap*)>& operation)
{
    if (!HasPicture())
        return;
    // Starting from the thumbnail each time keeps successive settings from adding up.
    KitBitmap copy = m_thumbnail;
    QImage image;
    if (operation(&copy) != Ok || KitConvertToDDB(&copy, &image) != Ok)
        image = m_before;
    m_after = image;
    Place(m_afterLabel, m_after);
}

// The image is fitted to four pixels less than the label's fixed side, 196 for 200, which leaves
// room for the frame.
void CKitPreview::Place(QLabel* label, const QImage& image)
{
    // Small images are shown larger, pixel by pixel.
    label->setPixmap(QPixmap::fromImage(image.scaled(m_side - 4, m_side - 4, Qt::KeepAspectRatio, Qt::FastTransformation)));
}

CKitPreview* CKitPreview::AddTo(QWidget* parent, QBoxLayout* layout, const KitBitmap* bitmap)
{
    auto* preview = new CKitPreview(parent, bitmap);
    if (!preview->HasPicture()) {
        // Deleting the widget also takes it out of its parent, so no hidden child remains; a
        // preview that is kept belongs to the parent.
        delete preview;
        return nullptr;
    }
    layout->addWidget(preview);
    return preview;
}
