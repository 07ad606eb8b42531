#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The program's "Error" dialog: an icon, the read-only message text and OK; F1 and, for a
// message with a help topic, "Explain Further..." open its help.
class CErrorDialog : public QDialog {
    Q_OBJECT
public:
    explicit CErrorDialog(QWidget* parent = nullptr);
    void Setup(const QString& caption, const QString& text, int messageId, int iconId, bool helpFlag);
    QString Text() const;
    bool HelpFlag() const { return m_helpFlag; }

    // "&Explain Further...": the help topic of the message, or kMsgNoMoreHelp.
    void OnExplainFurther();
    QPushButton* ExplainButton() const { return m_explain; }

private:
    QLabel* m_icon;
    QPlainTextEdit* m_text;
    QPushButton* m_explain;
    int m_messageId = 0;
    bool m_helpFlag = false;
};
