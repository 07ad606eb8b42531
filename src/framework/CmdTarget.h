#pragma once
#include <QHash>
#include <functional>

// The enable and check state that a command's update rule computes.
class CCmdUI {
public:
    explicit CCmdUI(int id) : m_id(id) {}
    int Id() const { return m_id; }
    void Enable(bool on = true) { m_enabled = on; }
    void SetCheck(bool on = true)
    {
        m_checked = on;
        m_checkable = true;
    }
    bool IsEnabled() const { return m_enabled; }
    bool IsChecked() const { return m_checked; }
    // Whether any rule gave the command a check state.
    bool IsCheckable() const { return m_checkable; }

private:
    int m_id;
    bool m_enabled = false;
    bool m_checked = false;
    bool m_checkable = false;
};

// Anything that handles commands by id: views, documents, frames and the application.
class CCmdTarget {
public:
    struct Entry {
        std::function<void()> run;
        std::function<void(CCmdUI&)> update; // none: enabled whenever `run` is set
    };
    virtual ~CCmdTarget() = default;
    virtual const Entry* FindCommand(int id) const;

protected:
    void OnCommand(int id, std::function<void()> run, std::function<void(CCmdUI&)> update = {});
    void OnCommandRange(int first, int last, std::function<void(int)> run, std::function<void(CCmdUI&)> update = {});

private:
    QHash<int, Entry> m_commands;
};
