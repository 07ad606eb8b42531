/*
 * Shows the program's messages as modal dialogs, each call returning once the user has answered,
 * and maps the prompter's own button and icon values to those of QMessageBox and back.
 */
#include "WidgetPrompter.h"

#include "ErrorDialog.h"

#include "core/MessageIds.h"
#include "core/StringTable.h"

#include <QApplication>
#include <QMessageBox>

void CWidgetPrompter::ErrorDialog(const QString& caption, const QString& text, int messageId, int iconId, bool helpFlag)
{
    CErrorDialog dlg(QApplication::activeWindow());
    dlg.Setup(caption, text, messageId, iconId, helpFlag);
    dlg.exec();
}

int CWidgetPrompter::MessageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon, bool parentless)
{
    // The active window becomes the parent, which keeps the box above it; parentless makes it a
    // top-level window of its own. With no active window both come to the same.
    QMessageBox box(parentless ? nullptr : QApplication::activeWindow());
    box.setText(text);
    box.setWindowTitle(caption.isEmpty() ? StringTable::Get(kTextProductName) : caption);
    switch (icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::None: break;
    }
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::AbortRetryIgnore:
        box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case Buttons::RetryCancel: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    }
    // Cancel has no case of its own: it falls to the default, as would a result that matches none
    // of the listed buttons, so a caller gets Cancel for whatever is not a clear answer.
    switch (box.exec()) {
    case QMessageBox::Ok: return Ok;
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    case QMessageBox::Retry: return Retry;
    case QMessageBox::Abort: return Abort;
    case QMessageBox::Ignore: return Ignore;
    default: return Cancel;
    }
}

void CWidgetPrompter::Beep() { QApplication::beep(); }
