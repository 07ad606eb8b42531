#pragma once
// Help on what the user points at: Shift+F1 turns the pointer into a question mark until the
// next click, which opens the topic of the menu command or toolbar button clicked (of the
// window, elsewhere); F1 on a highlighted menu item opens that command's topic.
#include <QObject>
#include <functional>

class CContextHelp : public QObject {
    Q_OBJECT
public:
    using Show = std::function<void(int context)>;
    // Watches the whole application; `show` opens the topic of a context (0: the contents).
    explicit CContextHelp(Show show, QObject* parent = nullptr);
    ~CContextHelp() override;

    void Begin();
    void Cancel();
    bool IsActive() const { return m_active; }

    // The topic of a command: its help context.
    static int CommandContext(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Show m_show;
    bool m_active = false;
};
