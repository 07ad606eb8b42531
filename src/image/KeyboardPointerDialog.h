#pragma once
// Tools > Keyboard Pointer: a location typed or stepped in the image's units, and the mouse
// pointer moved there, or a left click, a right click or a drag sent there to the image
// view, as the mouse would send them, so that each acts through the current mouse mode.
#include <QDialog>
#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <functional>

class CImageDoc;
class CImageView;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

class CKeyboardPointerDialog : public QDialog {
    Q_OBJECT
public:
    // The image the dialog acts on: the active one, else the first open one, else none.
    using ImageFinder = std::function<CImageDoc*()>;

    CKeyboardPointerDialog(ImageFinder findImage, QWidget* parent = nullptr);
    ~CKeyboardPointerDialog() override;

    // The one dialog: opened when closed, closed when open. 0.
    static int Toggle(QWidget* frame, ImageFinder findImage);
    static CKeyboardPointerDialog* Instance();

    // Each 0 or the reported message id.
    int OnLeftClick();
    int OnRightClick();
    int OnDragTo();

    QDoubleSpinBox* XBox() const { return m_x; }
    QDoubleSpinBox* YBox() const { return m_y; }
    QLineEdit* LastXBox() const { return m_lastX; }
    QLineEdit* LastYBox() const { return m_lastY; }
    QPushButton* LeftButton() const { return m_left; }
    QPushButton* RightButton() const { return m_right; }
    QPushButton* DragButton() const { return m_drag; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Reads the location and converts it for the image's first view; with `clicked` it
    // becomes the last location. 0 or kMsgPointerNeedsImage (reported).
    int UpdateLocation(bool clicked);
    void OnLocationChanged();
    // Move, press and release of `button` at the location.
    int Click(Qt::MouseButton button);
    void Send(QEvent::Type type, const QPoint& client, Qt::MouseButton button, Qt::MouseButtons buttons);

    ImageFinder m_findImage;
    QDoubleSpinBox* m_x;
    QDoubleSpinBox* m_y;
    QLineEdit* m_lastX;
    QLineEdit* m_lastY;
    QPushButton* m_left;
    QPushButton* m_right;
    QPushButton* m_drag;
    QPointer<CImageView> m_view;
    QPointer<CImageDoc> m_doc;
    QPoint m_point;     // the location in the view's client area
    QPoint m_imagePoint;
    QPoint m_lastPoint; // where the next drag starts
    bool m_hasLastPoint = false;
    bool m_ready = false;
};
