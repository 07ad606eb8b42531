#pragma once
// Tools, Magnifying Glass: a modeless window showing part of the screen enlarged. A drag
// from its picture moves the sample area, the slider sets the enlargement (1 to 32), and
// while not dragged the picture is taken again every three seconds.
#include <QDialog>
#include <QPixmap>
#include <functional>
#include <vector>

class QLabel;
class QSlider;
class QTimer;

class CMagnifyingGlassDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 3000;
    static constexpr int kTemplate = 501;

    // The one glass: opened when none is up, else closed. 0 always: nothing here can fail
    // the way the command reports.
    static int Toggle(QWidget* frame);
    static CMagnifyingGlassDialog* Instance();

    // Reads a screen area (global coordinates); a null picture when the display does not
    // let programs read it. Tests replace it.
    static std::function<QPixmap(const QRect& area)>& ScreenReader();
    // Whether this display lets programs read what other programs show.
    static bool CanReadScreen();

    explicit CMagnifyingGlassDialog(QWidget* parent = nullptr);
    ~CMagnifyingGlassDialog() override;

    int Magnification() const { return m_magnification; }
    QSize SampleSize() const { return m_sample; }
    // The screen area the picture shows now.
    QRect SampleArea() const;
    bool IsDragging() const { return m_dragging; }
    QSlider* Slider() const { return m_slider; }
    QLabel* Picture() const { return m_picture; }
    QTimer* RefreshTimer() const { return m_timer; }

    // Takes the sample again and shows it.
    void Redraw();
    // The refresh timer's tick: a redraw unless a drag is on.
    void OnTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutPicture();
    void onSlider(int position);
    void moveCentre(const QPoint& global);
    void showOutline(bool shown);
    QRect screenOf(const QPoint& global) const;

    QSlider* m_slider;
    QLabel* m_picture;
    QTimer* m_timer;
    // The four sides of the sample's outline on the screen.
    std::vector<QWidget*> m_outline;
    bool m_outlineShown = false;
    QPoint m_centre;
    int m_magnification = 2;
    QSize m_sample;
    bool m_dragging = false;
};
