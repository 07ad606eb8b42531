/*
 * Carries an image document from creation or loading through titles, zoom and saving to its close.
 * A load reads into a separate bitmap and swaps it in only after success, then tries the overlay,
 * annotation and calibration files one by one. Files that failed are kept in m_failedSideFiles,
 * which saving consults before it writes over them. The busy and close flags and the lock guards
 * stop an ordinary close in CloseRefused, while ForceClose passes that gate. Dialogs are reached
 * through replaceable functions, and methods that a macro can repeat record themselves under the
 * automation name.
 */
#include "ImageDoc.h"

#include "CalibrationCommands.h"
#include "ImageAutomation.h"
#include "ImagePropertiesDialog.h"
#include "ImageViewHooks.h"
#include "ManualClickHandler.h"

#include "core/AppString.h"
#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/KitErrors.h"
#include "core/MacroState.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/Prompter.h"
#include "core/Recorder.h"
#include "core/SafeFile.h"
#include "core/StringTable.h"
#include "framework/ChildFrame.h"
#include "framework/CommandIds.h"
#include "framework/DocManager.h"
#include "framework/FrameworkHost.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"
#include "framework/View.h"
#include "kit/KitFile.h"
#include "pixels/KitProgress.h"
#include "pixels/WaitCursor.h"

#include <QDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <new>

namespace {

constexpr int kTextLoading = 20967;
constexpr int kTextSaveAsTitle = 20795;
constexpr int kSaveDialogFlags = 0x36;
constexpr int kPathMax = 260;
constexpr int kProgressPixels = 1000000;

// Shared by all image documents, so a number handed out to one is not used by the next until the
// counter is reset.
int g_automationCounter = 0;

// A static inside a function is built on first use, so a factory can be registered before this
// file's own globals are set up.
std::function<std::unique_ptr<CDocAnnotations>(CImageDoc&)>& annotationFactory()
{
    static std::function<std::unique_ptr<CDocAnnotations>(CImageDoc&)> factory;
    return factory;
}

// The host's frame comes first; GuardedFrame answers when there is no host or it has no frame yet.
CMainFrame* mainFrame()
{
    if (CFrameworkHost* app = FrameworkHost())
        if (app->MainFrame())
            return app->MainFrame();
    return GuardedFrame();
}

QString annotationFileName(const QString& imagePath) { return GetPathWithoutExtension(imagePath) + ".ann"; }

} // namespace

// One table for all image documents, returned by reference, so replacing an entry changes the
// dialog for every one of them. Callers test an entry before calling it: an empty save entry
// counts as cancelled, and an empty modal entry falls back to exec.
CImageDocDialogs& CImageDoc::Dialogs()
{
    static CImageDocDialogs dialogs{
        [](KitSaveFileRecord& record) {
            return KitDlgSaveFile(mainFrame(), record, kSaveDialogFlags, -1, &KitDialogHelp);
        },
        [](const KitBitmap* image, int* angle, int* flags, KitColorRef* fill, int options) {
            return KitDlgRotate(mainFrame(), image, angle, flags, fill, options, &KitDialogHelp);
        },
        [](const KitBitmap* image, int* width, int* height, int mode) {
            return KitDlgResize(mainFrame(), image, width, height, mode, &KitDialogHelp);
        },
        [](const KitBitmap* image, int* gamma, int options) {
            return KitDlgGamma(mainFrame(), image, gamma, options, &KitDialogHelp);
        },
        [](const KitBitmap* image, int* value, int* second, int options) {
            return KitDlgChangeValue(mainFrame(), image, value, second, options, &KitDialogHelp);
        },
        [](const KitBitmap* image, int* bitsPerPixel, int* flags, int options) {
            return KitDlgColorResolution(mainFrame(), image, bitsPerPixel, flags, options, &KitDialogHelp);
        },
        [](const KitBitmap* image, KitRgbQuad* table, int tableSize, int lowBit, int highBit, int* first, int* count,
           KitColorRef* under, KitColorRef* over, int options) {
            return KitDlgWindowLevel(mainFrame(), image, table, tableSize, lowBit, highBit, first, count, under, over,
                                     options, &KitDialogHelp);
        },
        [](QDialog& dialog) { return dialog.exec(); },
    };
    return dialogs;
}

CMainFrame* CImageDoc::MainFrame() { return mainFrame(); }

// Affects only documents constructed afterwards, since the constructor is where the factory is
// asked.
void CImageDoc::SetAnnotationFactory(std::function<std::unique_ptr<CDocAnnotations>(CImageDoc& doc)> factory)
{
    annotationFactory() = std::move(factory);
}

void CImageDoc::ResetAutomationCounter(int next) { g_automationCounter = next; }

void CImageDoc::RegisterTemplate(CDocTemplate* imageTemplate, CDocTemplate::ViewFactory view,
                                 CDocTemplate::FrameFactory frame)
{
    if (imageTemplate)
        imageTemplate->SetFactories([]() -> CDocument* { return new (std::nothrow) CImageDoc; }, std::move(view),
                                    std::move(frame));
}

CImageDoc::CImageDoc() : m_automation(std::make_unique<CImageAutomation>(*this))
{
    // The factory runs before Init, so the document it receives has no bitmap or planes yet; it
    // may keep the reference but must not use the image.
    if (annotationFactory())
        m_annotations = annotationFactory()(*this);
    Init();
    RegisterCommands();
}

CImageDoc::~CImageDoc() = default;

QObject* CImageDoc::AutomationObject() { return m_automation.get(); }

// Puts the document in its empty state with fresh bitmap and planes. When memory runs out it
// reports and returns early, possibly with a null bitmap, which is why creating, loading and
// saving test m_pBitmap first.
int CImageDoc::Init()
{
    m_pBusyGuard.reset();
    m_pBitmap.reset(new (std::nothrow) CTeskBitmap);
    m_bCloseAllowed = true;
    if (!m_pBitmap)
        return ReportError(kMsgNoMemory);
    m_pUndoBitmap.reset();
    for (int i = 0; i < kOverlayCount; ++i) {
        m_pOverlays[std::size_t(i)].reset(new (std::nothrow) CTeskOverlay);
        if (!m_pOverlays[std::size_t(i)])
            return ReportError(kMsgNoMemory);
        // The undo planes go too, so an undo cannot bring back planes of the earlier content.
        m_pUndoOverlays[std::size_t(i)].reset();
    }
    m_calibration.Reset();
    m_pIntensityCalibrationDlg = nullptr;
    m_pDistanceCalibrationDlg = nullptr;
    m_pTrackingDlg = nullptr;
    SetNewImageSaveOptions();
    return 0;
}

void CImageDoc::SetNewImageSaveOptions()
{
    // An image that never came from a file saves as BMP at its own depth.
    m_saveOptions = KitSaveOptions();
    m_saveOptions.format = kit::FormatBmp;
    m_saveOptions.bitsPerPixel = GetBitsPerPixel();
}

// Null when there is no view or when the view does not implement the hooks; callers must test it.
CImageViewHooks* CImageDoc::ViewHooks() const { return dynamic_cast<CImageViewHooks*>(GetFirstView()); }

QWidget* CImageDoc::FirstViewFrame() const
{
    CView* v = GetFirstView();
    return v ? v->GetParentFrame() : nullptr;
}

// A document without a view frame counts as not hidden.
bool CImageDoc::IsHiddenFromUser() const
{
    QWidget* frame = FirstViewFrame();
    return frame && frame->isHidden();
}

void CImageDoc::EnableFrame(bool enable)
{
    if (QWidget* f = FirstViewFrame())
        f->setEnabled(enable);
}

// ---- New, open, names and titles ----

bool CImageDoc::OnNewDocument()
{
    if (!CTeskDocument::OnNewDocument())
        return false;
    if (!m_pBitmap)
        return false;
    // Keeps the title given before creation as the image's name, unless a name was set already. It
    // is the only name the image has until it gets a path.
    if (m_strBaseTitle.isEmpty() && !GetTitle().isEmpty())
        m_strBaseTitle = GetTitle();
    const int bg = int(KitRgb(Opt(IntOpt::BackgroundRed), Opt(IntOpt::BackgroundGreen), Opt(IntOpt::BackgroundBlue)));
    int rc = KitCreateBitmap(m_pBitmap->Record(), 1, Opt(IntOpt::DefaultWidth), Opt(IntOpt::DefaultHeight),
                             Opt(IntOpt::DefaultBPP), kit::OrderBgr, nullptr);
    if (rc == kit::Ok)
        rc = KitFillBitmap(m_pBitmap->Record(), KitColorRef(bg));
    if (rc != kit::Ok) {
        ReportKitError(rc);
        return false;
    }
    if (m_annotations)
        m_annotations->Create(QString());
    // Needed again after Init, because only now does the bitmap have its real depth.
    SetNewImageSaveOptions();
    SetZoom(imagedoc::ZoomUnit);
    if (CImageViewHooks* v = ViewHooks())
        v->FitFrameToImage();
    UpdateDocument(imagedoc::UpdatePalette | imagedoc::UpdatePixels);
    // The template's document name is the stem of the automation name, with "Image" when there is
    // none.
    const QString name = GetDocTemplate() ? GetDocTemplate()->GetDocString(CDocTemplate::docName) : QString();
    SetAutomationName(name.isEmpty() ? QStringLiteral("Image") : name);
    if (CImageViewHooks* v = ViewHooks())
        v->UpdateCursor();
    if (!s_bDuplicating)
        RetainCalibrationFromOtherImage(*this);
    return true;
}

bool CImageDoc::OnOpenDocument(const QString& path)
{
    // A file already open in another document is brought to the front instead of being loaded
    // twice. The false result tells the framework that this document was not opened.
    if (CDocTemplate* t = GetDocTemplate())
        if (CDocManager* mgr = t->Manager())
            if (CDocument* open = mgr->FindOpenDocument(path); open && open != this) {
                mgr->ActivateDocument(open);
                return false;
            }
    LoadImageFiles(path);
    // A side file that failed has been reported; the image itself is what the open needs.
    return m_bImageLoaded;
}

void CImageDoc::SetAutomationName(const QString& source)
{
    // Each call uses up a number, also when the same document is named again.
    m_strAutomationName = AutomationNameFor(source, g_automationCounter++);
}

QString CImageDoc::GetImageName() const
{
    return GetPathName().isEmpty() ? m_strBaseTitle : QFileInfo(GetPathName()).fileName();
}

// The argument is used only as the base name of an image that has neither path nor name. The shown
// text is rebuilt each time: a changed cells.bmp at twice the unit zoom reads "cells.bmp (2x) *".
void CImageDoc::SetTitle(const QString& title)
{
    if (GetPathName().isEmpty() && !title.isEmpty() && m_strBaseTitle.isEmpty())
        m_strBaseTitle = title;
    QString shown = FormatMessageText(QStringLiteral("%s (%gx)"), {GetImageName(), double(m_nZoom) / imagedoc::ZoomUnit});
    if (IsModified())
        shown += QStringLiteral(" *");
    CDocument::SetTitle(shown);
}

// Passing the shown title back does not pile up suffixes, because SetTitle builds its text from
// the image name.
void CImageDoc::RefreshTitle() { SetTitle(GetTitle()); }

void CImageDoc::SetPathName(const QString& path, bool addToRecentFiles)
{
    CTeskDocument::SetPathName(path, addToRecentFiles);
    RefreshTitle();
}

void CImageDoc::SetZoom(int zoom)
{
    // Limited before the comparison, so a request beyond the limit by an image already at the
    // limit changes nothing and emits no signal.
    zoom = std::clamp(zoom, imagedoc::ZoomMin, imagedoc::ZoomMax);
    if (zoom == m_nZoom)
        return;
    m_nZoom = zoom;
    RefreshTitle();
    emit zoomChanged(zoom);
}

// The parts stored in side files count as well, so a change to the calibration or one overlay
// alone marks the whole document as changed.
bool CImageDoc::IsModified() const
{
    if (CDocument::IsModified() || m_calibration.IsModified() || (m_annotations && m_annotations->IsModified()))
        return true;
    return std::any_of(m_pOverlays.begin(), m_pOverlays.end(), [](const auto& p) { return p && p->IsModified(); });
}

// ---- Pixels and planes ----

int CImageDoc::GetPixel(int x, int y, std::uint16_t* r, std::uint16_t* g, std::uint16_t* b) const
{
    return m_pBitmap ? m_pBitmap->GetPixel(x, y, r, g, b) : 0;
}

// The point must not be null.
int CImageDoc::GetPixelAt(const QPoint* p, std::uint16_t* r, std::uint16_t* g, std::uint16_t* b) const
{
    return GetPixel(p->x(), p->y(), r, g, b);
}

int CImageDoc::CountExistingPlanes() const
{
    return int(std::count_if(m_pOverlays.begin(), m_pOverlays.end(), [](const auto& p) { return p && p->Exists(); }));
}

// Gives null for an index out of range, so callers can pass a plane number from a macro or command
// unchecked and test the result.
CTeskOverlay* CImageDoc::PlaneAt(int plane) const
{
    return plane >= 0 && plane < kOverlayCount ? m_pOverlays[std::size_t(plane)].get() : nullptr;
}

const CTeskOverlay* CImageDoc::UndoPlaneAt(int plane) const
{
    return plane >= 0 && plane < kOverlayCount ? m_pUndoOverlays[std::size_t(plane)].get() : nullptr;
}

// Creates the plane on first use, at the image's size, in the default colour of its number and
// visible. An existing plane is returned as it stands, hidden or not. Null means a bad index or a
// failure that has been reported.
CTeskOverlay* CImageDoc::GetOverlay(int plane)
{
    CTeskOverlay* p = PlaneAt(plane);
    if (!p)
        return nullptr;
    if (p->Exists())
        return p;
    if (ReportKitError(p->Create(GetWidth(), GetHeight())) != 0)
        return nullptr;
    if (ReportKitError(p->SetDefaultColor(plane)) != 0)
        return nullptr;
    p->Show();
    return p;
}

// The right and bottom edges lie outside: in a 640 by 480 image the last point is 639, 479.
bool CImageDoc::IsPointInImage(int x, int y) const { return x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight(); }

bool CImageDoc::IsRectInImage(int x1, int y1, int x2, int y2) const
{
    // Two opposite corners are enough, since a rectangle between two inside points stays inside;
    // they may come in either order.
    return IsPointInImage(x1, y1) && IsPointInImage(x2, y2);
}

// ---- Loading ----

int CImageDoc::LoadImageFiles(const QString& path)
{
    // Cleared before anything can fail, because OnOpenDocument judges the load by this flag and
    // not by the returned code.
    m_bImageLoaded = false;
    if (!m_pBitmap)
        return kMsgNoMemory;
    CTeskBitmap loaded;
    KitFileInfo info;
    if (const int r = LoadImageBitmap(path, loaded, &info))
        return r;
    return InstallLoadedImage(path, loaded, info);
}

// The image alone, into a bitmap of its own, so that a failed or cancelled load leaves
// the document as it was.
int CImageDoc::LoadImageBitmap(const QString& path, CTeskBitmap& into, KitFileInfo* info)
{
    CFrameworkHost* app = FrameworkHost();
    const int loadOption = app ? app->NextImageLoadOption() : 4;
    // A page beyond the file's last one reads its last page rather than failing.
    const int page = std::max(1, std::min(app ? app->NextImagePage() : 1, GetFilePageCount(path)));
    // The page counts from one and is at least 1, even if the page count came back as 0. Asking
    // for page 9 of a 5-page file gives 5, which is passed as 4 here and as 5 in the options
    // below.
    KitSetLoadSetting(page - 1);

    KitFileOptions options;
    KitGetFileOptions(options);
    // The file options belong to the kit and outlive this load, so the old page is kept to be put
    // back afterwards.
    const int oldPage = options.page;
    options.page = page;
    KitSetFileOptions(options);
    // The information describes the page that is loaded.
    int rc = KitGetFileInfo(path, *info);
    const QString text = StringTable::Get(kTextLoading) + ' ' + QFileInfo(path).fileName() + QStringLiteral("...");
    // Only colour files are brought to 24 bits, and only when the option is set; gray files keep
    // their depth. If the information could not be read, this value goes unused because the load
    // is skipped.
    const int bpp = Opt(IntOpt::ConvertOnLoad) && info->colorOrder != kit::ColorOrderGray ? 24 : 0;
    if (rc == kit::Ok) {
        // Multiplied in 64 bits, since 50000 by 50000 would overflow an int. An image of 1000 by
        // 1000 loads without a progress window, one of 1001 by 1000 with it.
        if (std::int64_t(info->width) * info->height > kProgressPixels) {
            CFileProgressWindow progress(true, text);
            rc = KitLoadFile(path, *into.Record(), bpp, loadOption, 3, &CFileProgressWindow::FileCallback);
        } else {
            rc = KitLoadFile(path, *into.Record(), bpp, loadOption, 3);
        }
    }
    if (rc == kit::Ok)
        KitAdjustLoadedBitmap(nullptr, *into.Record(), 0);
    // Reached after a failed load too, so the page chosen for this file does not carry over to the
    // next.
    options.page = oldPage;
    KitSetFileOptions(options);
    return ReportKitError(rc, path);
}

int CImageDoc::InstallLoadedImage(const QString& path, CTeskBitmap& loaded, const KitFileInfo& info)
{
    // A swap instead of a copy: the old pixels move into the caller's temporary bitmap and leave
    // with it.
    std::swap(*m_pBitmap->Record(), *loaded.Record());
    m_bImageLoaded = true;
    // This flag alone survives from the earlier save options; the others start again from the file
    // just read.
    const int formatFlag = m_saveOptions.formatFlag;
    m_saveOptions = KitSaveOptions();
    m_saveOptions.formatFlag = formatFlag;
    m_saveOptions.bitsPerPixel = GetBitsPerPixel();
    m_saveOptions.format = info.format;
    m_saveOptions.quality = 2;
    SetZoom(imagedoc::ZoomUnit);
    if (CImageViewHooks* v = ViewHooks())
        v->FitFrameToImage();
    // Must follow the swap, because the overlays and the calibration are loaded against the new
    // image's size.
    const int result = LoadSideFiles(path);
    UpdateDocument(imagedoc::UpdatePalette | imagedoc::UpdatePixels);
    // Cleared after the side files and the refresh, so that nothing set on the way leaves a
    // freshly opened image marked as changed.
    SetModifiedFlag(false);
    m_pBitmap->SetModified(false);
    RetainCalibrationFromOtherImage(*this);
    RefreshTitle();
    if (CImageViewHooks* v = ViewHooks())
        v->UpdateCursor();
    // Comes after the calibration has been loaded and carried over, because it writes the top
    // intensity into that calibration.
    RefreshDeepGrayLevels();
    return result;
}

// Every side file loads on its own: one bad file must not keep the others away, or the
// next save would delete what never got read.
int CImageDoc::LoadSideFiles(const QString& path)
{
    // Failures noted for an earlier file must not raise questions about this one.
    m_failedSideFiles.clear();
    int first = 0;
    bool reported = false;
    // Keeps the first failure and lets later results pass: 0, 5, 0, 7 returns 5.
    auto keep = [&first](int r) {
        if (first == 0)
            first = r;
    };
    for (int i = 0; i < kOverlayCount; ++i) {
        const QString name = CTeskOverlay::GetFileName(path, i);
        if (!MaySideFile(name, path, &reported))
            continue;
        const int r = m_pOverlays[std::size_t(i)]->Load(path, i, GetWidth(), GetHeight());
        NoteSideFile(name, r);
        keep(r);
    }
    if (m_annotations) {
        const QString name = annotationFileName(path);
        if (MaySideFile(name, path, &reported)) {
            const int r = m_annotations->Create(path);
            NoteSideFile(name, r);
            keep(r);
        } else {
            // The annotations are set up even when their file is skipped, with an empty path so
            // that nothing is read.
            m_annotations->Create(QString());
        }
    }
    const QString calName = CCalibration::GetFileName(path);
    if (MaySideFile(calName, path, &reported)) {
        const int r = m_calibration.Load(path, GetHeight());
        NoteSideFile(calName, r);
        keep(r);
    }
    return first;
}

void CImageDoc::NoteSideFile(const QString& sideFile, int result)
{
    // Stored as an absolute path, the same form MaySideFile looks up, so a relative path to the
    // same file still matches.
    if (result != 0)
        m_failedSideFiles.insert(QFileInfo(sideFile).absoluteFilePath());
}

// Decides whether a side file may be read or written. It refuses when the name is that of the
// image itself, which a save would otherwise overwrite, and when an earlier read failed and the
// user does not agree to replace the file. The reported flag is shared by one load or save, so the
// first problem is told once and not for each plane.
bool CImageDoc::MaySideFile(const QString& sideFile, const QString& imagePath, bool* reported)
{
    if (CDocManager::SamePath(sideFile, imagePath)
        || QFileInfo(sideFile).absoluteFilePath() == QFileInfo(imagePath).absoluteFilePath()) {
        if (!*reported)
            ReportErrorWithText(kMsgSideFileIsImage, imagePath);
        *reported = true;
        return false;
    }
    const QString key = QFileInfo(sideFile).absoluteFilePath();
    if (!m_failedSideFiles.contains(key))
        return true;
    // A no leaves the entry in place, so the file stays untouched and the next save asks again. A
    // yes removes it, and later saves ask no more.
    if (!AskYesNo(FormatMessageText(StringTable::Get(kMsgSideFileUnreadable), {sideFile})))
        return false;
    m_failedSideFiles.remove(key);
    return true;
}

// ---- Saving ----

int CImageDoc::WriteImageFiles(const QString& path, int format, int bitsPerPixel, int quality)
{
    if (!m_pBitmap)
        return kMsgNoMemory;
    // Recorded ahead of the save call, which the callers record after writing, so a played macro
    // has the annotations in place when it saves.
    if (m_annotations && IsRecording())
        m_annotations->RecordInto(m_strAutomationName);
    // The image goes first: when it cannot be written, the side files are not touched.
    const int rc = KitSaveFile(path, *m_pBitmap->Record(), format, bitsPerPixel, quality);
    if (rc != kit::Ok)
        return ReportKitError(rc, path);
    // Every side file is written even after one failed; the first failure is returned.
    int first = 0;
    bool reported = false;
    auto keep = [&first](int r) {
        if (first == 0)
            first = r;
    };
    for (int i = 0; i < kOverlayCount; ++i)
        if (MaySideFile(CTeskOverlay::GetFileName(path, i), path, &reported))
            keep(m_pOverlays[std::size_t(i)]->Save(path, i));
    if (m_annotations && MaySideFile(annotationFileName(path), path, &reported))
        keep(m_annotations->Save(path));
    if (MaySideFile(CCalibration::GetFileName(path), path, &reported))
        keep(m_calibration.Save(path));
    return first;
}

// Writes to the document's own path, so it needs one; DoSave sends an image without a path to
// SaveAsCommand.
int CImageDoc::Save()
{
    // Takes the current depth, not the one in the save options, because the image may have been
    // converted since it was loaded.
    if (const int r = WriteImageFiles(GetPathName(), m_saveOptions.format, GetBitsPerPixel(), m_saveOptions.quality))
        return r;
    // Cleared before recording: the files are written by now, and a recording failure must not
    // make the image look unsaved.
    m_pBitmap->SetModified(false);
    SetModifiedFlag(false);
    const int r = RecordCall(m_strAutomationName, QStringLiteral("Save"));
    RefreshTitle();
    return r;
}

int CImageDoc::SaveAs(const QString& path, int format, int bitsPerPixel, int quality, int overwrite)
{
    // Reporting an error and then replacing the file anyway would be the worst of both.
    if (overwrite < 0 || overwrite > 2)
        return ReportError(kMsgInternal);
    if (SafeFile::IsTooLong(path))
        return ReportKitError(kit::ErrFileName, path);
    // Refuses a file that another document has open, since that document would go on showing an
    // image its file no longer holds. The image's own path passes.
    if (!CDocManager::SamePath(path, GetPathName()) && path != GetPathName())
        if (CDocTemplate* t = GetDocTemplate())
            if (CDocManager* mgr = t->Manager())
                if (CDocument* other = mgr->FindOpenDocument(path); other && other != this)
                    return ReportErrorWithText(kMsgImageInUse, path);
    if (FileExists(path)) {
        // For an existing file 0 asks, 1 replaces it and 2 gives up without a message; other
        // values were turned away at the top.
        switch (overwrite) {
        case 0:
            if (!AskYesNo(FormatMessageText(StringTable::Get(kMsgOverwrite), {path})))
                return kMsgCancelled;
            break;
        case 1:
            break;
        default:
            return kMsgCancelled;
        }
    }
    if (const int r = WriteImageFiles(path, format, bitsPerPixel, quality))
        return r;
    // The macro gets 0 for overwrite whatever was passed here, so playing it back asks before a
    // file is replaced.
    if (const int r = RecordCallStr4Int(m_strAutomationName, QStringLiteral("SaveAs"), path, format, bitsPerPixel,
                                        quality, 0))
        return r;
    m_pBitmap->SetModified(false);
    SetModifiedFlag(false);
    // Calls the base class directly to leave out the title refresh of this class's SetPathName;
    // the title is rebuilt below, once the changed mark is gone.
    CTeskDocument::SetPathName(path, false);
    if (CFrameworkHost* app = FrameworkHost())
        app->AddRecentFile(GetPathName());
    RefreshTitle();
    return 0;
}

int CImageDoc::SaveAsCommand()
{
    // The dialog works on a copy, so a cancel leaves the document's save options as they were.
    KitSaveOptions copy = m_saveOptions;
    copy.quality = 2;
    KitSaveFileRecord record;
    record.title = StringTable::Get(kTextSaveAsTitle);
    record.initialDirectory = Opt(StrOpt::ImageDirectory);
    record.fileName = GetPathName().left(kPathMax);
    record.defaultExtension = QStringLiteral("bmp");
    record.fileTypeEntry = GetProposedSaveEntry(copy.format, copy.bitsPerPixel);
    record.options = copy;
    // Without a save hook the command behaves as if the user had cancelled.
    const int rc = Dialogs().save ? Dialogs().save(record) : kit::ErrDialogCancelled;
    if (rc == kit::ErrDialogCancelled)
        return kMsgCancelled;
    if (rc != kit::Ok)
        return ReportKitError(rc, record.fileName);

    CWaitCursor wait;
    // Remembered as soon as the dialog is accepted, so the next one starts in this folder even if
    // the save fails.
    Opt(StrOpt::ImageDirectory) = GetPathDirectory(record.fileName);
    m_saveOptions = record.options;
    KitFileOptions kept;
    // The options set below are meant for this save only. The kit keeps them globally, so they are
    // put back after SaveAs whether or not it succeeded.
    KitGetFileOptions(kept);
    KitFileOptions options = kept;
    options.page = m_saveOptions.pageChoice ? 2 : 1;
    options.word = m_saveOptions.fileOptionWord;
    options.flags = m_saveOptions.format == kit::FormatGif && m_saveOptions.formatFlag ? 0x10 : 0;
    KitSetFileOptions(options);
    // Passes 1, so SaveAs asks no question of its own about an existing file.
    const int r = SaveAs(record.fileName, m_saveOptions.format, m_saveOptions.bitsPerPixel, m_saveOptions.quality, 1);
    KitSetFileOptions(kept);
    return r;
}

// The path is ignored: Save uses the document's own.
bool CImageDoc::OnSaveDocument(const QString&) { return Save() == 0; }

// No path leads to the dialog, another path to SaveAs with silent replacement, and the document's
// own path to Save. A cancelled dialog returns false like a failure.
bool CImageDoc::DoSave(const QString& path)
{
    if (path.isEmpty())
        return SaveAsCommand() == 0;
    if (!CDocManager::SamePath(path, GetPathName()))
        return SaveAs(path, m_saveOptions.format, GetBitsPerPixel(), m_saveOptions.quality, 1) == 0;
    return Save() == 0;
}

bool CImageDoc::SaveBeforeClose() { return DoSave(GetPathName()); }

// ---- Closing ----

// True when the document may not close now; `react` tells the user why.
bool CImageDoc::CloseRefused(bool react)
{
    // Tested first because it has a message to show; the other reasons only beep.
    if (MacroState::IsMacroPaused()) {
        if (react)
            Prompter().MessageBox(StringTable::Get(kMsgMacroPaused), QString(), CPrompter::Buttons::Ok,
                                  CPrompter::Icon::Warning, false);
        return true;
    }
    CMainFrame* frame = mainFrame();
    // A missing main frame does not stand in the way of closing.
    const bool frameAllows = !frame || frame->IsCloseAllowed();
    if (m_bCloseAllowed && frameAllows && !m_bBusy && !CCloseLockGuard::IsLocked())
        return false;
    if (react)
        Prompter().Beep();
    return true;
}

bool CImageDoc::CanCloseFrame(CChildFrame* frame)
{
    // The document is already going, so its frames follow without another question.
    if (IsClosing())
        return true;
    // While another frame still shows the document, closing this one loses nothing, so neither the
    // gate nor the save question applies.
    for (CView* v : Views())
        if (v->GetParentFrame() != frame)
            return true;
    if (CloseRefused(true))
        return false;
    return SaveModified();
}

// Does not ask about unsaved changes; callers such as the close command do that first. The
// IsClosing test ends a second call that arrives during the close.
void CImageDoc::OnCloseDocument()
{
    if (IsClosing())
        return;
    if (CloseRefused(true))
        return;
    // Recorded while the document still exists, because ForceClose frees its contents. A document
    // without an automation name is not recorded.
    if (!m_strAutomationName.isEmpty())
        RecordCloseImage(m_strAutomationName);
    ForceClose();
}

// Closes without asking, recording or testing for locks, also for new images that could not be
// completed. The click handler is told first, while the document is still whole, and the base
// class closes last; nothing of this object is used after that call.
void CImageDoc::ForceClose()
{
    ManualClickHandler::Instance().DocumentClosing(*this);
    FreeContents();
    m_pPrintBitmap.reset();
    CTeskDocument::OnCloseDocument();
}

// ---- Show, Activate, MakePermanent ----

int CImageDoc::Show()
{
    if (const int r = RecordCall(m_strAutomationName, QStringLiteral("Show")))
        return r;
    // A minimised frame is restored, because show alone would leave it minimised. Without a frame
    // the call still succeeds.
    if (QWidget* f = FirstViewFrame()) {
        if (f->isMinimized())
            f->showNormal();
        else
            f->show();
    }
    return 0;
}

int CImageDoc::Activate()
{
    // Works only for a frame that is an MDI subwindow; otherwise nothing happens and the result is
    // still 0.
    if (auto* f = qobject_cast<QMdiSubWindow*>(FirstViewFrame()))
        if (QMdiArea* mdi = f->mdiArea())
            mdi->setActiveSubWindow(f);
    return 0;
}

int CImageDoc::Print()
{
    if (CImageViewHooks* v = ViewHooks())
        v->PrintFromAutomation();
    return 0;
}

int CImageDoc::MakePermanent()
{
    // If recording fails the flag stays unset, so the image and the macro agree.
    if (const int r = RecordCall(m_strAutomationName, QStringLiteral("MakePermanent")))
        return r;
    m_bPermanent = true;
    return 0;
}

// ---- Commands ----

void CImageDoc::RegisterCommands()
{
    RegisterMeasureCommands();
    RegisterCalibrationCommands();
    RegisterFilterCommands();
    RegisterColorCommands();
    RegisterOverlayCommands();
    RegisterAnnotationCommands();
    RegisterClearFieldCommands();
    RegisterIntensityCommands();
    RegisterLookupTableCommands();
    RegisterSelectionCommands();
    // The gate comes before the save question, so the user is not asked to save a document that
    // cannot close. OnCloseDocument tests the gate again, as the question may have taken a while.
    OnCommand(kCmdFileClose, [this] {
        if (!CloseRefused(true) && SaveModified())
            OnCloseDocument();
    });
    // A new image has an empty path here, which makes this command act as Save As.
    OnCommand(kCmdFileSave, [this] { DoSave(GetPathName()); });
    OnCommand(kCmdFileSaveAs, [this] { SaveAsCommand(); });
    // The second function sets the state of the menu item, which is enabled only while CanUndo
    // says so.
    OnCommand(kCmdEditUndo, [this] { Undo(); }, [this](CCmdUI& ui) { ui.Enable(CanUndo()); });
    OnCommand(kCmdImageRestore, [this] { OnRestore(); });
    OnCommand(kCmdImageProperties, [this] { CImagePropertiesDialog(*this, mainFrame()).exec(); });
    OnCommand(kCmdImageRotateAnyAngle, [this] { OnRotateAnyAngle(); });
    OnCommand(kCmdImageRotate90, [this] { Rotate(90, true, 0, 0, 0); });
    OnCommand(kCmdImageRotate180, [this] { Rotate(180, true, 0, 0, 0); });
    OnCommand(kCmdImageRotate270, [this] { Rotate(270, true, 0, 0, 0); });
    OnCommand(kCmdImageResize, [this] { OnResizeCommand(false); });
    OnCommand(kCmdImageResample, [this] { OnResizeCommand(true); });
    OnCommand(kCmdImageFlipHorizontal, [this] { FlipHorizontal(); });
    OnCommand(kCmdImageFlipVertical, [this] { FlipVertical(); });
    OnCommand(kCmdImageDuplicate, [this] { Duplicate(); });
    OnCommand(kCmdViewNormalView, [this] { SetZoomLevel(1.0); });
}
