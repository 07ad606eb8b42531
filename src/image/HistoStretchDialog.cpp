/*
 * Lets the user choose an old and a new intensity range while the document's own bitmap serves as
 * the preview. Prepare must run first: it counts the image, backs it up, reduces it to 8 bits and
 * keeps the resulting palette. Typing, dragging and the two contrast buttons all end in Refresh,
 * which maps the kept palette through the current values and installs it, so pixels are not
 * touched again. Closing restores the backup; the stretch itself is left to the caller, who reads
 * the values.
 */
#include "HistoStretchDialog.h"

#include "ImageDoc.h"
#include "StretchSurface.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "pixels/KitProgress.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTemplate = 166;
constexpr int kDialogHelp = 0x20000 + kTemplate;
// One histogram bin or preview level spans 16 deep-grey levels: 4096 / 256.
constexpr int kDeepScale = 16;
constexpr int kDeepLevels = 4096;

// These index m_edits and follow the order in which GetValues fills its array.
enum Field { OldStart, OldEnd, NewStart, NewEnd };

} // namespace

CHistoStretchDialog::CHistoStretchDialog(CImageDoc& doc, QWidget* parent) : CToolDialog(kTemplate, parent), m_doc(&doc)
{
    setWindowTitle(QStringLiteral("Histogram Stretch"));
    m_surface = new CStretchSurface(*this);
    auto edit = [this](Field which, const char* label, QGridLayout* grid, int column) {
        auto* l = new QLabel(QString::fromLatin1(label), this);
        auto* e = new QLineEdit(this);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
        l->setBuddy(e);
        grid->addWidget(l, 0, column);
        grid->addWidget(e, 0, column + 1);
        // textEdited fires for typing but not for setText, so ShowValues can fill the fields
        // without re-entering Refresh.
        connect(e, &QLineEdit::textEdited, this, [this] { Refresh(); });
        m_edits[std::size_t(which)] = e;
    };
    auto* top = new QGridLayout;
    edit(NewStart, "&New Start:", top, 0);
    top->setColumnStretch(2, 1);
    edit(NewEnd, "New &End:", top, 3);
    auto* bottom = new QGridLayout;
    edit(OldStart, "&Old Start:", bottom, 0);
    bottom->setColumnStretch(2, 1);
    edit(OldEnd, "O&ld End:", bottom, 3);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    auto* maximize = new QPushButton(QStringLiteral("&Maximize Contrast"), this);
    auto* standard = new QPushButton(QStringLiteral("&Default Contrast"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CHistoStretchDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CHistoStretchDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kDialogHelp); });
    connect(maximize, &QPushButton::clicked, this, &CHistoStretchDialog::OnMaximizeContrast);
    connect(standard, &QPushButton::clicked, this, &CHistoStretchDialog::OnDefaultContrast);

    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(m_surface);
    left->addLayout(bottom);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {ok, cancel, help})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(maximize);
    buttons->addWidget(standard);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);
}

// Covers a dialog destroyed without accept or reject; after either of them this does nothing,
// because m_bPreview is already false.
CHistoStretchDialog::~CHistoStretchDialog() { RestoreImage(); }

int CHistoStretchDialog::Prepare()
{
    if (!m_doc || !m_doc->GetBitmap())
        return kMsgCancelled;
    CTeskBitmap& image = *m_doc->GetBitmap();
    // The depth has to be read here, before the conversion below makes the image 8-bit.
    const bool deep = image.IsDeepGray();
    m_scale = deep ? kDeepScale : 1;
    m_levels = deep ? kDeepLevels : 256;
    // Counted from the original pixels, so Maximize Contrast works from the real levels and not
    // from the preview's.
    if (const int r = m_histogram.Compute(image, CStretchSurface::GraphFrame(), 2, true, true, false))
        return r;
    m_bWasModified = image.IsModified();
    if (const int rc = m_backup.Copy(&image); rc != kit::Ok)
        return ReportKitError(rc, m_doc->GetPathName());
    // Set only once the backup is complete: from here on RestoreImage copies m_backup over the
    // image, even when the conversion fails halfway.
    m_bPreview = true;
    int rc = kit::Ok;
    {
        CKitProgress progress(false, QString());
        rc = image.MapToSignificantBits(8);
        if (rc == kit::Ok)
            rc = image.ChangeBitsPerPixel(8);
        if (rc == kit::Ok)
            rc = KitGetPalette(image.Record(), 0, 256, m_palette.data());
    }
    // KitGetPalette is asked for 256 entries, and a result of 256 is accepted as success alongside
    // kit::Ok.
    if (rc != kit::Ok && rc != 256) {
        RestoreImage();
        return ReportKitError(rc, m_doc->GetPathName());
    }
    m_doc->UpdateViews(imagedoc::UpdatePalette);
    // Comes last because it runs Refresh, which needs the scale, the levels, the kept palette and
    // the preview flag.
    OnDefaultContrast();
    return 0;
}

void CHistoStretchDialog::RestoreImage()
{
    if (!m_bPreview)
        return;
    // Cleared before anything else, so that a second call, such as the destructor's after accept,
    // cannot copy the backup over later changes to the image.
    m_bPreview = false;
    if (!m_doc || !m_doc->GetBitmap())
        return;
    CTeskBitmap& image = *m_doc->GetBitmap();
    // Restoring is not an edit, so the modified flag goes back to what it was before Prepare.
    if (image.Copy(&m_backup) == kit::Ok)
        image.SetModified(m_bWasModified);
    m_doc->UpdateViews(imagedoc::UpdatePalette);
}

void CHistoStretchDialog::GetValues(int* values) const
{
    values[0] = m_values.oldStart;
    values[1] = m_values.oldEnd;
    values[2] = m_values.newStart;
    values[3] = m_values.newEnd;
}

// A field that is not a whole number yields 0 and makes the result false, so *v is usable only
// when this returns true. Callers read into a local for that reason.
bool CHistoStretchDialog::ReadEdits(CStretchValues* v) const
{
    bool ok[4] = {};
    v->oldStart = m_edits[OldStart]->text().trimmed().toInt(&ok[0]);
    v->oldEnd = m_edits[OldEnd]->text().trimmed().toInt(&ok[1]);
    v->newStart = m_edits[NewStart]->text().trimmed().toInt(&ok[2]);
    v->newEnd = m_edits[NewEnd]->text().trimmed().toInt(&ok[3]);
    return ok[0] && ok[1] && ok[2] && ok[3];
}

void CHistoStretchDialog::ShowValues()
{
    m_edits[OldStart]->setText(QString::number(m_values.oldStart));
    m_edits[OldEnd]->setText(QString::number(m_values.oldEnd));
    m_edits[NewStart]->setText(QString::number(m_values.newStart));
    m_edits[NewEnd]->setText(QString::number(m_values.newEnd));
    // Called once after all four fields are set; a refresh between them would test a mixture of
    // old and new values.
    Refresh();
}

void CHistoStretchDialog::Refresh()
{
    CStretchValues v;
    // Half-typed or invalid input leaves m_values and the preview at their previous state, without
    // a message.
    if (!ReadEdits(&v) || !IsValidStretchRange(v.oldStart, v.oldEnd, v.newStart, v.newEnd, m_levels))
        return;
    m_values = v;
    if (m_bPreview && m_doc && m_doc->GetBitmap()) {
        // Mapped from the palette kept by Prepare, not from the one now in the image; otherwise
        // each refresh would stretch the result of the last.
        const auto palette = histostretch::PreviewPalette(m_palette, v, m_scale);
        KitSetPalette(m_doc->GetBitmap()->Record(), 0, 256, palette.data());
        m_doc->UpdateViews(imagedoc::UpdatePalette);
    }
    m_surface->update();
}

void CHistoStretchDialog::NormaliseEdits()
{
    CStretchValues v;
    // Unreadable text cannot be repaired, so the last stored values take its place.
    if (!ReadEdits(&v))
        v = m_values;
    const CStretchValues n = histostretch::Normalised(v, m_levels);
    if (n == v && IsValidStretchRange(v.oldStart, v.oldEnd, v.newStart, v.newEnd, m_levels))
        return;
    m_values = n;
    ShowValues();
}

// The press takes the nearer handle of the bar and moves it there at once. With scale 1, a press
// 100 pixels right of the bar's start is level 50; between 0 and 255 that takes the start.
// m_dragged points into m_values, which is assigned in place, so it stays valid through Refresh
// until Release.
void CHistoStretchDialog::PressAt(int x, bool topBar)
{
    const int v = histostretch::LevelFromX(x, CStretchSurface::kBarLeft, m_scale, m_levels);
    if (topBar)
        m_dragged = histostretch::TakesEnd(v, m_values.newStart, m_values.newEnd) ? &m_values.newEnd : &m_values.newStart;
    else
        m_dragged = histostretch::TakesEnd(v, m_values.oldStart, m_values.oldEnd) ? &m_values.oldEnd : &m_values.oldStart;
    DragTo(x);
}

void CHistoStretchDialog::DragTo(int x)
{
    if (!m_dragged)
        return;
    // Shown as they are, even when the range test fails: the preview keeps the last good one.
    *m_dragged = histostretch::LevelFromX(x, CStretchSurface::kBarLeft, m_scale, m_levels);
    ShowValues();
}

void CHistoStretchDialog::OnMaximizeContrast()
{
    // Old range from the lowest to the highest occupied bin, new range the full scale.
    m_values = histostretch::MaximumContrast(m_histogram, m_scale, m_levels);
    ShowValues();
}

void CHistoStretchDialog::OnDefaultContrast()
{
    m_values = histostretch::DefaultContrast(m_levels);
    ShowValues();
}

void CHistoStretchDialog::accept()
{
    CStretchValues v;
    // The fields are read again because Refresh ignores invalid text silently, so m_values may
    // differ from what is shown. On failure the dialog stays open with its preview.
    if (!ReadEdits(&v) || !IsValidStretchRange(v.oldStart, v.oldEnd, v.newStart, v.newEnd, m_levels)) {
        ReportError(kMsgBadStretchRange);
        return;
    }
    m_values = v;
    // The original pixels must be back before the dialog reports acceptance, so that the caller
    // does not stretch the 8-bit preview.
    RestoreImage();
    CToolDialog::accept();
}

void CHistoStretchDialog::reject()
{
    RestoreImage();
    CToolDialog::reject();
}

void CHistoStretchDialog::mousePressEvent(QMouseEvent* e)
{
    // A left press that reaches the dialog repairs the typed values.
    if (e->button() == Qt::LeftButton)
        NormaliseEdits();
    CToolDialog::mousePressEvent(e);
}
