#pragma once
#include "MacroRunner.h"
#include "TextSearch.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <functional>

namespace basic {

class BasicHighlighter;

// The macro editor: Basic text with line numbers and highlighting, the execution and error
// line markers, find, and the requests the program makes of an editor (save, run, pause,
// halt, questions about the run, set code, caption, may close).
class MacroEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    // Results of queryClose, as the program expects them.
    enum CloseAnswer { MayClose = 0, Cancelled = 1, Running = -1 };

    explicit MacroEditor(QWidget* parent = nullptr);
    ~MacroEditor() override;

    // The runner that runs this editor's code; by default one of the editor's own.
    void setRunner(MacroRunner* runner);
    MacroRunner* runner() const { return m_runner; }
    void setHost(Host* host);

    // Requests. The host writes the file (Host::writeFile); without a host nothing is saved.
    bool save();
    bool saveAs(const QString& startDir = QString());
    bool run();
    bool pause();
    bool halt();
    bool isRunning() const;
    bool isPaused() const;
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& path);
    QString evaluate(const QString& expression);
    void setCode(const QString& text);
    QString caption() const;
    void setUntitledName(const QString& name);
    void setApplicationName(const QString& name);
    QString applicationName() const { return m_appName; }
    void setStartCode(const QString& code) { m_startCode = code; }
    QString startCode() const { return m_startCode; }
    int queryClose();

    // Reads a macro file: UTF-8, or Windows-1252 when the bytes are no UTF-8.
    bool loadFile(const QString& path, QString* error = nullptr);
    // Finds the text from the cursor on; wraps around once. False when it is nowhere.
    bool find(const QString& text, QTextDocument::FindFlags flags = {});
    // Selects the next match; false, and the selection kept, when there is none.
    bool findNext(const QString& what, const SearchOptions& options);
    // Replaces the selection when it is a match, then selects the next one. False when
    // nothing is left to find.
    bool replaceNext(const QString& what, const QString& with, const SearchOptions& options);
    // Every match, as one undo step; returns how many.
    int replaceAll(const QString& what, const QString& with, const SearchOptions& options);
    // What a find starts with: the selected text (of one line), else the word at the cursor.
    QString searchSeed() const;

    // Markers: 0 clears. The execution line is shown while paused, the error line after an error.
    void setExecutionLine(int line);
    void setErrorLine(int line);
    int executionLine() const { return m_execLine; }
    int errorLine() const { return m_errorLine; }
    void gotoLine(int line);

    // Tests and the program choose where Save As writes (default: the file dialog).
    void setSaveFileChooser(std::function<QString(const QString& startDir)> chooser) { m_chooser = std::move(chooser); }

    int lineNumberAreaWidth() const;
    void paintLineNumbers(QPaintEvent* event);

signals:
    void captionChanged(const QString& caption);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMarkers();
    void onRunStarted(QObject* doc);
    void onRunPaused(QObject* doc);
    void onRunResumed(QObject* doc);
    void onRunEnded(QObject* doc);
    void onRunError(QObject* doc, int line, const QString& message);

    QWidget* m_gutter = nullptr;
    BasicHighlighter* m_highlighter = nullptr;
    MacroRunner* m_runner = nullptr;
    MacroRunner* m_ownRunner = nullptr;
    Host* m_host = nullptr;
    QString m_fileName;
    QString m_untitled;
    QString m_appName = QStringLiteral("Velmora Pro");
    QString m_startCode;
    bool m_readOnlyBeforeRun = false;
    int m_execLine = 0;
    int m_errorLine = 0;
    std::function<QString(const QString&)> m_chooser;
    QList<QMetaObject::Connection> m_runnerConnections;
};

} // namespace basic
