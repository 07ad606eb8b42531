#pragma once
// The macro recorder: while a recording runs, every automation call reports itself here and
// becomes one Basic statement that repeats it. The recorder knows no objects: callers pass
// the object word ("App", an image's automation name, "Worksheet") and the arguments.
#include <QPoint>
#include <QPointF>
#include <QString>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

// One open image as a recording starts: its automation name and its file (empty when it
// was never saved).
struct RecorderImage {
    QString name;
    QString path;
};

// What the recorder asks of the rest of the program.
struct RecorderHooks {
    // Gives an open macro document the save-if-modified question and closes it; false when
    // the user cancels.
    std::function<bool()> closeMacroDocument;
    std::function<bool()> isRecordingBarVisible;
    std::function<void(bool visible)> showRecordingBar;
    // The open images in the order of the document list.
    std::function<std::vector<RecorderImage>()> openImages;
    std::function<bool()> isWorksheetOpen;
    // Opens the finished script as a new, modified macro document.
    std::function<void(const QString& script)> openRecordedMacro;
};

// A threshold range as the thresholding code keeps it.
struct RecordRange {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// One argument of a recorded call.
class RecArg {
public:
    enum Kind { Int, Dbl, Bool, Str, Path, Word };
    static RecArg I(long long v) { return RecArg(Int, v, 0, {}); }
    static RecArg D(double v) { return RecArg(Dbl, 0, v, {}); }
    static RecArg B(int v) { return RecArg(Bool, v, 0, {}); }
    static RecArg S(const QString& v) { return RecArg(Str, 0, 0, v); }
    static RecArg P(const QString& v) { return RecArg(Path, 0, 0, v); }
    // An image, an array or NULL: written as it stands, without quotes.
    static RecArg W(const QString& v) { return RecArg(Word, 0, 0, v); }
    QString Text() const;

private:
    RecArg(Kind k, long long i, double d, QString s) : m_kind(k), m_int(i), m_dbl(d), m_str(std::move(s)) {}
    Kind m_kind;
    long long m_int;
    double m_dbl;
    QString m_str;
};

class CRecorder {
public:
    static CRecorder& Instance();

    void SetHooks(RecorderHooks hooks) { m_hooks = std::move(hooks); }
    const RecorderHooks& Hooks() const { return m_hooks; }

    // False when the open macro document's save question was cancelled.
    bool StartRecording();
    void PauseRecording() { m_paused = true; }
    void ResumeRecording() { m_paused = false; }
    void StopRecording();
    bool IsRecording() const { return m_recording; }
    bool IsRecordingPaused() const { return m_paused; }
    // Recording and not paused: what every entry but the close of an image asks.
    bool IsActive() const { return m_recording && !m_paused; }
    const QString& Script() const { return m_script; }

    // The statement forms. Each writes only while active and returns 0.
    int Call(const QString& object, const QString& method, std::initializer_list<RecArg> args = {});
    // "Dim name As Object" and "Set name = expression".
    int NewVariable(const QString& name, const QString& expression);
    int Release(const QString& name);
    int WorksheetLines(const QString& path, bool open);

    // Lists go into `out`; each returns the new name.
    QString LongList(QString& out, const QString& prefix, std::span<const long long> values);
    QString LongPointList(QString& out, const QString& prefix, std::span<const QPoint> points);
    QString DoublePointList(QString& out, const QString& prefix, std::span<const QPointF> points);
    QString NewArrayName(const QString& prefix);
    // Writes finished statement text (already indented lines) when active.
    void Append(const QString& lines);

private:
    void recordOpenDocuments();

    RecorderHooks m_hooks;
    bool m_recording = false;
    bool m_paused = false;
    QString m_script;
    int m_arrayCounter = 0;
    bool m_barWasVisible = false;
    std::vector<QString> m_imageVariables;
};

// The recorder's text of a value.
QString BoolText(int value);
// A Basic literal of a text: quotes doubled, CR and LF as Chr(13) and Chr(10).
QString BasicStringLiteral(const QString& text);
// A valid Basic name: letters, digits and "_" kept, anything else "_", "Img" before a
// leading digit or an empty name.
QString BasicIdentifier(const QString& word);
// The automation name of an image opened from `path`: the file name without blanks, cut at
// its first ".", as a Basic name that no recorded array name can take, and the counter.
QString AutomationNameFor(const QString& path, int counter);

bool IsRecording();
bool IsRecordingPaused();

// One entry per argument signature. `obj` is the reporting object's word.
int RecordCall(const QString& obj, const QString& method);
int RecordCallInt(const QString& obj, const QString& method, int n);
int RecordCall2Int(const QString& obj, const QString& method, int a, int b);
int RecordCall3Int(const QString& obj, const QString& method, int a, int b, int c);
int RecordCall4Int(const QString& obj, const QString& method, int a, int b, int c, int d);
int RecordCall5Int(const QString& obj, const QString& method, int a, int b, int c, int d, int e);
int RecordCall6Int(const QString& obj, const QString& method, int a, int b, int c, int d, int e, int f);
int RecordCallDbl(const QString& obj, const QString& method, double x);
int RecordCallStr(const QString& obj, const QString& method, const QString& s);
int RecordCall2Str(const QString& obj, const QString& method, const QString& s1, const QString& s2);
int RecordCallStr2Int(const QString& obj, const QString& method, const QString& path, int a, int b);
int RecordCallStr4Int(const QString& obj, const QString& method, const QString& path, int a, int b, int c, int d);
int RecordCallDblBool3Int(const QString& obj, const QString& method, double x, int flag, int a, int b, int c);
int RecordCall2IntBoolInt(const QString& obj, const QString& method, int a, int b, int flag, int c);
int RecordCall5IntBool(const QString& obj, const QString& method, int a, int b, int c, int d, int e, int flag);
int RecordCall3IntBool4Int(const QString& obj, const QString& method, int a, int b, int c, int flag, int d, int e,
                           int f, int g);
int RecordCall2Int2Dbl2Str(const QString& obj, const QString& method, int a, int b, double x, double y,
                           const QString& s1, const QString& s2);
int RecordCall2Dbl2Str(const QString& obj, const QString& method, double x, double y, const QString& s1,
                       const QString& s2);
int RecordCall4DblStr(const QString& obj, const QString& method, double w, double x, double y, double z,
                      const QString& s);
int RecordCall2Int3Str(const QString& obj, const QString& method, int a, int b, const QString& s1, const QString& s2,
                       const QString& s3);
int RecordCallImage(const QString& obj, const QString& method, const QString& image);
int RecordCall2Image(const QString& obj, const QString& method, const QString& image1, const QString& image2);
int RecordCall2ImageInt(const QString& obj, const QString& method, const QString& image1, const QString& image2,
                        int n);
int RecordCallImage4Int(const QString& obj, const QString& method, const QString& image, int a, int b, int c, int d);
// Operation 0 Cut, 1 Copy, 2 Clear; `plane` 0 to 4.
int RecordCutCopyClear(const QString& obj, int left, int top, int right, int bottom, int operation, int flag,
                       int plane);
// `values` holds width x width kernel values.
int RecordCall4IntLongArray(const QString& obj, const QString& method, int a, int width, int c, int d,
                            std::span<const int> values);
int RecordCall3PointPairs2Str(const QString& obj, const QString& method, std::span<const QPoint, 3> imagePoints,
                              std::span<const QPointF, 3> unitPoints, const QString& s1, const QString& s2);
// `plane` 0 to 4. kMsgNoMemory (reported) when the lists find no memory.
int RecordIntensityThreshold(const QString& obj, const QString& method, int plane, int count,
                             std::span<const RecordRange> ranges);
int RecordColorThreshold(const QString& obj, const QString& method, int plane, int flag, int count,
                         std::span<const RecordRange> ranges);
int RecordCompare(const QString& obj, const QString& method, const QString& image1, const QString& image2);
int RecordClassifyObjects(const QString& obj, const QString& s1, const QString& s2, const QString& s3,
                          std::span<const int, 10> values, const QString& s4);
int RecordAddTextAnnotation(const QString& obj, int a, int b, int c, int d, int e, const QString& s1,
                            const QString& s2, int f, int g, int h, int i, int j, int k, int l);
// `values` are the 11 integers of the annotation.
int RecordAddAnnotation(const QString& obj, std::span<const int, 11> values, int count, std::span<const QPoint> points);
int RecordDeleteAllAnnotations(const QString& obj);
int RecordNewImage(const QString& image);
int RecordOpenImage(const QString& image, const QString& path);
int RecordAcquire(const QString& image);
int RecordPasteToNewImage(const QString& image);
int RecordCallReturningImage(const QString& obj, const QString& newImage, const QString& method);
int RecordCallReturningImage2Int(const QString& obj, const QString& newImage, const QString& method, int a, int b);
// Written whenever a recording runs, paused or not.
int RecordCloseImage(const QString& image);
int RecordGetWorksheet();
int RecordOpenWorksheet(const QString& path);
