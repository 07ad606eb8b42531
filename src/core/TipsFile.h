#pragma once
// The Tip of the Day's file: one tip a line, read in pieces of at most 999 bytes (the rest
// of a longer line is the next piece). A line that starts with a blank, a tab, a line end
// or ";" is no tip. The read position is a byte offset, so it can be kept between runs.
#include <QFile>
#include <QString>

class CTipsFile {
public:
    static constexpr qint64 kMaxPiece = 999;

    enum class Result { Tip, NoTip, RewindFailed };

    bool Open(const QString& path);
    bool IsOpen() const { return m_file.isOpen(); }
    // False when the position cannot be reached.
    bool Seek(qint64 position);
    qint64 Position() const { return m_file.isOpen() ? m_file.pos() : 0; }
    // The next tip from the read position on, its line end dropped; after the end the file
    // starts again from the top, and a whole pass without a tip gives NoTip.
    Result NextTip(QString* tip);

    // The file's modification time as the C library's ctime text without its line end;
    // empty when the file cannot be read.
    static QString TimeStamp(const QString& path);

private:
    // One piece from the read position; false at the end of the file.
    bool readPiece(QByteArray* piece);

    QFile m_file;
};
