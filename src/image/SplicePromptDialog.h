#pragma once
// The small modeless window that says which registration point a splice wants next; its
// Cancel ends the point collection.
#include "framework/ToolDialog.h"

class QLabel;
class QPushButton;

class SplicePromptDialog : public CToolDialog {
    Q_OBJECT
public:
    explicit SplicePromptDialog(const QString& prompt, QWidget* parent = nullptr);

    void SetPrompt(const QString& prompt);
    QString Prompt() const;
    QPushButton* CancelButton() const { return m_cancel; }
    // Beside the active image window, as when it opened.
    void PlaceBesideActiveFrame() { CToolDialog::OnInitDialog(); }

protected:
    // Cancel, Esc and the close box all end the collection.
    void reject() override;

private:
    QLabel* m_text;
    QPushButton* m_cancel;
};
