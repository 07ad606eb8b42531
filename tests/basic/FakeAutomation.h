/*
 * Records the calls made on a small tree of QObjects as lines of text that a test can compare.
 * FakeApp is the root: it creates the images and the single worksheet as its children and passes
 * them its own CallLog pointer. None of the objects owns the log, so it must outlive them. The
 * methods are Q_INVOKABLE, so a caller can find them by name at run time and convert its arguments
 * to the declared parameter types. CallLog then picks the text form by that type, which makes a
 * wrong conversion visible in the line.
 */
#pragma once
// Stand-ins for the program's automation objects: every call lands in one log, with the
// arguments as the C++ side received them.
#include "basic/BasicValue.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

namespace basictest {

// Calls appear in the order they were made, written as object, method and arguments: Resize with
// 10 and 20 on the image cells0 gives cells0.Resize(10, 20).
class CallLog {
public:
    QStringList lines;
    static QString arg(int v) { return QString::number(v); }
    // The fixed decimals set a double apart from an int: 3 arrives in the log as 3.0000 here, but
    // as 3 through the int overload. asprintf does not use the locale, so the separator is a
    // point.
    static QString arg(double v) { return QString::asprintf("%.4f", v); }
    // Without this overload a bool would be promoted to int and logged as 1 or 0.
    static QString arg(bool v) { return v ? "true" : "false"; }
    // Quotes tell the text "5" from the number 5, and the line ends become visible: a CR LF pair
    // is logged as <CR><LF>. Quotes inside the text are not escaped.
    static QString arg(const QString& v)
    {
        QString s = v;
        s.replace("\r", "<CR>").replace("\n", "<LF>").replace("\t", "<TAB>");
        return '"' + s + '"';
    }
    // Takes a FakeImage pointer as well, because a conversion to a base pointer is preferred over
    // one to bool.
    static QString arg(QObject* o) { return o ? o->objectName() : QStringLiteral("<null>"); }
    // An array as element type, bounds and values; a null one as NULL.
    static QString arg(const QVariant& v)
    {
        // Null has two forms, a variant that holds nullptr and an ArrayRef without an array; both
        // give the same text.
        if (v.metaType().id() == QMetaType::Nullptr)
            return "NULL";
        // What is not an array is logged by its type name only, so an unexpected type shows in the
        // line.
        if (!v.canConvert<basic::ArrayRef>())
            return "<" + QString::fromLatin1(v.typeName()) + ">";
        const basic::ArrayRef a = v.value<basic::ArrayRef>();
        if (a.isNull())
            return "NULL";
        QStringList items;
        // Both bounds are inclusive; an upper bound below the lower one gives empty braces.
        for (int k = a.lowerBound(); k <= a.upperBound(); ++k) {
            basic::Value e;
            a.element(k, &e);
            items << e.toStr();
        }
        // Elements 5, 6 and 7 with bounds 1 to 3 give the type name followed by [1..3]{5,6,7}. The
        // items go in last, because a later arg call would take a %1 inside an element's text for
        // a place to fill.
        return QString("%1[%2..%3]{%4}").arg(basic::TypeNameOf(a.elementType())).arg(a.lowerBound())
            .arg(a.upperBound()).arg(items.join(','));
    }
    // The overload of arg is chosen at compile time from the static type. Pass text as QString: a
    // string literal would go to the bool overload, as pointer to bool is a standard conversion
    // and beats building a QString.
    template <typename... A>
    void add(QObject* self, const char* method, const A&... a)
    {
        // The braces guarantee evaluation from left to right; without arguments the list is empty
        // and the line ends in ().
        QStringList parts{arg(a)...};
        // This form of arg fills all three places in one pass, so a percent sign in an argument
        // stays as it is.
        lines << QString("%1.%2(%3)").arg(self->objectName(), QString::fromLatin1(method), parts.join(", "));
    }
};

// The methods log their own name and their arguments in declared order. Those that return int give
// 0; Show returns nothing, and the two at the end return a new image. Changing a parameter's type
// changes the logged text, even if the caller passes the same value.
class FakeImage : public QObject {
    Q_OBJECT
public:
    FakeImage(CallLog* log, const QString& name, QObject* parent) : QObject(parent), m_log(log) { setObjectName(name); }
    Q_INVOKABLE int Invert() { m_log->add(this, "Invert"); return 0; }
    Q_INVOKABLE void Show() { m_log->add(this, "Show"); }
    Q_INVOKABLE int CountObjects(int plane) { m_log->add(this, "CountObjects", plane); return 0; }
    Q_INVOKABLE int Resize(int w, int h) { m_log->add(this, "Resize", w, h); return 0; }
    Q_INVOKABLE int AndOverlays(int a, int b, int c) { m_log->add(this, "AndOverlays", a, b, c); return 0; }
    Q_INVOKABLE int Crop(int a, int b, int c, int d) { m_log->add(this, "Crop", a, b, c, d); return 0; }
    Q_INVOKABLE int TrackEdge(int a, int b, int c, int d, int e) { m_log->add(this, "TrackEdge", a, b, c, d, e); return 0; }
    Q_INVOKABLE int ApplyOverlayGrid(int a, int b, int c, int d, int e, int f)
    { m_log->add(this, "ApplyOverlayGrid", a, b, c, d, e, f); return 0; }
    Q_INVOKABLE int SetZoomLevel(double z) { m_log->add(this, "SetZoomLevel", z); return 0; }
    Q_INVOKABLE int SaveHistogram(const QString& p) { m_log->add(this, "SaveHistogram", p); return 0; }
    Q_INVOKABLE int UncalibrateXY(const QString& a, const QString& b) { m_log->add(this, "UncalibrateXY", a, b); return 0; }
    Q_INVOKABLE int SaveAs(const QString& p, int a, int b, int c, int d) { m_log->add(this, "SaveAs", p, a, b, c, d); return 0; }
    Q_INVOKABLE int Rotate(double angle, bool resize, int a, int b, int c) { m_log->add(this, "Rotate", angle, resize, a, b, c); return 0; }
    Q_INVOKABLE int Paste(int x, int y, bool t, int c) { m_log->add(this, "Paste", x, y, t, c); return 0; }
    Q_INVOKABLE int DrawLineOnOverlay(int a, int b, int c, int d, int e, bool f)
    { m_log->add(this, "DrawLineOnOverlay", a, b, c, d, e, f); return 0; }
    Q_INVOKABLE int Fill(int a, int b, int c, bool f, int d, int e, int g, int h)
    { m_log->add(this, "Fill", a, b, c, f, d, e, g, h); return 0; }
    Q_INVOKABLE int CalibrateTranslation(int a, int b, double x, double y, const QString& u, const QString& v)
    { m_log->add(this, "CalibrateTranslation", a, b, x, y, u, v); return 0; }
    Q_INVOKABLE int CalibrateScaling(double x, double y, const QString& u, const QString& v)
    { m_log->add(this, "CalibrateScaling", x, y, u, v); return 0; }
    Q_INVOKABLE int CalibrateIntensity(double a, double b, double c, double d, const QString& u)
    { m_log->add(this, "CalibrateIntensity", a, b, c, d, u); return 0; }
    Q_INVOKABLE int ApplyLookupTable(int a, int b, const QString& r, const QString& g, const QString& bl)
    { m_log->add(this, "ApplyLookupTable", a, b, r, g, bl); return 0; }
    Q_INVOKABLE int CopyCalibrations(QObject* from) { m_log->add(this, "CopyCalibrations", from); return 0; }
    // The type is written with its namespace because the meta-object keeps the name as spelled
    // here. CopyCalibrations takes a plain QObject pointer instead, so both kinds of object
    // parameter occur.
    Q_INVOKABLE int Splice(basictest::FakeImage* from, int a, int b, int c, int d) { m_log->add(this, "Splice", from, a, b, c, d); return 0; }
    Q_INVOKABLE int Copy(int l, int t, int r, int b, bool f, int plane) { m_log->add(this, "Copy", l, t, r, b, f, plane); return 0; }
    Q_INVOKABLE int CustomFilter(int a, int w, int c, int d, const QVariant& kernel)
    { m_log->add(this, "CustomFilter", a, w, c, d, kernel); return 0; }
    Q_INVOKABLE int CalibrateXYThreePoints(const QVariant& img, const QVariant& cal, const QString& u, const QString& v)
    { m_log->add(this, "CalibrateXYThreePoints", img, cal, u, v); return 0; }
    Q_INVOKABLE int IntensityThreshold(int plane, int n, const QVariant& l, const QVariant& r)
    { m_log->add(this, "IntensityThreshold", plane, n, l, r); return 0; }
    Q_INVOKABLE int ColorThreshold(int plane, bool f, int n, const QVariant& l, const QVariant& t, const QVariant& r, const QVariant& b)
    { m_log->add(this, "ColorThreshold", plane, f, n, l, t, r, b); return 0; }
    // Fourteen parameters, more than the ten that the QGenericArgument form of
    // QMetaObject::invokeMethod can pass.
    Q_INVOKABLE int AddTextAnnotation(int a, int b, int c, int d, int e, const QString& text, const QString& font,
                                      int f, int g, int h, int i, int j, int k, int l)
    { m_log->add(this, "AddTextAnnotation", a, b, c, d, e, text, font, f, g, h, i, j, k, l); return 0; }
    Q_INVOKABLE int AddAnnotation(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k,
                                  int count, const QVariant& points)
    { m_log->add(this, "AddAnnotation", a, b, c, d, e, f, g, h, i, j, k, count, points); return 0; }
    Q_INVOKABLE int DeleteAllAnnotations() { m_log->add(this, "DeleteAllAnnotations"); return 0; }
    // The new image becomes a child of the app, not of this image, so it survives when this one is
    // closed.
    Q_INVOKABLE QObject* Duplicate();
    Q_INVOKABLE QObject* CreatePseudoClearField(int a, int b);

private:
    CallLog* m_log;
};

class FakeWorksheet : public QObject {
    Q_OBJECT
public:
    FakeWorksheet(CallLog* log, QObject* parent) : QObject(parent), m_log(log) { setObjectName("Worksheet"); }
    Q_INVOKABLE void Show() { m_log->add(this, "Show"); }
    Q_INVOKABLE void MakePermanent() { m_log->add(this, "MakePermanent"); }
    Q_INVOKABLE int Save() { m_log->add(this, "Save"); return 0; }
    Q_INVOKABLE int SaveAs(const QString& p, int a, int b) { m_log->add(this, "SaveAs", p, a, b); return 0; }
    Q_INVOKABLE int ClassifyObjects(const QString& a, const QString& b, const QString& c, int d1, int d2, int d3,
                                    int d4, int d5, int d6, int d7, int d8, int d9, int d10, const QString& e)
    { m_log->add(this, "ClassifyObjects", a, b, c, d1, d2, d3, d4, d5, d6, d7, d8, d9, d10, e); return 0; }

private:
    CallLog* m_log;
};

class FakeApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(int CursorWidth READ cursorWidth WRITE setCursorWidth)
public:
    explicit FakeApp(CallLog* log, QObject* parent = nullptr) : QObject(parent), m_log(log) { setObjectName("App"); }
    // Counts the images ever made, whatever their base name, and never goes down. After cells0 and
    // Image1 a Duplicate is called dup2, even if cells0 was closed, so names are not reused.
    int images = 0;
    // What Compare hands back through diff; a test may change it beforehand.
    int compareOut = 42;
    int cursorWidth() const { return m_cursor; }
    // Logged with a small s, while the invokable SetCursorWidth logs a capital one and leaves
    // m_cursor alone. The line thus shows whether the property or the method was used.
    void setCursorWidth(int w) { m_log->add(this, "setCursorWidth", w); m_cursor = w; }
    FakeImage* newImage(const QString& base) { return new FakeImage(m_log, QString("%1%2").arg(base).arg(images++), this); }

    Q_INVOKABLE void Show() { m_log->add(this, "Show"); }
    Q_INVOKABLE int SetCursorWidth(int w) { m_log->add(this, "SetCursorWidth", w); return 0; }
    Q_INVOKABLE QObject* OpenImage(const QString& path) { m_log->add(this, "OpenImage", path); return newImage("cells"); }
    Q_INVOKABLE QObject* Acquire() { m_log->add(this, "Acquire"); return newImage("Image"); }
    Q_INVOKABLE QObject* PasteToNewImage() { m_log->add(this, "PasteToNewImage"); return newImage("Image"); }
    Q_INVOKABLE QObject* GetWorksheet() { m_log->add(this, "GetWorksheet"); return worksheet(); }
    Q_INVOKABLE QObject* OpenWorksheet(const QString& p) { m_log->add(this, "OpenWorksheet", p); return worksheet(); }
    Q_INVOKABLE int ClearFieldEqualization(QObject* a, QObject* b) { m_log->add(this, "ClearFieldEqualization", a, b); return 0; }
    Q_INVOKABLE int Combine(QObject* a, QObject* b, int op) { m_log->add(this, "Combine", a, b, op); return 0; }
    // diff is logged before it is overwritten, so the line holds the value the caller passed in,
    // and 42 or whatever compareOut holds is what it gets back.
    Q_INVOKABLE int Compare(QObject* a, QObject* b, int& diff)
    {
        m_log->add(this, "Compare", a, b, diff);
        diff = compareOut;
        return 0;
    }
    Q_INVOKABLE int SelectTwainSource(const QString& s) { m_log->add(this, "SelectTwainSource", s); return 0; }
    // Not logged; the sum shows that all the arguments arrived: 1 to 13 must give 91.
    Q_INVOKABLE int Sum13(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k, int l, int m)
    { return a + b + c + d + e + f + g + h + i + j + k + l + m; }
    Q_INVOKABLE QObject* GetImage(int index);
    // Writes into the caller's array: arrays travel by reference.
    Q_INVOKABLE int FillFirst(const QVariant& list, int value)
    {
        basic::ArrayRef a = list.value<basic::ArrayRef>();
        // Writes at the lower bound, which need not be 0, and returns 0 for success or 1 if the
        // element could not be set.
        return a.setElement(a.lowerBound(), basic::Value::Long(value)) ? 0 : 1;
    }
    // Deletes at once, which also takes the image out of the app's children, so GetImage renumbers
    // the rest. Plain pointers to it dangle afterwards; a null argument does nothing.
    Q_INVOKABLE void CloseImage(QObject* image) { delete image; }

private:
    // Created on first use and then kept, so GetWorksheet and OpenWorksheet return the same object
    // whatever the path.
    QObject* worksheet()
    {
        if (!m_sheet)
            m_sheet = new FakeWorksheet(m_log, this);
        return m_sheet;
    }
    CallLog* m_log;
    FakeWorksheet* m_sheet = nullptr;
    int m_cursor = 1;
};

} // namespace basictest
