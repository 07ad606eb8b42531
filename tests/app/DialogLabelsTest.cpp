// Every label of every dialog the program shows: a mnemonic in its text reaches a control.
#include "analysis/ColumnSelectDialog.h"
#include "app/TeskApp.h"
#include "framework/CommandIds.h"
#include "framework/CommandRouter.h"
#include "framework/CommandTable.h"
#include "framework/DocTemplate.h"
#include "framework/ErrorDialog.h"
#include "framework/MainFrame.h"
#include "kit/KitDlgSelectSource.h"
#include "macro/PlaybackWnd.h"

#include "ShellFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <map>
#include <set>

namespace {

// The text shows a mnemonic: an "&" before a character, not "&&".
bool HasMnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&') {
            if (text[i + 1] != '&')
                return true;
            ++i;
        }
    return false;
}

// The labels of a window whose mnemonic leads nowhere, as "window: label".
QStringList LabelsWithoutBuddy(const QWidget* window)
{
    QStringList bad;
    for (const QLabel* l : window->findChildren<QLabel*>())
        if (l->textFormat() != Qt::RichText && HasMnemonic(l->text()) && !l->buddy())
            bad << window->metaObject()->className() + QStringLiteral(" \"") + window->windowTitle() + "\": "
                       + l->text();
    return bad;
}

// Looks at every window that appears and sends it away again at once.
class WindowWatcher : public QObject {
public:
    explicit WindowWatcher(QWidget* mainWindow) : m_main(mainWindow) { qApp->installEventFilter(this); }
    ~WindowWatcher() override { qApp->removeEventFilter(this); }

    std::map<QString, int> seen; // class name and title -> times
    QStringList bad;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show || !o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow() || w == m_main || w->inherits("QMenu") || w->inherits("QToolTip")
            || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
            return false;
        const QString name = w->metaObject()->className() + QStringLiteral(" \"") + w->windowTitle() + '"';
        if (seen[name]++ == 0)
            bad << LabelsWithoutBuddy(w);
        const QPointer<QWidget> target = w;
        QTimer::singleShot(0, w, [target] {
            if (!target)
                return;
            if (auto* d = qobject_cast<QDialog*>(target.data()))
                d->reject();
            else
                target->close();
        });
        return false;
    }

private:
    QWidget* m_main;
};

// The whole program, with its own document kinds.
using DialogLabelsTest = ShellTest;

TEST_F(DialogLabelsTest, EveryMnemonicOfADialogLabelReachesAControl)
{
    frame->show();
    WindowWatcher watcher(frame);
    // Commands that would leave the program or start others; those that load the scanner
    // and printing systems, which the sanitizer reports for leaks of their own (the kit's
    // Select Source dialog is looked at below; the print dialogs are Qt's).
    const std::set<int> skipped = {kCmdFileExit,    kCmdToolsRunCorvane,  kCmdToolsRunDravix,
                                   kCmdFileAcquire, kCmdFileSelectSource, kCmdFilePrint,
                                   kCmdFilePrintPreview, kCmdFilePageSetup};
    const auto windows = [&] {
        std::vector<CDocument*> docs;
        CDocument* image = app->ImageTemplate()->Documents().value(0);
        if (!image)
            image = app->ImageTemplate()->OpenDocumentFile(QString());
        if (app->ImageTemplate()->Documents().size() < 2)
            app->ImageTemplate()->OpenDocumentFile(QString());
        CDocument* worksheet = app->GetWorksheetDoc();
        return std::vector<CDocument*>{image, worksheet};
    };
    for (int pass = 0; pass < 2; ++pass)
        for (int id : CommandTable::AllCommandIds()) {
            if (skipped.count(id))
                continue;
            CDocument* active = windows()[std::size_t(pass)];
            ASSERT_TRUE(active);
            frame->ActivateDocumentFrame(active);
            router->Execute(id);
            Flush();
        }
    // The sweep reaches the program's own dialogs of every folder.
    for (const char* expected : {"CAboutDialog", "CCustomizeToolbarDialog", "CMeasurementSettingsSheet",
                                 "CSheetFormatDialog", "CSheetSortDialog", "QDialog \"Open Image\"",
                                 "QDialog \"Save Image As\"", "QDialog \"Resize\""}) {
        const bool found = std::any_of(watcher.seen.begin(), watcher.seen.end(),
                                       [&](const auto& s) { return s.first.startsWith(expected); });
        EXPECT_TRUE(found) << expected;
    }
    EXPECT_TRUE(watcher.bad.isEmpty()) << watcher.bad.join('\n').toStdString();
}

TEST_F(DialogLabelsTest, DialogsOpenedFromOtherDialogsToo)
{
    std::vector<std::unique_ptr<QWidget>> dialogs;
    dialogs.push_back(std::make_unique<CColumnSelectDialog>("Area", 3));
    dialogs.push_back(std::make_unique<CErrorDialog>());
    dialogs.push_back(std::make_unique<CKitSelectSourceDialog>(nullptr, std::vector<KitTwainSource>(2), 0));
    dialogs.push_back(std::make_unique<CPlaybackWnd>());
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d->metaObject()->className());
        d->show();
        EXPECT_GT(d->findChildren<QLabel*>().size() + d->findChildren<QAbstractButton*>().size(), 0u);
        const QStringList bad = LabelsWithoutBuddy(d.get());
        EXPECT_TRUE(bad.isEmpty()) << bad.join('\n').toStdString();
    }
}

} // namespace
