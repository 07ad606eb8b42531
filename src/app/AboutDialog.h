#pragma once
#include <QDialog>
#include <functional>

class QPushButton;

// Help > About: the program's name and version, and the way to the diagnostics.
class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDialog(QWidget* parent = nullptr);
    // The Diagnostics button opens this; without one the button is grey.
    void SetDiagnostics(std::function<void()> show);
    QString VersionText() const;
    QPushButton* DiagnosticsButton() const { return m_diagnostics; }

private:
    std::function<void()> m_showDiagnostics;
    QPushButton* m_diagnostics;
};
