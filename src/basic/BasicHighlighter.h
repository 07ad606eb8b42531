#pragma once
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace basic {

// Colours Basic keywords, strings, numbers and comments in the macro editor.
class BasicHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit BasicHighlighter(QTextDocument* doc);

    static bool isKeyword(const QString& word);

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat m_keyword, m_string, m_number, m_comment;
};

} // namespace basic
