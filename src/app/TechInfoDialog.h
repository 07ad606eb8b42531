#pragma once
// "Additional Technical Information": the components' versions and the self-test's report.
#include <QDialog>

class QPlainTextEdit;

class CTechInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit CTechInfoDialog(QWidget* parent = nullptr);
    // The versions and the report, lines ending in "\r\n".
    static QString Text();
    QPlainTextEdit* Edit() const { return m_edit; }

private:
    QPlainTextEdit* m_edit;
};
