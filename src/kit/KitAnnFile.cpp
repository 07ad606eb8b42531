// The annotation file (".ann" beside an image) and the clipboard's annotation data: one
// text format, UTF-8, lines ending in LF.
//
//   VELMORA-ANNOTATIONS 1
//   object <type>
//   rect <left> <top> <right> <bottom>
//   common <common 1> <common 2>
//   shape <shape 1> <shape 2> <shape 3> <shape real>
//   textvalues <text real> <text int 1> <text int 2> <text int 3> <text int 4>
//   text "<text>"
//   text2 "<text 2>"
//   points <n> <x1> <y1> ... <xn> <yn>
//   hidden
//   end
//
// The first line names the format and its version. Each object runs from "object" to
// "end"; "rect" is required, every other line may be left out (the type's defaults stand)
// and none may come twice. Numbers are decimal with "." (reals in their shortest exact
// form); texts are quoted, with \\, \", \n, \r, \t and \uXXXX escapes. Blank lines and
// lines starting with "#" are skipped. Anything else makes the file invalid: a later
// version of the program adds a version number rather than a line this one would skip.
#include "KitAnnModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

using namespace kit;

namespace {

// Parse compares the whole first word with this, so its case and spelling must match exactly.
constexpr std::string_view kMagic = "VELMORA-ANNOTATIONS";
// Far beyond any real layer; a file past them is damaged.
constexpr qsizetype kMaxFileBytes = qsizetype(256) << 20;
// Checked at each "object" line: a file with exactly this many objects loads, and one more makes
// the whole file invalid.
constexpr std::size_t kMaxObjects = 1000000;

// Without a precision, to_chars gives the fewest digits that from_chars reads back as the same
// double, and it ignores the locale, so the point is always ".": 2.0 becomes "2" and 0.1 becomes
// "0.1". The longest such form of a double has 24 characters, so the buffer cannot run out and
// r.ec needs no test.
void appendNumber(QByteArray& out, double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, int(r.ptr - buf));
}

void appendInt(QByteArray& out, long long v) { out.append(QByteArray::number(v)); }

// Copies the stretches that need no escape in one go and puts the escapes between them. For a"b
// the quote at index 1 flushes "a" and moves run to 2, then \" is written, and the last flush adds
// "b".
void appendString(QByteArray& out, const QString& s)
{
    out.append('"');
    qsizetype run = 0;
    // Writes the characters from run up to end, then steps run over the one at end, because the
    // caller writes that one as an escape.
    const auto flush = [&](qsizetype end) {
        out.append(s.mid(run, end - run).toUtf8());
        run = end + 1;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        const char* escape = c == '\\' ? "\\\\" : c == '"' ? "\\\"" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
        // Both halves of a pair must stay in the same stretch, so that toUtf8 joins them into one
        // character. The extra step passes the low half, which the next round would otherwise
        // escape as a lone one.
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        // Control characters and lone surrogate halves (which UTF-8 cannot carry) escape.
        if (!escape && c >= 0x20 && c != 0x7F && !QChar::isSurrogate(c))
            continue;
        flush(i);
        if (escape) {
            out.append(escape);
        } else {
            // Backslash, "u", four digits and the terminator take seven bytes; c has 16 bits, so
            // %04X never gives more than four digits.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
            out.append(buf);
        }
    }
    flush(s.size());
    out.append('"');
}

void appendStringLine(QByteArray& out, const char* key, const QString& s)
{
    out.append(key);
    out.append(' ');
    appendString(out, s);
    out.append('\n');
}

// A reader of one line's words.
class Line {
public:
    // Only a view is kept, so the bytes behind it must outlive the reader and any word taken from
    // it.
    explicit Line(std::string_view text) : m_text(text) {}

    // Gives nothing at the end of the line and also where a quote begins, since a quoted text is
    // left to String. A quote further inside a word does not end it.
    std::optional<std::string_view> Word()
    {
        skipBlanks();
        if (m_pos >= m_text.size() || m_text[m_pos] == '"')
            return std::nullopt;
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != ' ' && m_text[m_pos] != '\t')
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }
    // The number must fill the whole word: "12x" stops at the "x" and is refused, and so is "+5",
    // because from_chars takes no plus sign. The target is written only on success.
    bool Int(int* out)
    {
        const auto w = Word();
        if (!w)
            return false;
        long long v = 0;
        const auto r = std::from_chars(w->data(), w->data() + w->size(), v);
        if (r.ec != std::errc() || r.ptr != w->data() + w->size() || v < std::numeric_limits<int>::min()
            || v > std::numeric_limits<int>::max())
            return false;
        *out = int(v);
        return true;
    }
    // from_chars also reads "inf" and "nan", hence the isfinite test. The limit applies to the
    // magnitude and is itself allowed.
    bool Real(double* out, double limit)
    {
        const auto w = Word();
        if (!w)
            return false;
        double v = 0;
        const auto r = std::from_chars(w->data(), w->data() + w->size(), v);
        if (r.ec != std::errc() || r.ptr != w->data() + w->size() || !std::isfinite(v) || std::fabs(v) > limit)
            return false;
        *out = v;
        return true;
    }
    // Plain bytes gather in raw and are decoded together, so that a character of several UTF-8
    // bytes is never split. The target is set only when the closing quote is found; what follows
    // the quote is left for the caller's AtEnd.
    bool String(QString* out)
    {
        skipBlanks();
        if (m_pos >= m_text.size() || m_text[m_pos] != '"')
            return false;
        ++m_pos;
        QByteArray raw;
        QString result;
        const auto flush = [&] {
            result += QString::fromUtf8(raw);
            raw.clear();
        };
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"') {
                flush();
                *out = result;
                return true;
            }
            if (c != '\\') {
                raw.append(c);
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            const char e = m_text[m_pos++];
            switch (e) {
            case '\\': raw.append('\\'); break;
            case '"': raw.append('"'); break;
            case 'n': raw.append('\n'); break;
            case 'r': raw.append('\r'); break;
            case 't': raw.append('\t'); break;
            case 'u': {
                if (m_pos + 4 > m_text.size())
                    return false;
                unsigned v = 0;
                const auto r = std::from_chars(m_text.data() + m_pos, m_text.data() + m_pos + 4, v, 16);
                if (r.ec != std::errc() || r.ptr != m_text.data() + m_pos + 4)
                    return false;
                m_pos += 4;
                // The bytes gathered so far come before this character, so they go into the result
                // first. The unit is then added directly and not through raw, since a lone
                // surrogate half would not survive decoding from UTF-8.
                flush();
                result += QChar(char16_t(v));
                break;
            }
            default: return false;
            }
        }
        return false;
    }
    bool AtEnd()
    {
        skipBlanks();
        return m_pos >= m_text.size();
    }
    // How many more words the line could hold at most.
    std::size_t RoomForWords() const { return (m_text.size() - m_pos) / 2 + 1; }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// The limit itself is in range; NaN is not, as any comparison with it is false.
bool inRange(const QPointF& p)
{
    return std::fabs(p.x()) <= AnnCoordinateLimit && std::fabs(p.y()) <= AnnCoordinateLimit;
}

// One object's lines up to its "end"; false for anything out of place.
bool parseObject(const std::vector<std::string_view>& lines, std::size_t& i, KitAnnObject& o)
{
    // One flag for each key, from 0 for "rect" to 7 for "hidden". Flag 0 also tells at "end"
    // whether the required rectangle has come.
    bool seen[9] = {};
    // On a repeated key this returns false, so no branch is taken, ok stays false and the object
    // is refused in the same way as for an unknown key.
    const auto once = [&seen](int k) {
        if (seen[k])
            return false;
        seen[k] = true;
        return true;
    };
    for (; i < lines.size(); ++i) {
        Line l(lines[i]);
        const auto key = l.Word();
        if (!key)
            return false;
        KitAnnProps& p = o.props;
        bool ok = false;
        if (*key == "end") {
            // Leaves i on the line after "end", where Parse expects the next "object".
            ++i;
            if (!seen[0] || !l.AtEnd())
                return false;
            // For point types the points decide the rectangle, whatever the "rect" line said.
            // Without points the rectangle stands as read.
            if (KitAnnIsPointType(o.type) && !o.points.empty())
                o.FitRectToPoints();
            return true;
        } else if (*key == "rect" && once(0)) {
            double v[4];
            ok = l.Real(&v[0], AnnCoordinateLimit) && l.Real(&v[1], AnnCoordinateLimit) && l.Real(&v[2], AnnCoordinateLimit)
                && l.Real(&v[3], AnnCoordinateLimit);
            o.rect = QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3])).normalized();
        } else if (*key == "common" && once(1)) {
            ok = l.Int(&p.common1) && l.Int(&p.common2);
        } else if (*key == "shape" && once(2)) {
            ok = l.Int(&p.shape1) && l.Int(&p.shape2) && l.Int(&p.shape3) && l.Real(&p.shapeReal, 1e9);
        } else if (*key == "textvalues" && once(3)) {
            ok = l.Real(&p.textReal, 1e9) && l.Int(&p.textInt1) && l.Int(&p.textInt2) && l.Int(&p.textInt3)
                && l.Int(&p.textInt4);
        } else if (*key == "text" && once(4)) {
            ok = l.String(&p.text);
        } else if (*key == "text2" && once(5)) {
            ok = l.String(&p.text2);
        } else if (*key == "points" && once(6)) {
            // Each point takes two words, so half the room bounds the count. In "points 2 1 2 3 4"
            // eight characters follow the count, giving 8 / 2 + 1 = 5 words and at most 2 points;
            // a count of 3 is refused before anything is reserved. A type without points may not
            // have this line at all, not even with a count of 0.
            int n = 0;
            // A count the line cannot hold is damage, not a size to allocate.
            ok = l.Int(&n) && n >= 0 && std::size_t(n) <= l.RoomForWords() / 2 && KitAnnIsPointType(o.type);
            if (ok) {
                o.points.reserve(std::size_t(n));
                for (int k = 0; k < n && ok; ++k) {
                    double x = 0, y = 0;
                    ok = l.Real(&x, AnnCoordinateLimit) && l.Real(&y, AnnCoordinateLimit);
                    o.points.emplace_back(x, y);
                }
                // Keeps the rule of KitAnnSetPoints that a line has no more than two points.
                ok = ok && (o.type != AnnLine || n <= 2);
            }
        } else if (*key == "hidden" && once(7)) {
            o.visible = false;
            ok = true;
        }
        // Unknown and repeated keys, bad values and extra words at the end of a line all leave
        // here.
        if (!ok || !l.AtEnd())
            return false;
    }
    return false; // no "end": truncated
}

} // namespace

namespace kitann {

// Writes the objects in the order given, which becomes their order after loading. Values equal to
// the defaults are written too, so a saved object does not depend on what the defaults are when it
// is read. Selection is not stored: Parse returns every object unselected. The pointers must not
// be null.
QByteArray Serialize(const std::vector<const KitAnnObject*>& objects)
{
    QByteArray out;
    out.append(kMagic.data(), int(kMagic.size()));
    out.append(' ');
    appendInt(out, AnnFileVersion);
    out.append('\n');
    for (const KitAnnObject* o : objects) {
        const KitAnnProps& p = o->props;
        out.append("object ");
        appendInt(out, o->type);
        out.append("\nrect ");
        appendNumber(out, o->rect.left());
        // Edges are stored, not width and height: a rectangle at (1, 2) that is 10 wide and 5 high
        // gives "rect 1 2 11 7".
        for (const double v : {o->rect.top(), o->rect.right(), o->rect.bottom()}) {
            out.append(' ');
            appendNumber(out, v);
        }
        out.append("\ncommon ");
        appendInt(out, p.common1);
        out.append(' ');
        appendInt(out, p.common2);
        out.append("\nshape ");
        appendInt(out, p.shape1);
        out.append(' ');
        appendInt(out, p.shape2);
        out.append(' ');
        appendInt(out, p.shape3);
        out.append(' ');
        appendNumber(out, p.shapeReal);
        out.append("\ntextvalues ");
        appendNumber(out, p.textReal);
        for (const int v : {p.textInt1, p.textInt2, p.textInt3, p.textInt4}) {
            out.append(' ');
            appendInt(out, v);
        }
        out.append('\n');
        appendStringLine(out, "text", p.text);
        // Written even when empty. Notes and texts start with a font family here, and without the
        // line an emptied value would come back as that default.
        appendStringLine(out, "text2", p.text2);
        // An object of a point type that has no points yet writes "points 0", which parseObject
        // accepts.
        if (KitAnnIsPointType(o->type)) {
            out.append("points ");
            appendInt(out, qsizetype(o->points.size()));
            for (const QPointF& pt : o->points) {
                out.append(' ');
                appendNumber(out, pt.x());
                out.append(' ');
                appendNumber(out, pt.y());
            }
            out.append('\n');
        }
        if (!o->visible)
            out.append("hidden\n");
        out.append("end\n");
    }
    return out;
}

// All or nothing: the objects gather in a local list, and the caller's list is replaced only when
// the last line has been accepted. The lines are views into bytes, so nothing is copied until a
// value is read.
int Parse(const QByteArray& bytes, std::vector<KitAnnPtr>* objects)
{
    if (bytes.size() > kMaxFileBytes)
        return ErrFileFormat;
    const std::string_view all(bytes.constData(), std::size_t(bytes.size()));
    // appendString writes U+0000 as an escape, so a raw zero byte can only be damage.
    if (all.find('\0') != std::string_view::npos)
        return ErrFileFormat;
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(start, end - start);
        // Files whose lines end in CR LF are read as well; a CR inside a text is escaped and so
        // not affected.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // After a last line without LF this is one past the size, which ends the loop.
        start = end + 1;
        // The first character that is not blank decides, so an indented "#" line is skipped too. A
        // text starting with "#" is not at risk, as its key stands before it.
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        lines.push_back(line);
    }
    if (lines.empty())
        return ErrFileFormat;
    Line head(lines[0]);
    int version = 0;
    if (head.Word() != kMagic || !head.Int(&version) || !head.AtEnd() || version < 1)
        return ErrFileFormat;
    // Tested before any object is read, so that a file of a later version gets its own error even
    // if its objects would not parse here.
    if (version > AnnFileVersion)
        return ErrSubType;
    std::vector<KitAnnPtr> out;
    // The loop has no step of its own: i moves past "object" below and past "end" in parseObject.
    for (std::size_t i = 1; i < lines.size();) {
        Line l(lines[i]);
        int type = 0;
        if (l.Word() != std::string_view("object") || !l.Int(&type) || !l.AtEnd() || !KitAnnIsObjectType(type)
            || out.size() >= kMaxObjects)
            return ErrFileFormat;
        // Make fills in the type's defaults, which is what stands for every line the file leaves
        // out.
        auto o = kitann::Make(type);
        ++i;
        if (!parseObject(lines, i, *o) || !inRange(o->rect.topLeft()) || !inRange(o->rect.bottomRight()))
            return ErrFileFormat;
        out.push_back(std::move(o));
    }
    *objects = std::move(out);
    return Ok;
}

} // namespace kitann

namespace {

// The pointers are borrowed and keep the order of the children; they are valid only until the
// container's list changes.
std::vector<const KitAnnObject*> objectsOf(const KitAnnObject& c, bool selectedOnly)
{
    std::vector<const KitAnnObject*> v;
    for (const auto& o : c.children)
        if (!selectedOnly || o->selected)
            v.push_back(o.get());
    return v;
}

// With nothing selected this is a success that leaves the clipboard as it was.
int toClipboard(KitAnnObject* c, bool cut)
{
    if (!c || !c->IsContainer())
        return ErrBadParameter;
    if (!qGuiApp)
        return ErrNotSupported;
    const std::vector<const KitAnnObject*> chosen = objectsOf(*c, true);
    if (chosen.empty())
        return Ok;
    // The clipboard takes ownership in setMimeData, so data must not be deleted here.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(AnnMimeType), kitann::Serialize(chosen));
    QGuiApplication::clipboard()->setMimeData(data);
    // The cut objects are destroyed last, when their text is already on the clipboard; the
    // pointers in chosen dangle from then on.
    return cut ? KitAnnDestroy(c, AnnDestroySelected) : Ok;
}

} // namespace

// Hidden objects are saved too, but nothing of the container itself, neither its size nor its
// scale.
int KitAnnSaveFile(const KitAnnObject* c, QByteArray* bytes)
{
    if (!c || !c->IsContainer() || !bytes)
        return ErrBadParameter;
    *bytes = kitann::Serialize(objectsOf(*c, false));
    return Ok;
}

// On an error the container keeps its old objects. On success they are freed and replaced, so
// pointers to them become invalid, while the container's size, scale and flag stay. Parse leaves
// the parent null, and KitAnnDestroy needs it to find the owning list.
int KitAnnLoadFile(KitAnnObject* c, const QByteArray& bytes)
{
    if (!c || !c->IsContainer())
        return ErrBadParameter;
    std::vector<KitAnnPtr> objects;
    if (const int rc = kitann::Parse(bytes, &objects); rc != Ok)
        return rc;
    c->children = std::move(objects);
    for (auto& o : c->children)
        o->parent = c;
    return Ok;
}

int KitAnnCopyToClipboard(KitAnnObject* c) { return toClipboard(c, false); }

int KitAnnCutToClipboard(KitAnnObject* c) { return toClipboard(c, true); }

// Looks at the offered format only; the content is first checked when it is pasted.
int KitAnnClipboardReady()
{
    if (!qGuiApp)
        return 0;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(AnnMimeType)) ? 1 : 0;
}

// Gives a new container of size 0 by 0 that holds the objects; KitAnnInsert with AnnInsertContents
// moves them into another one. On failure the caller's handle is left alone.
int KitAnnPasteFromClipboard(KitAnnPtr* pasted)
{
    if (!pasted)
        return ErrBadParameter;
    if (!KitAnnClipboardReady())
        return ErrFileFormat;
    const QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(AnnMimeType));
    auto c = KitAnnCreateContainer(0, 0);
    if (const int rc = KitAnnLoadFile(c.get(), bytes); rc != Ok)
        return rc;
    *pasted = std::move(c);
    return Ok;
}
