/*
 * Turns command ids into icons through one table that is built on first use and not changed
 * afterwards. A table entry gives a file name and says whether the desktop theme may supply the
 * picture. OwnIconPath and ThemeName read the table, OwnIcon loads what the first gives, and
 * IconFor joins both, with the program's own picture as the fallback. An id that is not in the
 * table ends as an empty string or a null icon, not as an error. InstallFallbackTheme stands
 * apart: it sets the theme that Qt's lookups turn to when the current one has no match.
 */
#include "ToolbarIcons.h"

#include "CommandIds.h"

#include <QFile>
#include <QHash>

namespace ToolbarIcons {

namespace {

// One name serves two lookups: it is the base of the resource path and, for a themed entry, of the
// theme name as well. A themed file must therefore be named exactly as the desktop names the icon,
// or the theme lookup finds nothing and the own picture is shown.
struct Icon {
    QString file; // res/icons/<file>.svg
    bool themed;  // the desktop theme names the same action by the file's name
};

const QHash<int, Icon>& icons()
{
    // A function-local static, so the table is filled by the first lookup, and by one thread alone
    // if several ask at once. The iterators that a lookup compares must come from this one object,
    // which is why the function returns a reference and not a copy.
    static const QHash<int, Icon> table = [] {
        // A command left out of this list simply has no icon. The loop after the list adds the
        // library macros by formula: kCmdFirstLibraryMacro gets macro-1, the next id macro-2, and
        // so on up to and including kCmdLastLibraryMacro. Since insert replaces, an id of that
        // range listed here would lose its entry.
        QHash<int, Icon> t = {
            // Where the desktop names the action, its icon; ours is the fallback.
            {kCmdFileNewImage, {"document-new", true}},
            {kCmdFileOpenImage, {"document-open", true}},
            {kCmdFileSave, {"document-save", true}},
            {kCmdEditCutSelection, {"edit-cut", true}},
            {kCmdEditCopySelection, {"edit-copy", true}},
            {kCmdEditPasteToActiveWindow, {"edit-paste", true}},
            {kCmdEditUndo, {"edit-undo", true}},
            {kCmdEditClearSelection, {"edit-clear", true}},
            {kCmdFilePrint, {"document-print", true}},
            {kCmdFileAcquire, {"scanner", true}},
            {kCmdHelpAbout, {"help-about", true}},
            {kCmdWindowCloseAll, {"window-close", true}},
            {kCmdToolsOptions, {"preferences-system", true}},
            {kCmdImageRotate90, {"object-rotate-right", true}},
            {kCmdImageRotate270, {"object-rotate-left", true}},
            // Along the horizontal axis turns the image upside down: a vertical flip.
            {kCmdImageFlipHorizontal, {"object-flip-vertical", true}},
            {kCmdImageFlipVertical, {"object-flip-horizontal", true}},
            {kCmdViewZoomIn, {"zoom-in", true}},
            {kCmdViewZoomOut, {"zoom-out", true}},
            {kCmdViewNormalView, {"zoom-original", true}},
            {kCmdImageProperties, {"document-properties", true}},
            {kCmdMacroStartRecording, {"media-record", true}},
            {kCmdMacroStartResume, {"media-playback-start", true}},
            {kCmdMacroPause, {"media-playback-pause", true}},
            {kCmdMacroEnd, {"media-playback-stop", true}},
            // The program's own.
            {kCmdMacroStopRecording, {"macro-stop-recording", false}},
            {kCmdMacroPauseRecording, {"macro-pause-recording", false}},
            {kCmdModeSelection, {"mode-selection", false}},
            {kCmdModeFill, {"mode-fill", false}},
            {kCmdModeTrace, {"mode-trace", false}},
            {kCmdModeAnnotation, {"mode-annotation", false}},
            {kCmdModeOverlayDraw, {"mode-overlay-draw", false}},
            {kCmdModeOverlayGrid, {"mode-overlay-grid", false}},
            {kCmdHelpContext, {"help-context", false}},
            {kCmdWindowCascade, {"window-cascade", false}},
            {kCmdWindowTile, {"window-tile", false}},
            {kCmdFileSaveAll, {"file-save-all", false}},
            {kCmdViewGraph, {"view-graph", false}},
            {kCmdFileNewWorksheet, {"file-new-worksheet", false}},
            {kCmdViewOverlay1, {"view-overlay-1", false}},
            {kCmdViewOverlay2, {"view-overlay-2", false}},
            {kCmdViewOverlay3, {"view-overlay-3", false}},
            {kCmdViewOverlay4, {"view-overlay-4", false}},
            {kCmdViewOverlay5, {"view-overlay-5", false}},
            {kCmdViewAnnotations, {"view-annotations", false}},
            {kCmdFileNewMacro, {"file-new-macro", false}},
            {kCmdToolsKeyboardPointer, {"tools-keyboard-pointer", false}},
            {kCmdToolsMagnifyingGlass, {"tools-magnifying-glass", false}},
            {kCmdToolsRunCorvane, {"tools-run-corvane", false}},
            {kCmdToolsRunDravix, {"tools-run-dravix", false}},
            {kCmdToolsCursorSquare, {"tools-cursor-square", false}},
            {kCmdToolsCursorRound, {"tools-cursor-round", false}},
            {kCmdImageColorToGrayScale, {"image-to-gray", false}},
            {kCmdImageRotate180, {"image-rotate-180", false}},
            {kCmdImageRotateAnyAngle, {"image-rotate-any-angle", false}},
            {kCmdImageFilterStandard, {"image-filter-standard", false}},
            {kCmdImageFilterCustom, {"image-filter-custom", false}},
            {kCmdImageResample, {"image-resample", false}},
            {kCmdImageDuplicate, {"image-duplicate", false}},
            {kCmdImageSplice, {"image-splice", false}},
            {kCmdImageCrop, {"image-crop", false}},
            {kCmdImageRestore, {"image-restore", false}},
            {kCmdImageColorLookupTables, {"image-lookup-tables", false}},
            {kCmdImageCalibrateDistance, {"image-calibrate-distance", false}},
            {kCmdImageCalibrateIntensity, {"image-calibrate-intensity", false}},
            {kCmdImageThresholdIntensity, {"image-threshold-intensity", false}},
            {kCmdImageThresholdColor, {"image-threshold-color", false}},
            {kCmdImageMath, {"image-math", false}},
            {kCmdImageCompare, {"image-compare", false}},
            {kCmdImageOverlayMath, {"image-overlay-math", false}},
            {kCmdImageOverlayFilters, {"image-overlay-filters", false}},
            {kCmdImageSnapWindow, {"image-snap-window", false}},
            {kCmdNotAvailable, {"not-available", false}},
            {kCmdToolsAnnotationSelect, {"annotation-select", false}},
            {kCmdToolsAnnotationFreehand, {"annotation-freehand", false}},
            {kCmdToolsAnnotationHighlight, {"annotation-highlight", false}},
            {kCmdToolsAnnotationLine, {"annotation-line", false}},
            {kCmdToolsAnnotationArrow, {"annotation-arrow", false}},
            {kCmdToolsAnnotationEllipse, {"annotation-ellipse", false}},
            {kCmdToolsAnnotationRectangle, {"annotation-rectangle", false}},
            {kCmdToolsAnnotationPolygon, {"annotation-polygon", false}},
            {kCmdToolsAnnotationPolylines, {"annotation-polylines", false}},
            {kCmdToolsAnnotationNote, {"annotation-note", false}},
            {kCmdToolsAnnotationText, {"annotation-text", false}},
            {kCmdMeasurementsTrackEdges, {"measure-track-edges", false}},
            {kCmdMeasurementsTrackLines, {"measure-track-lines", false}},
            {kCmdMeasurementsCountObjects, {"measure-count-objects", false}},
            {kCmdMeasurementsMeasureObjects, {"measure-measure-objects", false}},
            {kCmdMeasurementsShiftColumnsLeft, {"measure-shift-columns-left", false}},
            {kCmdMeasurementsShiftColumnsRight, {"measure-shift-columns-right", false}},
            {kCmdMeasurementsSettings, {"measure-settings", false}},
        };
        // The library macros by their number.
        for (int id = kCmdFirstLibraryMacro; id <= kCmdLastLibraryMacro; ++id)
            t.insert(id, {QStringLiteral("macro-%1").arg(id - kCmdFirstLibraryMacro + 1), false});
        return t;
    }();
    return table;
}

QString resourcePath(const QString& file) { return QStringLiteral(":/icons/%1.svg").arg(file); }

} // namespace

// An empty string tells that a command has no icon, and OwnIcon relies on this. For kCmdFileSave
// the result is :/icons/document-save.svg.
QString OwnIconPath(int id)
{
    const auto it = icons().constFind(id);
    return it == icons().constEnd() ? QString() : resourcePath(it->file);
}

QString ThemeName(int id)
{
    // Empty in two cases: the id is unknown, or its picture is the program's own. The unknown id
    // must be tested first, since the end iterator may not be read. The suffix is added only here,
    // so kCmdEditCutSelection gives edit-cut-symbolic while its resource file stays edit-cut.svg.
    const auto it = icons().constFind(id);
    // The symbolic variant is drawn in the same line style as ours.
    return it == icons().constEnd() || !it->themed ? QString() : it->file + QStringLiteral("-symbolic");
}

QIcon OwnIcon(int id)
{
    // The path is tested first so that a command without an entry gives a null icon instead of one
    // made from an empty file name.
    const QString path = OwnIconPath(id);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QIcon IconFor(int id)
{
    // Made before the theme lookup because it is handed to it as the fallback: a theme without the
    // name gives back this icon.
    const QIcon own = OwnIcon(id);
    const QString theme = ThemeName(id);
    return theme.isEmpty() ? own : QIcon::fromTheme(theme, own);
}

// Bypasses the table, as this icon belongs to no command id.
QIcon ProgramIcon() { return QIcon(resourcePath(QStringLiteral("program"))); }

void InstallFallbackTheme()
{
    // A fallback theme that is already set stays; hicolor, the bare base theme of the desktop
    // standard, counts as none.
    if (!QIcon::fallbackThemeName().isEmpty() && QIcon::fallbackThemeName() != QLatin1String("hicolor"))
        return;
    // The theme is named only if its index file is found in a search path, and the first hit ends
    // the search. Without a hit the setting stays as it was, and IconFor still has the program's
    // own pictures.
    for (const QString& dir : QIcon::themeSearchPaths())
        if (QFile::exists(dir + "/Adwaita/index.theme")) {
            QIcon::setFallbackThemeName("Adwaita");
            return;
        }
}

} // namespace ToolbarIcons
