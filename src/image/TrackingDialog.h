#pragma once
// The modeless Edge Tracking / Line Tracking dialog: a start point and direction typed in or
// clicked and dragged on the image, automatic runs, single steps forward and back, and
// manual steps by button or Ctrl and the numeric keypad. Mouse mode 8 while it is open.
#include "TrackCommand.h"

#include "framework/ToolDialog.h"

#include <memory>

class CImageDoc;
class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QPushButton;

class CTrackingDialog : public CModelessToolDialog, public ITrackerDialog {
    Q_OBJECT
public:
    // The eight directions, N first and clockwise, as steps with y growing downwards.
    static CIntPoint DirectionStep(int index);
    // The index of a step, N when it is none of the eight.
    static int DirectionIndex(CIntPoint step);
    // The direction of a drag from `from` to `to`.
    static CIntPoint DragDirection(CIntPoint from, CIntPoint to);

    CTrackingDialog(CImageDoc& doc, bool edgeMode);
    ~CTrackingDialog() override;

    // The image view's relays in mouse mode 8.
    void SetStartPoint(CIntPoint image);
    void DragTo(CIntPoint image);
    void ButtonReleased();

    void ShowTrackerPosition(CIntPoint current, CIntPoint lastStep) override;
    // Esc during a run only stops it.
    void reject() override;

    CTracker& Tracker() { return *m_tracker; }
    bool IsRunning() const { return m_running; }
    int DirectionIndexShown() const { return m_direction; }
    QLineEdit* XEdit() const { return m_x; }
    QLineEdit* YEdit() const { return m_y; }
    QButtonGroup* Directions() const { return m_directions; }
    QPushButton* Button(int id) const;

    // Control ids of the buttons.
    enum : int { kNorth = 103, kNorthWest = 110, kStart = 111, kStop = 112, kForward = 118, kBack = 119,
                 kSettings = 1118, kClose = 2, kHelp = 57670 };

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void enableControls(bool enable);
    void readControls();
    void showControls();
    void edited();
    void onStart();
    void manualStep(int index);

    CImageDoc& m_doc;
    bool m_edge;
    CIntPoint m_startPixel;
    double m_xValue = 0, m_yValue = 0;
    int m_direction = -1;
    bool m_busy = true;
    bool m_running = false;
    int m_savedMouseMode = 0;
    std::unique_ptr<CImageTrackerHost> m_host;
    std::unique_ptr<CTracker> m_tracker;
    QLineEdit* m_x = nullptr;
    QLineEdit* m_y = nullptr;
    QButtonGroup* m_directions = nullptr;
    std::vector<std::pair<int, QPushButton*>> m_buttons;
};

// Track Edges and Track Lines of the Measurements menu: the dialog on the image, over an
// undo snapshot. 0 or the reported failure.
int OnTrackCommand(CImageDoc& doc, bool edgeMode);
