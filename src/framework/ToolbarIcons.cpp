#include "ToolbarIcons.h"

#include "CommandIds.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ToolbarIcons {

namespace {

const QHash<int, const char*>& themeNames()
{
    static const QHash<int, const char*> names = {
        {kCmdFileNewImage, "document-new"}, {kCmdFileOpenImage, "document-open"}, {kCmdFileSave, "document-save"},
        {kCmdEditCutSelection, "edit-cut"}, {kCmdEditCopySelection, "edit-copy"},
        {kCmdEditPasteToActiveWindow, "edit-paste"}, {kCmdEditUndo, "edit-undo"}, {kCmdFilePrint, "document-print"},
        {kCmdHelpAbout, "help-about"}, {kCmdHelpContext, "help-browser"}, {kCmdWindowCloseAll, "window-close"},
        {kCmdFileAcquire, "scanner"}, {kCmdFileNewWorksheet, "x-office-spreadsheet"},
        {kCmdToolsOptions, "preferences-system"}, {kCmdEditClearSelection, "edit-clear"},
        {kCmdImageRotate90, "object-rotate-right"}, {kCmdImageRotate270, "object-rotate-left"},
        {kCmdImageFlipHorizontal, "object-flip-vertical"}, {kCmdImageFlipVertical, "object-flip-horizontal"},
        {kCmdViewZoomIn, "zoom-in"}, {kCmdViewZoomOut, "zoom-out"}, {kCmdViewNormalView, "zoom-original"},
        {kCmdImageProperties, "document-properties"}, {kCmdMacroStartRecording, "media-record"},
        {kCmdMacroStopRecording, "media-playback-stop"}, {kCmdMacroPauseRecording, "media-playback-pause"},
        {kCmdMacroStartResume, "media-playback-start"}, {kCmdMacroPause, "media-playback-pause"},
        {kCmdMacroEnd, "media-playback-stop"}, {kCmdToolsMagnifyingGlass, "edit-find"},
        {kCmdImageDuplicate, "edit-copy"},
    };
    return names;
}

struct Glyph {
    const char* text;
    QRgb colour;
};

// Short marks for the commands that no theme names.
const QHash<int, Glyph>& glyphs()
{
    static const QHash<int, Glyph> g = {
        {kCmdModeSelection, {"S", 0x305080}}, {kCmdModeFill, {"F", 0x306030}}, {kCmdModeTrace, {"T", 0x603060}},
        {kCmdModeAnnotation, {"A", 0x806020}}, {kCmdModeOverlayDraw, {"D", 0xA03030}},
        {kCmdModeOverlayGrid, {"#", 0xA03030}}, {kCmdWindowCascade, {"C", 0x505050}},
        {kCmdWindowTile, {"T", 0x505050}}, {kCmdFileSaveAll, {"SA", 0x305080}}, {kCmdViewGraph, {"G", 0x207070}},
        {kCmdViewAnnotations, {"An", 0x806020}}, {kCmdFileNewMacro, {"M", 0x503080}},
        {kCmdToolsKeyboardPointer, {"K", 0x505050}}, {kCmdToolsRunCorvane, {"Co", 0x207070}},
        {kCmdToolsRunDravix, {"Dx", 0x207070}}, {kCmdImageColorToGrayScale, {"Gy", 0x606060}},
        {kCmdImageRotate180, {"18", 0x305080}}, {kCmdImageRotateAnyAngle, {"R", 0x305080}},
        {kCmdImageFilterStandard, {"Fl", 0x306030}}, {kCmdImageFilterCustom, {"Cu", 0x306030}},
        {kCmdImageResample, {"Rs", 0x305080}}, {kCmdImageSplice, {"Sp", 0x305080}},
        {kCmdImageCrop, {"Cr", 0x305080}}, {kCmdImageRestore, {"Re", 0x606060}},
        {kCmdImageColorLookupTables, {"LU", 0x806020}}, {kCmdImageCalibrateDistance, {"CD", 0x603060}},
        {kCmdImageCalibrateIntensity, {"CI", 0x603060}}, {kCmdImageThresholdIntensity, {"IT", 0xA03030}},
        {kCmdImageThresholdColor, {"CT", 0xA03030}}, {kCmdImageMath, {"+", 0x305080}},
        {kCmdImageCompare, {"=", 0x305080}}, {kCmdImageOverlayMath, {"OM", 0xA03030}},
        {kCmdImageOverlayFilters, {"OF", 0xA03030}}, {kCmdImageSnapWindow, {"Sn", 0x505050}},
        {kCmdNotAvailable, {"?", 0x808080}}, {kCmdMeasurementsTrackEdges, {"TE", 0x603060}},
        {kCmdMeasurementsTrackLines, {"TL", 0x603060}}, {kCmdMeasurementsCountObjects, {"N", 0x306030}},
        {kCmdMeasurementsMeasureObjects, {"Me", 0x306030}}, {kCmdMeasurementsShiftColumnsLeft, {"<", 0x207070}},
        {kCmdMeasurementsShiftColumnsRight, {">", 0x207070}}, {kCmdMeasurementsSettings, {"MS", 0x207070}},
        {kCmdToolsAnnotationSelect, {"Se", 0x806020}},
        // Drawn where the desktop has no theme.
        {kCmdFileNewImage, {"N", 0x305080}}, {kCmdFileOpenImage, {"O", 0x305080}}, {kCmdFileSave, {"Sv", 0x305080}},
        {kCmdEditCutSelection, {"X", 0x606060}}, {kCmdEditCopySelection, {"Cp", 0x606060}},
        {kCmdEditPasteToActiveWindow, {"P", 0x606060}}, {kCmdEditUndo, {"U", 0x606060}},
        {kCmdFilePrint, {"Pr", 0x505050}}, {kCmdHelpAbout, {"i", 0x305080}}, {kCmdHelpContext, {"?", 0x305080}},
        {kCmdWindowCloseAll, {"CA", 0x505050}}, {kCmdFileAcquire, {"Aq", 0x207070}},
        {kCmdFileNewWorksheet, {"W", 0x306030}}, {kCmdToolsOptions, {"Op", 0x505050}},
        {kCmdEditClearSelection, {"Cl", 0x606060}}, {kCmdImageRotate90, {"90", 0x305080}},
        {kCmdImageRotate270, {"27", 0x305080}}, {kCmdImageFlipHorizontal, {"FV", 0x305080}},
        {kCmdImageFlipVertical, {"FH", 0x305080}}, {kCmdViewZoomIn, {"+", 0x505050}},
        {kCmdViewZoomOut, {"-", 0x505050}}, {kCmdViewNormalView, {"1:1", 0x505050}},
        {kCmdImageProperties, {"Pp", 0x505050}}, {kCmdMacroStartRecording, {"R", 0xC02020}},
        {kCmdMacroStopRecording, {"St", 0xC02020}}, {kCmdMacroPauseRecording, {"||", 0xC02020}},
        {kCmdMacroStartResume, {">", 0x306030}}, {kCmdMacroPause, {"||", 0x306030}},
        {kCmdMacroEnd, {"E", 0x306030}}, {kCmdToolsMagnifyingGlass, {"Mg", 0x505050}},
        {kCmdImageDuplicate, {"Du", 0x305080}},
    };
    return g;
}

QRgb overlayColour(int plane)
{
    static const QRgb c[] = {0xFF0000, 0x00C000, 0x0000FF, 0xE0E000, 0x00E0E0};
    return c[plane];
}

void drawText(QPainter& p, const QRect& r, const QString& text, const QColor& fg)
{
    QFont f = p.font();
    f.setPixelSize(text.size() > 1 ? 8 : 10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(fg);
    p.drawText(r, Qt::AlignCenter, text);
}

} // namespace

QIcon DrawnIcon(int id)
{
    QPixmap pm(16, 15);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box(1, 1, 14, 13);
    const QPen ink(QColor(0x20, 0x20, 0x20), 1.2);

    auto tile = [&](QRgb c) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(c));
        p.drawRoundedRect(box, 2, 2);
    };
    if (id >= kCmdViewOverlay1 && id <= kCmdViewOverlay5) {
        tile(overlayColour(id - kCmdViewOverlay1));
        drawText(p, box, QString::number(id - kCmdViewOverlay1 + 1), Qt::black);
    } else if (id >= kCmdFirstLibraryMacro && id <= kCmdLastLibraryMacro) {
        tile(0x503080);
        drawText(p, box, QString::number(id - kCmdFirstLibraryMacro + 1), Qt::white);
    } else if (id == kCmdToolsCursorSquare || id == kCmdToolsCursorRound) {
        p.setPen(ink);
        p.setBrush(QColor(0x207070));
        if (id == kCmdToolsCursorSquare)
            p.drawRect(QRectF(3.5, 3, 9, 9));
        else
            p.drawEllipse(QRectF(3, 2.5, 10, 10));
    } else {
        // The annotation tools draw what they make.
        p.setPen(ink);
        p.setBrush(Qt::NoBrush);
        switch (id) {
        case kCmdToolsAnnotationLine: p.drawLine(QPointF(2, 13), QPointF(14, 2)); break;
        case kCmdToolsAnnotationRectangle: p.drawRect(QRectF(2.5, 3.5, 11, 8)); break;
        case kCmdToolsAnnotationEllipse: p.drawEllipse(QRectF(2, 3, 12, 9)); break;
        case kCmdToolsAnnotationPolylines: p.drawPolyline(QPolygonF({{2, 12}, {6, 3}, {10, 11}, {14, 4}})); break;
        case kCmdToolsAnnotationPolygon: p.drawPolygon(QPolygonF({{2, 12}, {5, 3}, {13, 5}, {12, 12}})); break;
        case kCmdToolsAnnotationArrow:
            p.drawLine(QPointF(2, 13), QPointF(13, 2));
            p.drawPolyline(QPolygonF({{8, 2}, {13, 2}, {13, 7}}));
            break;
        case kCmdToolsAnnotationFreehand: {
            QPainterPath path(QPointF(2, 10));
            path.cubicTo(QPointF(5, 0), QPointF(9, 15), QPointF(14, 4));
            p.drawPath(path);
            break;
        }
        case kCmdToolsAnnotationHighlight:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 240, 0));
            p.drawRect(QRectF(1, 4, 14, 7));
            break;
        case kCmdToolsAnnotationText: drawText(p, box, "A", Qt::black); break;
        case kCmdToolsAnnotationNote:
            p.setBrush(QColor(255, 250, 180));
            p.drawRect(QRectF(2.5, 2.5, 11, 10));
            p.drawLine(QPointF(4.5, 6), QPointF(11.5, 6));
            p.drawLine(QPointF(4.5, 9), QPointF(9.5, 9));
            break;
        default: {
            const auto it = glyphs().constFind(id);
            const Glyph g = it == glyphs().constEnd() ? Glyph{"?", 0x808080} : it.value();
            tile(g.colour);
            drawText(p, box, QString::fromLatin1(g.text), Qt::white);
        }
        }
    }
    p.end();
    return QIcon(pm);
}

QIcon IconFor(int id)
{
    const QIcon own = DrawnIcon(id);
    const auto it = themeNames().constFind(id);
    if (it == themeNames().constEnd())
        return own;
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(it.value()));
    return themed.isNull() ? own : themed;
}

QIcon ProgramIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x30, 0x50, 0x80));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(QRectF(6, 6, 14, 14));
    p.drawLine(QPointF(18, 18), QPointF(26, 26));
    p.end();
    return QIcon(pm);
}

void InstallFallbackTheme()
{
    if (!QIcon::fallbackThemeName().isEmpty() && QIcon::fallbackThemeName() != QLatin1String("hicolor"))
        return;
    for (const QString& dir : QIcon::themeSearchPaths())
        if (QFile::exists(dir + "/Adwaita/index.theme")) {
            QIcon::setFallbackThemeName("Adwaita");
            return;
        }
}

} // namespace ToolbarIcons
