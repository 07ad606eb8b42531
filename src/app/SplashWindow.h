#pragma once
// The start-up picture ("index1.sov", any picture format whatever its extension) with the
// version drawn on it. It goes after 1500 ms or at the first key or click anywhere in the
// program, which it swallows; then the start-up tip may follow.
#include <QImage>
#include <QWidget>
#include <functional>

class CSplashWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowMs = 1500;

    // Whether a splash may be shown at all (not for automation, not with /NoSplash).
    static void SetSplashEnabled(bool enabled);
    // Shows the splash unless one is up or none may be; a picture that cannot be read is
    // said in a plain box and there is no splash.
    static void ShowSplashScreen(QWidget* owner);
    static CSplashWindow* Current();
    // Takes the splash down and calls the hide hook.
    static void HideSplashScreen();
    // Told once the splash is gone (the start-up tip).
    static std::function<void()>& AfterHide();
    // The picture's file; tests point it elsewhere.
    static QString& PicturePath();

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    explicit CSplashWindow(QImage picture, QWidget* owner);

    QImage m_picture;
};
