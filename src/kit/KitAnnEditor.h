#pragma once
// The editing object (type 16): the tools, the selection with its handles, moving and
// resizing, the text edits and the one-level undo of the last edit. It knows its window
// only through KitAnnHost; kit-internal.
#include "KitAnnModel.h"

#include <QHash>
#include <QPoint>
#include <QRect>
#include <map>
#include <memory>

class KitAnnEditor : public KitAnnObject {
public:
    KitAnnEditor();
    ~KitAnnEditor() override;

    static KitAnnEditor* Of(KitAnnObject* object);
    static const KitAnnEditor* Of(const KitAnnObject* object);

    void SetContainer(KitAnnObject* container);
    void SetActive(bool active);
    void SetTool(int tool);
    int Undo();

    bool MouseDown(const QPoint& image, const QPoint& client, int flags);
    bool MouseMove(const QPoint& image, const QPoint& client, int flags, bool buttonDown);
    bool MouseUp(const QPoint& image, const QPoint& client, int flags);
    bool ContextMenu(const QPoint& image, const QPoint& client, const QPoint& global);
    bool KeyDown(int key, int modifiers);
    void PaintMarks(QPainter& painter) const;
    int RunMenuItem(int item);
    int EndTextEdit(const QString& text, bool cancel);
    // Ends what is under way: a text edit keeps its text, a drag or a line being clicked
    // is dropped.
    void Settle();

    QPointF ToClient(const QPointF& image) const;
    QRectF ClientRect(const KitAnnObject& object) const;

    KitAnnObject* container = nullptr;
    KitAnnHost host;
    bool active = false;
    int automationFlag = 0;
    int tool = kit::AnnToolSelect;
    std::map<int, KitAnnProps> toolProps;
    KitAnnPtr undo;
    QHash<int, QString> menuTexts;
    // The object whose text is edited: one of the container's, or `freshText`.
    KitAnnObject* textObject = nullptr;
    KitAnnPtr freshText;
    // Lets the window's callbacks know that the editing object is gone.
    std::shared_ptr<int> alive = std::make_shared<int>(0);

private:
    enum class Drag { None, Create, Move, Handle, Band, Polyline };
    int TypeOfTool() const;
    KitAnnProps PropsFor(int type) const;
    KitAnnObject* ObjectAt(const QPoint& image, const QPoint& client) const;
    int HandleAt(const QPoint& client, KitAnnObject** object) const;
    std::vector<QPointF> HandlesOf(const KitAnnObject& object) const;
    std::vector<KitAnnObject*> Selected() const;
    bool Contains(const KitAnnObject* object) const;
    void SelectOnly(KitAnnObject* object);
    // An edit begins from a copy of the container and ends with a notification.
    void BeginEdit();
    void CommitEdit(int event);
    void DropEdit();
    void StartCreate(const QPoint& image, const QPoint& client);
    void UpdateCreate(const QPoint& image);
    void FinishCreate(const QPoint& client);
    void FinishPolyline();
    void ApplyHandle(const QPoint& image);
    void ApplyMove(const QPoint& image);
    void StartText(KitAnnObject* object, bool fresh);
    void DeleteSelection();
    void Nudge(int dx, int dy);
    void Repaint() const;
    void Notify(int event) const;
    void SetCursorFor(const QPoint& image, const QPoint& client) const;
    int EditProperties(bool highlightsOnly);
    int EditHighlightColor();
    int Paste();

    Drag m_drag = Drag::None;
    QPoint m_pressImage, m_pressClient, m_hover;
    bool m_moved = false;
    KitAnnPtr m_drawing;
    KitAnnPtr m_pending;
    KitAnnObject* m_handleObject = nullptr;
    KitAnnObject* m_pressObject = nullptr;
    int m_handle = -1;
    std::size_t m_handleIndex = 0;
    QRect m_band;
};
