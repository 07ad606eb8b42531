#include "TipsFile.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <ctime>

namespace {

bool isTip(const QByteArray& piece)
{
    if (piece.isEmpty())
        return false;
    switch (piece.front()) {
    case ' ': case '\t': case '\n': case '\r': case ';':
        return false;
    default:
        return true;
    }
}

// The file is meant to be UTF-8; a tip that is not reads as Latin-1.
QString decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    return text;
}

// How many bytes at the end of a cut piece belong to a character it cut in two.
int incompleteTail(const QByteArray& piece)
{
    for (int back = 1; back <= 3 && back <= piece.size(); ++back) {
        const auto c = static_cast<unsigned char>(piece[piece.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for the lead
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace

bool CTipsFile::Open(const QString& path)
{
    m_file.close();
    m_file.setFileName(path);
    // Only a regular file: a pipe or a device would hang the read.
    return QFileInfo(path).isFile() && m_file.open(QIODevice::ReadOnly);
}

bool CTipsFile::Seek(qint64 position)
{
    return m_file.isOpen() && position >= 0 && m_file.seek(position);
}

bool CTipsFile::readPiece(QByteArray* piece)
{
    *piece = m_file.readLine(kMaxPiece + 1);
    if (piece->isEmpty())
        return false;
    if (!piece->endsWith('\n') && piece->size() == kMaxPiece) {
        // The next piece starts with the character this one would have cut.
        if (const int tail = incompleteTail(*piece); tail > 0 && tail < piece->size()) {
            piece->chop(tail);
            m_file.seek(m_file.pos() - tail);
        }
    }
    return true;
}

CTipsFile::Result CTipsFile::NextTip(QString* tip)
{
    if (!m_file.isOpen())
        return Result::NoTip;
    const qint64 start = m_file.pos();
    bool wrapped = false;
    QByteArray piece;
    for (;;) {
        if (wrapped && m_file.pos() >= start)
            return Result::NoTip;
        if (!readPiece(&piece)) {
            if (wrapped)
                return Result::NoTip;
            if (!m_file.seek(0))
                return Result::RewindFailed;
            wrapped = true;
            continue;
        }
        if (isTip(piece)) {
            if (tip)
                *tip = decode(piece);
            return Result::Tip;
        }
    }
}

QString CTipsFile::TimeStamp(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QString();
    const std::time_t t = static_cast<std::time_t>(info.lastModified().toSecsSinceEpoch());
    QString text = QString::fromLatin1(std::ctime(&t));
    while (text.endsWith('\n'))
        text.chop(1);
    return text;
}
