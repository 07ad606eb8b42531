#include "ToolbarIcons.h"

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
        {32804, "document-new"}, {32771, "document-open"}, {57603, "document-save"}, {57635, "edit-cut"},
        {57634, "edit-copy"}, {57637, "edit-paste"}, {57643, "edit-undo"}, {57607, "document-print"},
        {57664, "help-about"}, {57669, "help-browser"}, {11004, "window-close"}, {32816, "scanner"},
        {32806, "x-office-spreadsheet"}, {32776, "preferences-system"}, {57632, "edit-clear"},
        {32784, "object-rotate-right"}, {32786, "object-rotate-left"}, {32773, "object-flip-vertical"},
        {32782, "object-flip-horizontal"}, {3006, "zoom-in"}, {3007, "zoom-out"}, {32920, "zoom-original"},
        {32839, "document-properties"}, {32779, "media-record"}, {32780, "media-playback-stop"},
        {32781, "media-playback-pause"}, {32854, "media-playback-start"}, {32857, "media-playback-pause"},
        {32858, "media-playback-stop"}, {32841, "edit-find"}, {32821, "edit-copy"},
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
        {32813, {"S", 0x305080}}, {32809, {"F", 0x306030}}, {32808, {"T", 0x603060}}, {32961, {"A", 0x806020}},
        {31234, {"D", 0xA03030}}, {31235, {"#", 0xA03030}}, {57650, {"C", 0x505050}}, {57651, {"T", 0x505050}},
        {32789, {"SA", 0x305080}}, {32981, {"G", 0x207070}}, {32968, {"An", 0x806020}}, {32805, {"M", 0x503080}},
        {32815, {"K", 0x505050}}, {32818, {"Co", 0x207070}}, {32819, {"Dx", 0x207070}}, {32774, {"Gy", 0x606060}},
        {32785, {"18", 0x305080}}, {32788, {"R", 0x305080}}, {32838, {"Fl", 0x306030}}, {32895, {"Cu", 0x306030}},
        {32853, {"Rs", 0x305080}}, {32822, {"Sp", 0x305080}}, {32820, {"Cr", 0x305080}}, {32823, {"Re", 0x606060}},
        {32923, {"LU", 0x806020}}, {32844, {"CD", 0x603060}}, {32843, {"CI", 0x603060}}, {32934, {"IT", 0xA03030}},
        {32933, {"CT", 0xA03030}}, {32835, {"+", 0x305080}}, {32939, {"=", 0x305080}}, {32836, {"OM", 0xA03030}},
        {32976, {"OF", 0xA03030}}, {32851, {"Sn", 0x505050}}, {32832, {"?", 0x808080}}, {32811, {"TE", 0x603060}},
        {32812, {"TL", 0x603060}}, {32980, {"N", 0x306030}}, {32979, {"Me", 0x306030}}, {32985, {"<", 0x207070}},
        {32986, {">", 0x207070}}, {32987, {"MS", 0x207070}}, {32949, {"Se", 0x806020}},
        // Drawn where the desktop has no theme.
        {32804, {"N", 0x305080}}, {32771, {"O", 0x305080}}, {57603, {"Sv", 0x305080}}, {57635, {"X", 0x606060}},
        {57634, {"Cp", 0x606060}}, {57637, {"P", 0x606060}}, {57643, {"U", 0x606060}}, {57607, {"Pr", 0x505050}},
        {57664, {"i", 0x305080}}, {57669, {"?", 0x305080}}, {11004, {"CA", 0x505050}}, {32816, {"Aq", 0x207070}},
        {32806, {"W", 0x306030}}, {32776, {"Op", 0x505050}}, {57632, {"Cl", 0x606060}}, {32784, {"90", 0x305080}},
        {32786, {"27", 0x305080}}, {32773, {"FV", 0x305080}}, {32782, {"FH", 0x305080}}, {3006, {"+", 0x505050}},
        {3007, {"-", 0x505050}}, {32920, {"1:1", 0x505050}}, {32839, {"Pp", 0x505050}}, {32779, {"R", 0xC02020}},
        {32780, {"St", 0xC02020}}, {32781, {"||", 0xC02020}}, {32854, {">", 0x306030}}, {32857, {"||", 0x306030}},
        {32858, {"E", 0x306030}}, {32841, {"Mg", 0x505050}}, {32821, {"Du", 0x305080}},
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
    if (id >= 3201 && id <= 3205) {
        tile(overlayColour(id - 3201));
        drawText(p, box, QString::number(id - 3200), Qt::black);
    } else if (id >= 33000 && id <= 33029) {
        tile(0x503080);
        drawText(p, box, QString::number(id - 33000 + 1), Qt::white);
    } else if (id == 6600 || id == 6601) {
        p.setPen(ink);
        p.setBrush(QColor(0x207070));
        if (id == 6600)
            p.drawRect(QRectF(3.5, 3, 9, 9));
        else
            p.drawEllipse(QRectF(3, 2.5, 10, 10));
    } else {
        // The annotation tools draw what they make.
        p.setPen(ink);
        p.setBrush(Qt::NoBrush);
        switch (id) {
        case 32943: p.drawLine(QPointF(2, 13), QPointF(14, 2)); break;
        case 32967: p.drawRect(QRectF(2.5, 3.5, 11, 8)); break;
        case 32947: p.drawEllipse(QRectF(2, 3, 12, 9)); break;
        case 32944: p.drawPolyline(QPolygonF({{2, 12}, {6, 3}, {10, 11}, {14, 4}})); break;
        case 32948: p.drawPolygon(QPolygonF({{2, 12}, {5, 3}, {13, 5}, {12, 12}})); break;
        case 32963:
            p.drawLine(QPointF(2, 13), QPointF(13, 2));
            p.drawPolyline(QPolygonF({{8, 2}, {13, 2}, {13, 7}}));
            break;
        case 32945: {
            QPainterPath path(QPointF(2, 10));
            path.cubicTo(QPointF(5, 0), QPointF(9, 15), QPointF(14, 4));
            p.drawPath(path);
            break;
        }
        case 32950:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 240, 0));
            p.drawRect(QRectF(1, 4, 14, 7));
            break;
        case 32941: drawText(p, box, "A", Qt::black); break;
        case 32942:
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
