#pragma once
// The automation objects for other programs, on the D-Bus session bus: the service
// "Velmora.Application" with /Application, /Image/NAME, /Worksheet, /Worksheet/Data (the
// spreadsheet that GetWorksheetDataSheet hands out) and /Factory
// (CreateObject and Release). Methods and properties come from the objects' meta-objects,
// in declaration order; object arguments and results are object paths ("/" is Nothing);
// "int&" outputs become extra results. A call that names no interface is looked up among
// the object's methods, then its properties, then introspection. Calls are served between
// operations only: one that arrives while an operation pumps events waits until it is done.
// What clients are handed stays until a client calls Release on the object's path (each
// path has one, on the bus only), the user or a macro closes it, or the program ends: shell
// clients connect once per call, so a connection that goes takes nothing with it.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <vector>

class CApplication;
class CDocument;
class QDBusServiceWatcher;
class QMetaObject;

class CAutomationServer : public QDBusVirtualObject {
    Q_OBJECT
public:
    static const QString kServiceName;
    static const QString kInterface;
    // The error of a call that reported a failure: "ID: text" with the message id and the
    // text the program would have shown. Such a call shows no box; the report is logged.
    static const QString kErrorName;
    // The holder of everything that clients on the bus were handed; it lets go of an object
    // when a client calls the object's Release, or when the program ends.
    static const QString kBusHolder;

    CAutomationServer(QObject* parent = nullptr);
    ~CAutomationServer() override;

    // Exports the objects on `bus` and takes the service name. False when the bus or the
    // name is not available; a name taken by another running copy leaves this one unserved.
    bool Start(const QDBusConnection& bus);
    void Stop();
    bool IsServing() const { return m_serving; }

    // When set, the program quits once no client has called for the idle wait, no client
    // that called is still connected, its main window was never shown, no macro runs and no
    // document must outlive automation (made permanent, or unsaved data). What clients hold
    // does not keep it: shell clients never say that they are done. `mainWindow` is watched
    // for being shown.
    void SetQuitWhenUnused(bool on, QWidget* mainWindow);
    // How long "for a while" is; also how long a program started for automation waits for
    // its first client.
    void SetIdleWait(int milliseconds);

    // The path of an object as clients see it; "/" for none.
    QString PathOf(QObject* obj);
    // The object behind a path; `known` false when the path names no live object.
    QObject* ObjectAt(const QString& path, bool* known);

    // The activation file that lets the bus start the program for its first client, in the
    // user's data folder; 0, or 1 when it could not be written.
    static int WriteActivationFile(const QString& program);
    static QString ActivationFilePath();

    // QDBusVirtualObject
    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // The interface description of a class as introspection shows it.
    static QString InterfaceXml(const QMetaObject* meta, const QString& interfaceName);

signals:
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pending {
        QDBusMessage message;
        QDBusConnection connection;
    };
    void serve(const QDBusMessage& message, const QDBusConnection& connection);
    void drain();
    QDBusMessage callMethod(QObject* obj, const QDBusMessage& message);
    QDBusMessage properties(QObject* obj, const QDBusMessage& message);
    QDBusMessage factory(const QDBusMessage& message);
    QDBusMessage introspectReply(const QDBusMessage& message) const;
    // Lets go of what clients hold of the object at `path` (or, for the Application, of
    // `client` itself); true when anything was held.
    bool release(const QString& path, const QString& client);
    void noteClient(const QString& client);
    void clientGone(const QString& client);
    void checkUnused();

    QDBusConnection m_bus;
    bool m_serving = false;
    bool m_inCall = false;
    bool m_quitWhenUnused = false;
    bool m_windowShown = false;
    int m_idleWait = 120000; // long enough for a person typing shell calls
    QPointer<QWidget> m_mainWindow;
    std::unique_ptr<CApplication> m_app;
    std::vector<Pending> m_pending;
    QTimer m_drainTimer;
    QTimer m_idleTimer;
    QDBusServiceWatcher* m_watcher = nullptr;
    QSet<QString> m_clients;  // connected clients that have called
    std::map<QString, QPointer<QObject>> m_images;  // "/Image/NAME" -> document
};

// The program's one server, or nullptr when it does not serve.
CAutomationServer* AutomationServer();
void SetAutomationServer(CAutomationServer* server);
