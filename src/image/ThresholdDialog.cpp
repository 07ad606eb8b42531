/*
 * Lets the user choose threshold ranges, by spin boxes or by dragging rectangles on the map, and
 * applies them to an overlay of the document. Prepare must succeed before the dialog is shown: it
 * builds the map or histogram, loads ranges and sets m_bInitialised, which Refresh and OnEdited
 * wait for. The ranges are trackers sharing m_settings, m_current is the one being edited, and
 * Refresh brings the map, spin boxes, buttons and preview into line. The preview changes the
 * document's own palette, so RestorePreview has to run before the dialog goes.
 */
#include "ThresholdDialog.h"

#include "ImageDoc.h"
#include "MeasureCommands.h"
#include "ThresholdMap.h"

#include "analysis/OverlayCombo.h"
#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/KitErrors.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/Paths.h"
#include "core/StringTable.h"
#include "framework/MainFrame.h"
#include "framework/ProgressWnd.h"
#include "kit/Kit.h"
#include "pixels/TeskOverlay.h"
#include "pixels/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

namespace {

constexpr int kTemplate = 506;
// Control ids of the template, which name the buttons for Button().
enum ControlId {
    kIdOk = 1, kIdClose = 2, kIdUndo = 4, kIdApply = 1028, kIdLoad = 1031, kIdSave = 1032,
    kIdNew = 1033, kIdDelete = 1034, kIdNext = 1042, kIdHelp = 57670,
};
// Indexes m_spins: the three From values, then the three To values. The constructor relies on this
// order, taking the row from i % 3 and the column from i < 3.
enum Spin { HueFrom, SatFrom, IntensityFrom, HueTo, SatTo, IntensityTo };
constexpr int kPaletteSize = 256;
constexpr int kColorResolutionPalette = 4;

QString thrFilter() { return QStringLiteral("Threshold Files (*.thr);;All Files (*)"); }

} // namespace

// Hands out a reference to a static function, so a caller can put another chooser in its place; an
// empty string means that nothing was chosen.
CThresholdDialog::FileChooser& CThresholdDialog::ChooseFile()
{
    static FileChooser chooser = [](QWidget* parent, bool save) {
        QFileDialog d(parent);
        d.setNameFilter(thrFilter());
        d.setOption(QFileDialog::DontUseNativeDialog, false);
        if (save) {
            d.setAcceptMode(QFileDialog::AcceptSave);
            d.setDefaultSuffix(QStringLiteral("thr"));
        } else {
            d.setFileMode(QFileDialog::ExistingFile);
        }
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return QString();
        return d.selectedFiles().first();
    };
    return chooser;
}

std::function<int()>& CThresholdDialog::Random()
{
    // The bound is exclusive, so values run from 0 to 32767, the range OnNew clamps to.
    static std::function<int()> random = [] { return int(QRandomGenerator::global()->bounded(32768)); };
    return random;
}

QString CThresholdDialog::LastRangesPath(bool intensityMode)
{
    return Paths::UserDataDir() + (intensityMode ? QStringLiteral("LastMono.thr") : QStringLiteral("LastColr.thr"));
}

CThresholdDialog::CThresholdDialog(CImageDoc& doc, bool intensityMode, QWidget* parent)
    : CToolDialog(kTemplate, parent), m_doc(&doc)
{
    m_settings.intensityMode = intensityMode;
    setWindowTitle(QStringLiteral("Color Threshold"));
    m_map = new CThresholdMap(*this);
    m_satLabel = new QLabel(QStringLiteral("Sat"), this);
    m_axisLabel = new QLabel(QStringLiteral("Hue"), this);
    m_axisLabel->setAlignment(Qt::AlignHCenter);

    auto* ranges = new QGridLayout;
    ranges->addWidget(new QLabel(QStringLiteral("From"), this), 0, 1);
    ranges->addWidget(new QLabel(QStringLiteral("To"), this), 0, 3);
    const char* labels[6] = {"Hu&e:", "Sa&turation:", "&Intensity:", "Hue&:", "Satu&ration:", "Intensit&y:"};
    for (int i = 0; i < 6; ++i) {
        auto* spin = new QSpinBox(this);
        spin->setRange(0, i == SatFrom || i == SatTo ? 100 : 255);
        auto* label = new QLabel(QString::fromLatin1(labels[i]), this);
        label->setBuddy(spin);
        const int row = 1 + i % 3, column = i < 3 ? 0 : 2;
        ranges->addWidget(label, row, column);
        ranges->addWidget(spin, row, column + 1);
        connect(spin, &QSpinBox::valueChanged, this, [this] { OnEdited(); });
        m_spins[std::size_t(i)] = spin;
        m_spinLabels[std::size_t(i)] = label;
    }
    ranges->setColumnMinimumWidth(2, 16);
    m_includeMono = new QCheckBox(QStringLiteral("Include M&ono Pixels"), this);
    ranges->addWidget(m_includeMono, 4, 0, 1, 4);

    m_new = new QPushButton(QStringLiteral("&New"), this);
    m_next = new QPushButton(QStringLiteral("Ne&xt"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    m_overlayList = new QComboBox(this);
    FillOverlayCombo(m_overlayList, 0);
    auto* listButtons = new QVBoxLayout;
    for (QPushButton* b : {m_new, m_next, m_delete})
        listButtons->addWidget(b);
    listButtons->addStretch();
    auto* overlayLabel = new QLabel(QStringLiteral("O&verlay:"), this);
    overlayLabel->setBuddy(m_overlayList);
    listButtons->addWidget(overlayLabel);
    listButtons->addWidget(m_overlayList);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_apply = new QPushButton(QStringLiteral("&Apply"), this);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_undo = new QPushButton(QStringLiteral("&Undo"), this);
    m_load = new QPushButton(QStringLiteral("&Load..."), this);
    m_save = new QPushButton(QStringLiteral("&Save..."), this);
    m_help = new QPushButton(QStringLiteral("&Help"), this);
    // OK appears only when Prepare turns the preview on, and then takes the place of Apply and
    // Undo.
    m_ok->hide();
    m_undo->setEnabled(false);
    // Buttons in a Qt dialog are auto-default otherwise, and Enter in a spin box would press one
    // of them.
    for (QPushButton* b : {m_new, m_next, m_delete, m_ok, m_apply, m_close, m_undo, m_load, m_save, m_help})
        b->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_ok, m_apply, m_close, m_undo})
        buttons->addWidget(b);
    buttons->addSpacing(12);
    buttons->addWidget(m_load);
    buttons->addWidget(m_save);
    buttons->addStretch();
    buttons->addWidget(m_help);

    connect(m_new, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(m_next, &QPushButton::clicked, this, &CThresholdDialog::OnNext);
    connect(m_delete, &QPushButton::clicked, this, &CThresholdDialog::OnDelete);
    connect(m_ok, &QPushButton::clicked, this, &CThresholdDialog::accept);
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(m_close, &QPushButton::clicked, this, &CThresholdDialog::reject);
    connect(m_undo, &QPushButton::clicked, this, &CThresholdDialog::OnUndo);
    connect(m_load, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_help, &QPushButton::clicked, this, [] { ShowDialogHelp(kTemplate); });
    connect(m_overlayList, &QComboBox::currentIndexChanged, this, &CThresholdDialog::OnOverlayChanged);

    auto* picture = new QGridLayout;
    picture->addWidget(m_satLabel, 0, 0, Qt::AlignVCenter);
    picture->addWidget(m_map, 0, 1);
    picture->addWidget(m_axisLabel, 1, 1);
    auto* lower = new QHBoxLayout;
    lower->addLayout(ranges);
    lower->addSpacing(16);
    lower->addLayout(listButtons);
    lower->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(picture);
    left->addLayout(lower);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);
}

// Covers a dialog destroyed without accept or reject; after either of those the preview is already
// off and this does nothing.
CThresholdDialog::~CThresholdDialog() { RestorePreview(); }

QPushButton* CThresholdDialog::Button(int id) const
{
    switch (id) {
    case kIdOk: return m_ok;
    case kIdClose: return m_close;
    case kIdUndo: return m_undo;
    case kIdApply: return m_apply;
    case kIdLoad: return m_load;
    case kIdSave: return m_save;
    case kIdNew: return m_new;
    case kIdDelete: return m_delete;
    case kIdNext: return m_next;
    case kIdHelp: return m_help;
    default: return nullptr;
    }
}

// A combo box without a selection reports -1, which counts here as overlay 0.
int CThresholdDialog::Overlay() const { return std::max(0, m_overlayList->currentIndex()); }
bool CThresholdDialog::IncludeMono() const { return m_includeMono->isChecked(); }

// Returns 0 when the dialog is ready to show. The order matters: the tracker edges come before any
// range is made, and m_bInitialised is set once the ranges and the colour are there.
int CThresholdDialog::Prepare()
{
    if (!m_doc || !m_doc->GetBitmap())
        return kMsgCancelled;
    CWaitCursor wait;
    CTeskBitmap& image = *m_doc->GetBitmap();
    // Matches no overlay, so the first Apply checks whether it would overwrite a modified plane.
    m_lastApplied = -1;
    const QRect map = CThresholdMap::MapRect();
    const int left = map.left(), top = map.top(), right = left + CThresholdMap::kMapWidth - 1;
    const int bottom = top + CThresholdMap::kMapHeight - 1;
    if (!m_settings.intensityMode) {
        CProgressWnd progress(false);
        const QString text = StringTable::Get(kTextAddImagePoints);
        m_colorMap.Build(image, [&](int row, int rows) { progress.SetProgress(row, rows, text, false); });
    } else {
        if (image.BitsPerPixel() == 8 && image.IsGrayscale()) {
            // The number of entries read counts as success as well as kit::Ok.
            if (const int rc = KitGetPalette(image.Record(), 0, kPaletteSize, m_savedPalette.data());
                rc != kit::Ok && rc != kPaletteSize)
                return ReportKitError(rc);
            // From here on there is something to put back, so a failure further down must go
            // through RestorePreview, as the histogram branch does.
            m_bPreview = true;
            for (int i = 0; i < kOverlayCount; ++i) {
                CTeskOverlay* plane = m_doc->PlaneAt(i);
                // Remembers which planes were visible, so that RestorePreview shows those again
                // and leaves the others hidden.
                m_hiddenPlanes[std::size_t(i)] = plane && plane->IsShown();
                if (m_hiddenPlanes[std::size_t(i)])
                    plane->Hide();
            }
            m_apply->hide();
            m_undo->hide();
            m_ok->show();
            m_ok->setDefault(true);
            m_close->setText(StringTable::Get(kTextCancel));
        }
        setWindowTitle(StringTable::Get(kTextIntensityThreshold));
        m_axisLabel->setText(StringTable::Get(kTextIntensity));
        m_satLabel->hide();
        m_includeMono->hide();
        const QRect graph(QPoint(left + 1, top), QPoint(right - 1, bottom - 20 - 1));
        if (const int r = m_histogram.Compute(image, graph, 2, true, false, true)) {
            RestorePreview();
            return r;
        }
    }
    for (int i = 0; i < 6; ++i) {
        // Only the boxes of the active mode can be edited: the intensity pair in intensity mode,
        // hue and saturation otherwise.
        const bool intensity = i == IntensityFrom || i == IntensityTo;
        m_spins[std::size_t(i)]->setEnabled(intensity == m_settings.intensityMode);
        m_spinLabels[std::size_t(i)]->setEnabled(intensity == m_settings.intensityMode);
    }
    // The trackers work from these shared edges, so they must be set before LoadRanges or OnNew
    // creates a range. Since right is the map's last column, right + 2 is one beyond its exclusive
    // edge: left 0 and width 512 would give 511, then 513.
    m_settings.left = left;
    m_settings.top = top;
    m_settings.right = right + 2;
    m_settings.bottom = bottom + 2;
    const QString last = LastRangesPath(m_settings.intensityMode);
    // The installed file has the same name as the user's own and is read only when the user has
    // none yet.
    const QString installed = Paths::ProgramDataDir() + QFileInfo(last).fileName();
    // A missing file is no failure: the dialog starts with one range of its own.
    if (QFile::exists(last))
        LoadRanges(last);
    else if (QFile::exists(installed))
        LoadRanges(installed);
    if (m_ranges.empty() && OnNew())
        return kMsgNoMemoryCloseApplications;
    m_rangeColor = CImageDoc::GetOverlayColor(Overlay());
    // Until now Refresh returned at once, so loading the ranges caused no drawing and no palette
    // change; the call below does it all in one go.
    m_bInitialised = true;
    Refresh();
    // Refresh has updated only the palette; the planes hidden above must vanish from the views
    // too.
    if (m_bPreview)
        m_doc->UpdateViews(imagedoc::UpdatePalette | imagedoc::UpdatePlanes);
    return 0;
}

// The list owns the tracker. The returned pointer stays good while the list grows, because the
// elements are unique_ptrs; null means out of memory, already reported.
CRangeTracker* CThresholdDialog::AddRange()
{
    try {
        m_ranges.push_back(std::make_unique<CRangeTracker>(&m_settings));
    } catch (const std::bad_alloc&) {
        ReportError(kMsgNoMemoryCloseApplications);
        return nullptr;
    }
    return m_ranges.back().get();
}

int CThresholdDialog::OnNew()
{
    CRangeTracker* range = AddRange();
    if (!range)
        return kMsgNoMemoryCloseApplications;
    // Random can be replaced by a caller, so its result is forced into the expected range.
    const int r = std::clamp(Random()(), 0, 32767);
    if (m_settings.intensityMode) {
        // An intensity range spans 32 levels: r = 14600 gives 100 to 132.
        const int i = r / 146;
        range->SetRange(0, 0, i, 0, 0, i + 32);
    } else {
        // One random number places both axes, so r = 14600 gives h = 100 and s = 39; neither falls
        // below 5.
        const int h = std::max(r / 146, 5), s = std::max(r / 368, 5);
        range->SetRange(h, s, 128, h + 32, s + 12, 128);
    }
    m_current = RangeCount() - 1;
    Refresh();
    return 0;
}

void CThresholdDialog::OnNext()
{
    if (m_ranges.empty())
        return;
    // Wraps round: with three ranges, index 2 is followed by 0.
    m_current = (m_current + 1) % RangeCount();
    Refresh();
}

void CThresholdDialog::OnDelete()
{
    // The list is never empty.
    if (RangeCount() < 2)
        return;
    m_ranges.erase(m_ranges.begin() + m_current);
    // After the erase the index names the range that followed, except at the end: deleting index 2
    // of three makes 1 current.
    m_current = std::min(m_current, RangeCount() - 1);
    Refresh();
}

void CThresholdDialog::OnOverlayChanged()
{
    m_rangeColor = CImageDoc::GetOverlayColor(Overlay());
    Refresh();
}

// The common last step of a change to the ranges, the current index or the overlay colour. Before
// Prepare has finished it does nothing, so helpers may call it freely during set-up.
void CThresholdDialog::Refresh()
{
    if (!m_bInitialised)
        return;
    m_map->update();
    ShowCurrent();
    m_next->setEnabled(RangeCount() >= 2);
    m_delete->setEnabled(RangeCount() >= 2);
    if (m_bPreview)
        UpdatePreview();
}

void CThresholdDialog::ShowCurrent()
{
    if (m_current < 0 || m_current >= RangeCount())
        return;
    const CRangeValues v = m_ranges[std::size_t(m_current)]->GetRange();
    const int values[6] = {v.hueFrom, v.satFrom, v.intensityFrom, v.hueTo, v.satTo, v.intensityTo};
    for (int i = 0; i < 6; ++i) {
        // Without the block, setValue would call OnEdited after the first box and write a mixture
        // of old and new values into the range.
        const QSignalBlocker block(m_spins[std::size_t(i)]);
        m_spins[std::size_t(i)]->setValue(values[i]);
    }
}

void CThresholdDialog::OnEdited()
{
    if (!m_bInitialised || m_current < 0 || m_current >= RangeCount())
        return;
    const auto value = [this](int i) { return m_spins[std::size_t(i)]->value(); };
    CRangeTracker& range = *m_ranges[std::size_t(m_current)];
    if (m_settings.intensityMode) {
        // An inconsistent pair waits until the user has finished typing it.
        if (value(IntensityTo) < value(IntensityFrom))
            return;
        range.SetRange(0, 0, value(IntensityFrom), 0, 0, value(IntensityTo));
    } else {
        // As in intensity mode, a pair out of order waits: typing 120 over a To value passes
        // through 1 and 12, which may lie below From.
        if (value(HueTo) < value(HueFrom) || value(SatTo) < value(SatFrom))
            return;
        // Saturation goes in with To before From, the order SetRange expects; 128 fills the
        // intensity that colour mode does not use.
        range.SetRange(value(HueFrom), value(SatTo), 128, value(HueTo), value(SatFrom), 128);
    }
    // Refresh reads the values back from the tracker, whose rectangle snaps to cells, so a box may
    // end up showing a neighbour of the number typed.
    Refresh();
}

std::array<bool, 256> CThresholdDialog::SelectedLevels() const
{
    std::array<bool, 256> selected{};
    for (const auto& range : m_ranges) {
        const CRangeValues v = range->GetRange();
        // Both ends are included, so 100 to 102 marks three levels. The limits keep the index
        // inside the array, and overlapping ranges simply mark a level twice.
        for (int i = std::max(0, v.intensityFrom); i <= std::min(255, v.intensityTo); ++i)
            selected[std::size_t(i)] = true;
    }
    return selected;
}

void CThresholdDialog::UpdatePreview()
{
    if (!m_doc || !m_doc->GetBitmap())
        return;
    // Starts from the saved palette on each call, so levels that have left a range get their own
    // gray back.
    std::array<KitRgbQuad, 256> working = m_savedPalette;
    const std::array<bool, 256> selected = SelectedLevels();
    // The entry is filled in the order blue, green, red.
    const KitRgbQuad colour{std::uint8_t(KitBlue(m_rangeColor)), std::uint8_t(KitGreen(m_rangeColor)),
                            std::uint8_t(KitRed(m_rangeColor)), 0};
    for (int i = 0; i < kPaletteSize; ++i)
        if (selected[std::size_t(i)])
            working[std::size_t(i)] = colour;
    KitSetPalette(m_doc->GetBitmap()->Record(), 0, kPaletteSize, working.data());
    m_doc->UpdateViews(imagedoc::UpdatePalette);
}

void CThresholdDialog::RestorePreview()
{
    if (!m_bPreview)
        return;
    // Cleared first, which makes a second call harmless: accept and reject call this, and the
    // destructor calls it again.
    m_bPreview = false;
    // With the document or its bitmap gone there is no palette left to restore.
    if (!m_doc || !m_doc->GetBitmap())
        return;
    KitSetPalette(m_doc->GetBitmap()->Record(), 0, kPaletteSize, m_savedPalette.data());
    for (int i = 0; i < kOverlayCount; ++i)
        if (m_hiddenPlanes[std::size_t(i)])
            if (CTeskOverlay* plane = m_doc->PlaneAt(i))
                plane->Show();
    m_doc->UpdateViews(imagedoc::UpdatePalette | imagedoc::UpdatePlanes);
}

CThresholdFile CThresholdDialog::ToFile() const
{
    CThresholdFile file;
    file.mono = m_settings.intensityMode;
    file.includeMono = IncludeMono();
    file.overlay = Overlay();
    for (const auto& range : m_ranges)
        file.ranges.push_back(range->GetRange());
    return file;
}

int CThresholdDialog::SaveRanges(const QString& path) const { return SaveThresholdFile(path, ToFile()); }

void CThresholdDialog::SaveLastRanges()
{
    QDir().mkpath(Paths::UserDataDir());
    // The result is not looked at: failing to store the last ranges does not keep the dialog from
    // closing.
    SaveRanges(LastRangesPath(m_settings.intensityMode));
}

int CThresholdDialog::LoadRanges(const QString& path)
{
    CThresholdFile file;
    // The file is read into a local object first, so a failed load leaves the present ranges as
    // they were.
    if (const int r = LoadThresholdFile(path, m_settings.intensityMode, &file))
        return r;
    {
        // OnOverlayChanged would refresh with the old ranges still in place; the colour is fetched
        // further down instead.
        const QSignalBlocker block(m_overlayList);
        m_overlayList->setCurrentIndex(file.overlay);
    }
    m_includeMono->setChecked(file.includeMono);
    m_ranges.clear();
    m_current = 0;
    for (const CRangeValues& v : file.ranges) {
        CRangeTracker* range = AddRange();
        if (!range) {
            // A partly loaded set is dropped as a whole, and the empty list then leads to OnNew
            // below.
            m_ranges.clear();
            break;
        }
        range->SetRange(v);
    }
    m_rangeColor = CImageDoc::GetOverlayColor(Overlay());
    // Keeps at least one range in the list after a file without ranges, which OnDelete and the
    // mouse handling count on.
    if (m_ranges.empty())
        return OnNew();
    Refresh();
    return 0;
}

int CThresholdDialog::OnLoad()
{
    // Asks again only after a file of the other mode; cancelling, success and any other failure
    // leave the loop.
    for (;;) {
        const QString path = ChooseFile()(this, false);
        if (path.isEmpty())
            return kMsgCancelled;
        const int r = LoadRanges(path);
        // A file of the other mode: the user picks again.
        if (r != kMsgThresholdFileIsColor && r != kMsgThresholdFileIsIntensity)
            return r;
    }
}

int CThresholdDialog::OnSave()
{
    const QString path = ChooseFile()(this, true);
    if (path.isEmpty())
        return kMsgCancelled;
    return SaveRanges(path);
}

std::vector<CThresholdRange> CThresholdDialog::AppliedRanges() const
{
    std::vector<CThresholdRange> out;
    for (const auto& range : m_ranges) {
        const CRangeValues v = range->GetRange();
        // Intensity limits go out unchanged, with zeros in the second and fourth places. Colour
        // raises the upper limits by one, so hue 10 to 20 is passed as 10 and 21.
        if (m_settings.intensityMode)
            out.push_back({v.intensityFrom, 0, v.intensityTo, 0});
        else
            out.push_back({v.hueFrom, v.satFrom, v.hueTo + 1, v.satTo + 1});
    }
    return out;
}

int CThresholdDialog::OnApply()
{
    if (!m_doc)
        return kMsgCancelled;
    const int overlay = Overlay();
    // The question comes up only when the overlay differs from the one last applied, so repeated
    // tries on the same overlay are not interrupted.
    if (overlay != m_lastApplied) {
        const CTeskOverlay* plane = m_doc->PlaneAt(overlay);
        if (plane && plane->Exists() && plane->IsModified()) {
            const QString text = FormatMessageText(StringTable::Get(kMsgOverwriteOverlay), {overlay + 1});
            if (!AskYesNo(text))
                return kMsgCancelled;
        }
    }
    m_lastApplied = overlay;
    std::vector<CThresholdRange> ranges;
    try {
        ranges = AppliedRanges();
    } catch (const std::bad_alloc&) {
        return ReportError(kMsgNoMemoryCloseApplications);
    }
    const int r = m_settings.intensityMode
                      ? ApplyIntensityThreshold(*m_doc, overlay, int(ranges.size()), ranges.data())
                      : ApplyColorThreshold(*m_doc, overlay, IncludeMono(), int(ranges.size()), ranges.data());
    if (m_doc)
        m_undo->setEnabled(m_doc->CanUndo());
    return r;
}

void CThresholdDialog::OnUndo()
{
    if (!m_doc)
        return;
    m_doc->Undo();
    m_undo->setEnabled(m_doc && m_doc->CanUndo());
}

void CThresholdDialog::reject()
{
    // Close and Cancel keep the ranges for the next time as well, and the document gets its
    // palette back before the dialog closes.
    SaveLastRanges();
    RestorePreview();
    CToolDialog::reject();
}

void CThresholdDialog::accept()
{
    // RestorePreview clears m_bPreview, so its state is noted first. Applying comes last, when the
    // real palette and planes are back and the dialog has been accepted.
    const bool previewing = m_bPreview;
    RestorePreview();
    SaveLastRanges();
    CToolDialog::accept();
    if (previewing)
        OnApply();
}

void CThresholdDialog::PressAt(QPoint p)
{
    // A press during a drag is ignored, so the tracker in use cannot change halfway.
    if (m_ranges.empty() || m_bTracking)
        return;
    CRangeTracker* current = m_ranges[std::size_t(m_current)].get();
    // The current range is tried first, handles included, so it can be resized even where another
    // range lies over it.
    if (const CRangeTracker::Hit hit = current->HitTest(p); hit != CRangeTracker::HitNothing) {
        current->BeginTrack(hit, p);
        m_bTracking = true;
        return;
    }
    for (int i = 0; i < RangeCount(); ++i) {
        // Other ranges are hit by their area alone, and the first in the list wins where several
        // overlap. The press selects the range and starts moving it at once.
        if (m_ranges[std::size_t(i)]->Rect().Normalized().Contains(p)) {
            m_current = i;
            m_ranges[std::size_t(i)]->BeginTrack(CRangeTracker::HitMiddle, p);
            m_bTracking = true;
            Refresh();
            return;
        }
    }
    if (!CThresholdMap::MapRect().contains(p))
        return;
    // A press on free map space starts a new range drawn from that point.
    CRangeTracker* added = AddRange();
    if (!added)
        return;
    added->BeginRubberBand(p);
    // ReleaseAt returns to this range if the press turns out to be a mere click.
    m_previous = m_current;
    m_current = RangeCount() - 1;
    m_bTracking = m_bRubberBand = true;
}

void CThresholdDialog::DragTo(QPoint p)
{
    if (!m_bTracking)
        return;
    m_ranges[std::size_t(m_current)]->TrackTo(p);
    Refresh();
}

void CThresholdDialog::ReleaseAt(QPoint p)
{
    if (!m_bTracking)
        return;
    CRangeTracker& range = *m_ranges[std::size_t(m_current)];
    // Takes in the release point itself, which may differ from that of the last move.
    range.TrackTo(p);
    const bool drawn = range.EndTrack();
    m_bTracking = false;
    // Only a range just added by this press is dropped when nothing was drawn; an existing range
    // that was merely clicked stays.
    if (m_bRubberBand && !drawn) {
        m_ranges.pop_back();
        m_current = m_previous;
    }
    m_bRubberBand = false;
    Refresh();
}

Qt::CursorShape CThresholdDialog::CursorAt(QPoint p) const
{
    if (m_ranges.empty())
        return Qt::ArrowCursor;
    return CRangeTracker::CursorFor(m_ranges[std::size_t(m_current)]->HitTest(p));
}

namespace {

// Prepare comes before showing, and its failure means no dialog at all. A modal hook, if one is
// set, runs the dialog in place of exec.
int runDialog(CImageDoc& doc, bool intensityMode)
{
    CThresholdDialog dialog(doc, intensityMode, CImageDoc::MainFrame());
    if (dialog.Prepare())
        return kMsgCancelled;
    return CImageDoc::Dialogs().modal ? CImageDoc::Dialogs().modal(dialog) : dialog.exec();
}

} // namespace

void OnIntensityThresholdCommand(CImageDoc& doc)
{
    CTeskBitmap* image = doc.GetBitmap();
    if (!image)
        return;
    // The preview needs an 8-bit grayscale image. Declining the conversion still opens the dialog,
    // which then works with Apply and without a preview.
    if (!(image->BitsPerPixel() == 8 && image->IsGrayscale()) && AskYesNoId(kMsgConvertForPreview)) {
        // Depth first, then gray; if either step returns non-zero, the command ends without
        // opening the dialog.
        if (doc.ChangeColorResolution(8, kColorResolutionPalette))
            return;
        if (doc.ConvertToGrayScale())
            return;
    }
    runDialog(doc, true);
}

void OnColorThresholdCommand(CImageDoc& doc)
{
    CTeskBitmap* image = doc.GetBitmap();
    if (!image)
        return;
    // Grayscale images are turned away here, before the colour map is built.
    if (image->IsGrayscale()) {
        ReportError(kMsgNeedColorImage);
        return;
    }
    runDialog(doc, false);
}
