/*
 * Shows Basic source in a plain-text widget with a painted line-number gutter and hands that text
 * to a runner for execution. Control goes out through run, pause and halt, and comes back through
 * queued runner signals, which set the markers and lock the text during a run. A runner may serve
 * several editors, so the signal handlers compare the document they are given with this editor.
 * Text is held with LF line ends and written with CR LF. The constructor must create the editor's
 * own runner before setRunner can fall back on it.
 */
#include "MacroEditor.h"

#include "BasicHighlighter.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QStringDecoder>
#include <QTextBlock>

namespace basic {

namespace {

// Holds no painting logic of its own: the block geometry it needs is protected in QPlainTextEdit,
// so width and drawing are asked of the editor.
class LineNumberArea : public QWidget {
public:
    explicit LineNumberArea(MacroEditor* editor) : QWidget(editor), m_editor(editor) {}
    QSize sizeHint() const override { return QSize(m_editor->lineNumberAreaWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* event) override { m_editor->paintLineNumbers(event); }

private:
    MacroEditor* m_editor;
};

// Windows-1252 where it differs from Latin-1 (0x80 to 0x9F).
QString DecodeWindows1252(const QByteArray& bytes)
{
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
        0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString s;
    s.reserve(bytes.size());
    for (const char ch : bytes) {
        // Plain char may be signed, and a negative value would miss the range test and index
        // outside the table. Byte 0x80 takes entry 0; bytes outside 0x80 to 0x9F equal their code
        // point.
        const uchar b = uchar(ch);
        s += (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
    }
    return s;
}

// Shared by the editors of the process and only counted up, so the default names Macro1, Macro2
// and so on are not handed out twice.
int s_untitledCounter = 0;

} // namespace

MacroEditor::MacroEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setTabStopDistance(fontMetrics().horizontalAdvance(' ') * 4);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    m_gutter = new LineNumberArea(this);
    m_highlighter = new BasicHighlighter(document());
    m_untitled = QString("Macro%1").arg(++s_untitledCounter);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(lineNumberAreaWidth(), 0, 0, 0); });
    // A non-zero dy is a scroll, so the pixels already painted are moved; otherwise just the strip
    // beside the changed text is repainted.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy)
            m_gutter->scroll(0, dy);
        else
            m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    });
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
    m_ownRunner = new MacroRunner(this);
    setRunner(m_ownRunner);
}

MacroEditor::~MacroEditor()
{
    // Cut first, so that no runner notification reaches an editor that is being torn down.
    for (const auto& c : m_runnerConnections)
        disconnect(c);
    if (m_runner && m_runner->isRunning(this)) {
        m_runner->requestHalt();
        // The run is still on the stack below us: our own runner goes once it has ended.
        if (m_runner == m_ownRunner) {
            // As a child the runner would be deleted along with the editor, while its macro is
            // still executing. Without a parent it lives until runEnded.
            m_ownRunner->setParent(nullptr);
            connect(m_ownRunner, &MacroRunner::runEnded, m_ownRunner, &QObject::deleteLater);
        }
    }
}

void MacroEditor::setRunner(MacroRunner* runner)
{
    // Only the current runner may drive the markers and the read-only state, so the old
    // connections go before the new ones are made.
    for (const auto& c : m_runnerConnections)
        disconnect(c);
    m_runnerConnections.clear();
    m_runner = runner ? runner : m_ownRunner;
    m_runner->setHostName(m_appName);
    // Without a host of its own the editor leaves the runner's host as it is, which matters when
    // the runner is shared.
    if (m_host)
        m_runner->setHost(m_host);
    m_runnerConnections << connect(m_runner, &MacroRunner::runStarted, this, &MacroEditor::onRunStarted)
                        << connect(m_runner, &MacroRunner::runPaused, this, &MacroEditor::onRunPaused)
                        << connect(m_runner, &MacroRunner::runResumed, this, &MacroEditor::onRunResumed)
                        << connect(m_runner, &MacroRunner::runEnded, this, &MacroEditor::onRunEnded)
                        << connect(m_runner, &MacroRunner::runError, this, &MacroEditor::onRunError);
}

void MacroEditor::setHost(Host* host)
{
    m_host = host;
    m_runner->setHost(host);
}

bool MacroEditor::save()
{
    if (m_fileName.isEmpty())
        return saveAs();
    // Macro files keep the CR LF line ends of the files written elsewhere.
    QString text = toPlainText();
    // Loading and setCode reduce CR LF to LF, so this does not double the CR. The bytes written
    // are UTF-8 even when the file was read as Windows-1252.
    text.replace("\n", "\r\n");
    if (!m_host || !m_host->writeFile(m_fileName, text.toUtf8()))
        return false;
    // Reached only after a successful write; after a failure the text still counts as modified and
    // queryClose asks again.
    document()->setModified(false);
    return true;
}

namespace {

QString chooseSaveFile(QWidget* parent, const QString& startDir)
{
    QFileDialog dialog(parent, MacroEditor::tr("Save Macro As"), startDir, MacroEditor::tr("Basic macros (*.bas)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The overwrite question must be about the file that will be written.
    dialog.setDefaultSuffix(QStringLiteral("bas"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace

bool MacroEditor::saveAs(const QString& startDir)
{
    QString chosen = m_chooser ? m_chooser(startDir) : chooseSaveFile(this, startDir);
    if (chosen.isEmpty())
        return false;
    // Saved under the "*.bas" filter, a name without an extension is a macro file.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".bas");
    const QString previous = m_fileName;
    // save() writes to m_fileName, so the new name must be in place first; it is not empty, so
    // save() does not call back here. A failed write restores the old name.
    m_fileName = chosen;
    if (!save()) {
        m_fileName = previous;
        return false;
    }
    emit captionChanged(caption());
    return true;
}

bool MacroEditor::run()
{
    // Resuming goes on with the code parsed at the start; the text is not loaded again.
    if (m_runner->isPaused(this)) {
        m_runner->resume();
        return true;
    }
    // Must come before start(), which emits runError directly when the code does not parse;
    // clearing afterwards would wipe the new marker.
    setErrorLine(0);
    // Set again for each run, because another editor sharing the runner may have left its own
    // start code and name there.
    m_runner->setPrelude(m_startCode);
    m_runner->setHostName(m_appName);
    return m_runner->start(this, toPlainText());
}

bool MacroEditor::pause()
{
    if (!m_runner->isRunning(this) || m_runner->isPaused(this))
        return false;
    // True means the pause was requested; the execution line appears later, when runPaused
    // arrives.
    m_runner->requestPause();
    return true;
}

bool MacroEditor::halt()
{
    if (!m_runner->isRunning(this))
        return false;
    m_runner->requestHalt();
    return true;
}

bool MacroEditor::isRunning() const
{
    return m_runner->isRunning(this);
}

bool MacroEditor::isPaused() const
{
    return m_runner->isPaused(this);
}

void MacroEditor::setFileName(const QString& path)
{
    m_fileName = path;
    emit captionChanged(caption());
}

QString MacroEditor::evaluate(const QString& expression)
{
    return m_runner->interpreter().evaluate(expression);
}

void MacroEditor::setCode(const QString& text)
{
    QString t = text;
    // The pair goes first: "a\r\nb" becomes "a\nb", while replacing single CRs first would leave
    // an empty line between them.
    t.replace("\r\n", "\n").replace('\r', '\n');
    setPlainText(t);
    document()->setModified(true);
}

QString MacroEditor::caption() const
{
    return m_fileName.isEmpty() ? m_untitled : QFileInfo(m_fileName).fileName();
}

void MacroEditor::setUntitledName(const QString& name)
{
    m_untitled = name;
    emit captionChanged(caption());
}

void MacroEditor::setApplicationName(const QString& name)
{
    m_appName = name;
    m_runner->setHostName(name);
}

int MacroEditor::queryClose()
{
    // Tested before the modified flag, so a running macro prevents closing even when there is
    // nothing to save.
    if (isRunning())
        return Running;
    if (!document()->isModified())
        return MayClose;
    const int answer = m_host ? m_host->msgBox(QString("Save changes to %1?").arg(caption()),
                                               vbYesNoCancel | vbExclamation, m_appName)
                              : vbNo;
    if (answer == vbCancel)
        return Cancelled;
    // A failed write or a dismissed Save As counts as Cancelled, so the editor is not closed with
    // its changes unsaved.
    if (answer == vbYes && !save())
        return Cancelled;
    return MayClose;
}

bool MacroEditor::loadFile(const QString& path, QString* error)
{
    // A pipe or a device would block the open, or never end.
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = tr("%1 is not a file").arg(path);
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    // Stateless makes a sequence cut off at the end of the file an error, not a state waiting for
    // more bytes, so such a file also falls back to Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = DecodeWindows1252(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace("\r\n", "\n").replace('\r', '\n');
    setPlainText(text);
    document()->setModified(false);
    // Name and text change only once the file has been read, so a failed load leaves the editor as
    // it was.
    m_fileName = path;
    emit captionChanged(caption());
    return true;
}

bool MacroEditor::find(const QString& text, QTextDocument::FindFlags flags)
{
    SearchOptions o;
    o.matchCase = flags.testFlag(QTextDocument::FindCaseSensitively);
    o.wholeWord = flags.testFlag(QTextDocument::FindWholeWords);
    o.up = flags.testFlag(QTextDocument::FindBackward);
    return findNext(text, o);
}

bool MacroEditor::findNext(const QString& what, const SearchOptions& options)
{
    const QTextCursor c = textCursor();
    const TextMatch m = FindText(toPlainText(), what, c.selectionStart(), c.selectionEnd(), options);
    if (!m.found())
        return false;
    QTextCursor sel(document());
    sel.setPosition(m.start);
    // The anchor stays at the start and the cursor goes to the end: a match at 4 of length 3
    // selects positions 4 to 7.
    sel.setPosition(m.start + m.length, QTextCursor::KeepAnchor);
    setTextCursor(sel);
    return true;
}

bool MacroEditor::replaceNext(const QString& what, const QString& with, const SearchOptions& options)
{
    // The read-only flag stops typing but not edits through a QTextCursor, so it is tested here to
    // keep the text fixed during a run.
    if (isReadOnly())
        return false;
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    if (MatchesAt(toPlainText(), what, start, c.selectionEnd() - start, options)) {
        c.insertText(with);
        setTextCursor(c);
    }
    // Only the case and whole-word choices are passed on; the direction in options has no effect
    // here.
    return findNext(what, SearchOptions{options.matchCase, options.wholeWord, false});
}

int MacroEditor::replaceAll(const QString& what, const QString& with, const SearchOptions& options)
{
    if (isReadOnly())
        return 0;
    const QList<int> starts = FindAll(toPlainText(), what, options);
    if (starts.isEmpty())
        return 0;
    QTextCursor c(document());
    c.beginEditBlock();
    // From the end, so the earlier positions stay valid.
    for (auto it = starts.crbegin(); it != starts.crend(); ++it) {
        // With matches at 0 and 5, replacing two characters by three at 0 first would move the
        // second match to 6.
        c.setPosition(*it);
        c.setPosition(*it + int(what.size()), QTextCursor::KeepAnchor);
        c.insertText(with);
    }
    c.endEditBlock();
    return int(starts.size());
}

QString MacroEditor::searchSeed() const
{
    const QTextCursor c = textCursor();
    if (c.hasSelection()) {
        // A selection over lines is no search text; the editor uses U+2029 between them.
        const QString sel = c.selectedText();
        if (!sel.contains(QChar::ParagraphSeparator))
            return sel;
    }
    const QTextBlock b = c.block();
    // WordAt gets a column within the line: position 25 in a block that starts at 20 is column 5.
    return WordAt(b.text(), c.position() - b.position());
}

void MacroEditor::setExecutionLine(int line)
{
    m_execLine = line;
    updateMarkers();
    if (line > 0)
        gotoLine(line);
}

void MacroEditor::setErrorLine(int line)
{
    m_errorLine = line;
    updateMarkers();
    if (line > 0)
        gotoLine(line);
}

void MacroEditor::gotoLine(int line)
{
    // Lines count from 1 and blocks from 0. A line past the end gives an invalid block and leaves
    // the cursor alone.
    const QTextBlock b = document()->findBlockByNumber(line - 1);
    if (!b.isValid())
        return;
    QTextCursor c(b);
    setTextCursor(c);
    centerCursor();
}

void MacroEditor::updateMarkers()
{
    // setExtraSelections replaces the whole list, so both markers are rebuilt even when one has
    // changed.
    QList<QTextEdit::ExtraSelection> marks;
    auto mark = [&](int line, const QColor& colour) {
        const QTextBlock b = document()->findBlockByNumber(line - 1);
        if (line <= 0 || !b.isValid())
            return;
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(b);
        s.format.setBackground(colour);
        // The cursor selects no text; this property is what tints the full width of the line.
        s.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks << s;
    };
    mark(m_errorLine, QColor(255, 200, 200));
    mark(m_execLine, QColor(255, 255, 160));
    setExtraSelections(marks);
}

void MacroEditor::onRunStarted(QObject* doc)
{
    if (doc != this)
        return;
    // Remembered so that an editor that was read-only before the run stays so after it.
    m_readOnlyBeforeRun = isReadOnly();
    setReadOnly(true);
}

void MacroEditor::onRunPaused(QObject* doc)
{
    if (doc == this)
        setExecutionLine(m_runner->pausedLine());
}

void MacroEditor::onRunResumed(QObject* doc)
{
    if (doc == this)
        setExecutionLine(0);
}

void MacroEditor::onRunEnded(QObject* doc)
{
    if (doc != this)
        return;
    // Needed here too, because a run halted while paused ends without runResumed. The error line
    // stays.
    setExecutionLine(0);
    setReadOnly(m_readOnlyBeforeRun);
}

void MacroEditor::onRunError(QObject* doc, int line, const QString&)
{
    if (doc == this)
        setErrorLine(line);
}

int MacroEditor::lineNumberAreaWidth() const
{
    int digits = 1;
    // 1234 is divided three times, giving 4 digits. At least three are reserved, so the width
    // holds still up to 999 lines.
    for (int max = qMax(1, blockCount()); max >= 10; max /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(3, digits);
}

void MacroEditor::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect cr = contentsRect();
    m_gutter->setGeometry(QRect(cr.left(), cr.top(), lineNumberAreaWidth(), cr.height()));
}

void MacroEditor::paintLineNumbers(QPaintEvent* event)
{
    QPainter p(m_gutter);
    p.fillRect(event->rect(), palette().window());
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber() + 1;
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    while (block.isValid() && top <= event->rect().bottom()) {
        // Blocks above the dirty area or hidden are not drawn, but still advance the number and
        // the position.
        if (block.isVisible() && bottom >= event->rect().top()) {
            p.setPen(number == m_execLine ? Qt::black : Qt::darkGray);
            p.drawText(0, top, m_gutter->width() - 4, fontMetrics().height(), Qt::AlignRight, QString::number(number));
        }
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
        ++number;
    }
}

} // namespace basic
