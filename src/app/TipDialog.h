#pragma once
// "Tip of the Day": one tip of "tips.txt" at a time. Where the reading stopped is kept
// between runs ("Tip"/"FilePos"), and starts over when the file changes ("Tip"/"TimeStamp").
#include "core/TipsFile.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class CTipDialog : public QDialog {
    Q_OBJECT
public:
    // Reads the first tip at once, so that even a dialog never shown moves on by one.
    explicit CTipDialog(QWidget* parent = nullptr);
    // Keeps the read position.
    ~CTipDialog() override;

    // "Tip"/"StartUp" 0 or missing.
    bool ShowAtStartup() const;
    QString TipText() const;
    QPushButton* NextButton() const { return m_next; }
    QCheckBox* StartUpBox() const { return m_startUp; }

    // "tips.txt" of the program's data folder; tests point it elsewhere.
    static QString& TipsPath();

    void NextTip();
    // Close stores the check box; Esc does not.
    void accept() override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void showTip(CTipsFile::Result result, const QString& tip);

    CTipsFile m_file;
    QLabel* m_tip;
    QCheckBox* m_startUp;
    QPushButton* m_next;
    QWidget* m_header;
};
