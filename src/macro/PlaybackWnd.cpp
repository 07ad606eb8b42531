/*
 * Runs the small modeless window shown during macro playback and turns its button into the end of
 * every macro. A button click goes to reject(), which QDialog also calls for Esc, so both ways
 * tell the framework host first and then close the dialog.
 */
#include "PlaybackWnd.h"

#include "framework/FrameworkHost.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

CPlaybackWnd::CPlaybackWnd(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(QStringLiteral("Playback in Progress..."));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_end = new QPushButton(QStringLiteral("&End Macro Playback"), this);
    m_end->setDefault(true);
    layout->addWidget(m_end);
    layout->addWidget(new QLabel(QStringLiteral("Press Esc to End Playback"), this));
    connect(m_end, &QPushButton::clicked, this, &CPlaybackWnd::reject);
}

QPoint CPlaybackWnd::TopRightOf(const QMainWindow* mainWindow)
{
    if (!mainWindow)
        return {};
    const QWidget* menu = mainWindow->menuWidget();
    // A missing or hidden menu bar takes no height, so the corner is then the window's own top
    // right.
    const int top = menu && menu->isVisible() ? menu->geometry().bottom() + 1 : 0;
    return mainWindow->mapToGlobal(QPoint(mainWindow->width(), top));
}

void CPlaybackWnd::Open(QMainWindow* mainWindow)
{
    adjustSize();
    show();
    // Placed once shown, when the frame around it is known.
    if (mainWindow)
        move(TopRightOf(mainWindow) - QPoint(frameGeometry().width(), 0));
    raise();
}

void CPlaybackWnd::reject()
{
    if (CFrameworkHost* app = FrameworkHost())
        app->OnMacroEnd();
    QDialog::reject();
}
