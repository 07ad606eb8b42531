/*
 * Shows a document's properties as a read-only form. ImagePropertyValues gathers them as finished
 * texts, with the colour count and size worked out by two helpers, and the dialog's constructor
 * pairs each text with a label by position. The texts are read once, so later changes to the
 * document do not appear in an open dialog.
 */
#include "ImagePropertiesDialog.h"

#include "ImageDoc.h"

#include "core/AppString.h"
#include "core/StringTable.h"
#include "framework/DialogHelp.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kTemplate = 146;
constexpr int kCaption = 42590;
constexpr int kFirstLabel = 42591; // the fourteen labels in the values' order
constexpr int kTextYes = 4211;
constexpr int kTextNo = 4212;
constexpr int kHeaderBytes = 160;

QString flag(bool on) { return StringTable::Get(on ? kTextYes : kTextNo); }
QString number(long long n) { return CAppString::FromNumber(n, 10, true); }
} // namespace

// Counts 32 bits as 24, so both give 16777216, while 8 gives 256. The clamp keeps the shift within
// a positive long long; no bitmap, with 0 bits, gives 1.
long long MaxColorsOf(int bitsPerPixel)
{
    const int bits = std::clamp(bitsPerPixel == 32 ? 24 : bitsPerPixel, 0, 62);
    return 1LL << bits;
}

// Widening the first factor carries the whole product in 64 bits. An image of 100 by 50 at 24 bits
// gives 15000 + 160 = 15160; row padding is not counted.
long long ApproximateImageBytes(int width, int height, int bitsPerPixel)
{
    return static_cast<long long>(width) * height * bitsPerPixel / 8 + kHeaderBytes;
}

// The order is a contract with the dialog: value i gets label kFirstLabel + i, and the path must
// stay first. Without a bitmap the sizes are 0 and the byte count is the header alone.
QStringList ImagePropertyValues(const CImageDoc& doc)
{
    const CTeskBitmap* bitmap = doc.GetBitmap();
    const int w = bitmap ? bitmap->Width() : 0;
    const int h = bitmap ? bitmap->Height() : 0;
    const int bpp = bitmap ? bitmap->BitsPerPixel() : 0;
    bool planesModified = false;
    // One flag stands for all planes; those that are missing are passed over.
    for (int p = 0; p < kOverlayCount; ++p)
        if (const CTeskOverlay* plane = doc.PlaneAt(p))
            planesModified = planesModified || plane->IsModified();
    const CDocAnnotations* annotations = doc.Annotations();
    const CCalibration& calibration = doc.Calibration();
    return {
        doc.GetPathName(),
        number(w),
        number(h),
        number(bpp),
        number(MaxColorsOf(bpp)),
        flag(bitmap && bitmap->IsModified()),
        number(static_cast<long long>(w) * h),
        number(ApproximateImageBytes(w, h, bpp)),
        number(annotations ? annotations->ObjectCount() : 0),
        flag(planesModified),
        flag(annotations && annotations->IsModified()),
        flag(calibration.IsModified()),
        flag(calibration.IsIntensityCalibrated()),
        flag(calibration.IsXYCalibrated()),
    };
}

CImagePropertiesDialog::CImagePropertiesDialog(const CImageDoc& doc, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(StringTable::Get(kCaption));
    const QStringList values = ImagePropertyValues(doc);
    auto* form = new QFormLayout;
    for (int i = 0; i < values.size(); ++i) {
        QWidget* value = nullptr;
        if (i == 0) {
            // A long path can be scrolled and copied.
            auto* path = new QLineEdit(values[i]);
            path->setReadOnly(true);
            path->setMinimumWidth(320);
            value = path;
        } else {
            value = new QLabel(values[i]);
        }
        // The names run from value0 upwards, so a field can be found by its position.
        value->setObjectName(QStringLiteral("value%1").arg(i));
        form->addRow(StringTable::Get(kFirstLabel + i), value);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->addButton(MakeDialogHelpButton(this, [] { return kTemplate; }), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Setting the layouts on the dialog makes it the parent of the widgets created above, which it
    // then deletes.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}
