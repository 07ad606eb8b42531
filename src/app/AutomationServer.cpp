/*
 * Answers D-Bus method calls by turning them into Qt meta-object calls on the program's
 * application, worksheet, data sheet and image objects. A message enters at handleMessage, waits
 * in m_pending if the program is busy, then goes through serve, which finds the object for the
 * path, runs a method, property or factory request and sends one reply or error. PathOf and
 * ObjectAt are the two directions of one mapping between objects and bus paths, with m_images
 * holding the paths given to images. Start must succeed before calls arrive, and Stop undoes it.
 * Clients seen during calls are recorded, and an idle timer uses that record to decide when to ask
 * for the program to quit.
 */
#include "AutomationServer.h"

#include "Application.h"
#include "TeskApp.h"

#include "core/ErrorReport.h"
#include "core/MacroState.h"
#include "framework/Document.h"
#include "framework/ObjectHandles.h"
#include "framework/PumpHelper.h"

#include "basic/BasicValue.h"
#include "core/SafeFile.h"
#include "image/ImageAutomation.h"
#include "image/ImageDoc.h"
#include "worksheet/DataSheetAutomation.h"
#include "worksheet/WorksheetDoc.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

const QString CAutomationServer::kServiceName = QStringLiteral("Velmora.Application");
const QString CAutomationServer::kInterface = QStringLiteral("Velmora.Application");
const QString CAutomationServer::kErrorName = QStringLiteral("Velmora.Error.Message");
// The holder name under which every document reference taken for the bus is kept. It is one name
// for all clients, so references are not counted per client.
const QString CAutomationServer::kBusHolder = QStringLiteral("bus");

namespace {
// A plain pointer set through SetAutomationServer. It does not own the server, whose destructor
// clears it.
CAutomationServer* g_server = nullptr;

const QString kImagePrefix = QStringLiteral("/Image/");
const QString kWorksheetPath = QStringLiteral("/Worksheet");
const QString kDataSheetPath = QStringLiteral("/Worksheet/Data");
const QString kApplicationPath = QStringLiteral("/Application");
const QString kFactoryPath = QStringLiteral("/Factory");
// The root path doubles as the bus form of a null object, in arguments as well as in results.
const QString kNothing = QStringLiteral("/");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");

QString interfaceFor(const QString& path)
{
    // The prefix ends in a slash, so "/Image" itself is not taken for an image.
    if (path.startsWith(kImagePrefix))
        return QStringLiteral("Velmora.Image");
    if (path == kWorksheetPath)
        return QStringLiteral("Velmora.Worksheet");
    if (path == kDataSheetPath)
        return QStringLiteral("Velmora.DataSheet");
    if (path == kFactoryPath)
        return QStringLiteral("Velmora.Factory");
    return QStringLiteral("Velmora.Application");
}

// One parameter or result as the bus carries it.
struct BusType {
    // For an object parameter this is the pointer type, whose metaObject() gives the class that an
    // argument is checked against.
    QMetaType type;
    // Set for a non-const reference, which the method fills in and the reply carries back.
    bool out = false;
    bool object = false;
    QString signature;  // empty: not carried over the bus
};

// Sorts a C++ type name into its bus form. For example "double&" gives out = true with signature
// "d", "QString" gives "s", and a type outside the list keeps an empty signature, which makes
// exported() leave out the whole method.
BusType busType(const QByteArray& typeName)
{
    BusType t;
    QByteArray base = typeName;
    // The ampersand has to go before the type lookup, as the meta type is wanted for the value
    // itself and not for a reference to it.
    if (base.endsWith('&') && !base.startsWith("const ")) {
        t.out = true;
        base.chop(1);
    }
    t.type = QMetaType::fromName(base);
    // Any pointer counts as an object and travels as an object path, so this comes before the
    // switch on value types.
    if (base.endsWith('*')) {
        t.object = true;
        t.signature = QStringLiteral("o");
        return t;
    }
    switch (t.type.id()) {
    case QMetaType::Int: t.signature = QStringLiteral("i"); break;
    case QMetaType::Bool: t.signature = QStringLiteral("b"); break;
    case QMetaType::QString: t.signature = QStringLiteral("s"); break;
    case QMetaType::Double: t.signature = QStringLiteral("d"); break;
    case QMetaType::QVariant: t.signature = QStringLiteral("v"); break;
    default: break;
    }
    return t;
}

// Decides what clients can see and call. InterfaceXml and findMethod both ask it, so the
// introspection data and the callable methods stay in step.
bool exported(const QMetaMethod& m)
{
    if (m.access() != QMetaMethod::Public)
        return false;
    // Signals and constructors are left out here, even though a signal counts as public.
    if (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot)
        return false;
    for (int i = 0; i < m.parameterCount(); ++i)
        if (busType(m.parameterTypeName(i)).signature.isEmpty())
            return false;
    // A void method has no signature for its result, so it needs its own test or it would be
    // refused.
    return m.returnMetaType().id() == QMetaType::Void || !busType(m.typeName()).signature.isEmpty();
}

bool exported(const QMetaProperty& p) { return p.isReadable() && !busType(p.typeName()).signature.isEmpty(); }

// Puts a result or property value into a form QtDBus can send. The four plain types go as they
// are, and a variant is wrapped in QDBusVariant so that it travels with signature "v".
QVariant toBus(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::Bool: case QMetaType::QString: case QMetaType::Double:
        return v;
    case QMetaType::QVariant: {
        // An Empty value has no bus form; it reads as the empty text it is in Basic.
        const QVariant inner = v.value<QVariant>();
        return QVariant::fromValue(QDBusVariant(inner.isValid() && !inner.isNull() ? toBus(inner) : QString()));
    }
    default:
        return v.toInt();
    }
}

// A list of numbers from the bus as the array a macro would pass, counted from 0.
template <class T>
QVariant busArray(const QDBusArgument& arg, basic::Type type)
{
    const QList<T> values = qdbus_cast<QList<T>>(arg);
    // The upper bound is inclusive: three values give 0 to 2, and an empty list gives 0 to -1.
    basic::ArrayRef array = basic::ArrayRef::Make(type, 0, int(values.size()) - 1);
    for (qsizetype i = 0; i < values.size(); ++i)
        array.setElement(i, type == basic::Type::Double ? basic::Value::Double(double(values[i]))
                                                        : basic::Value::Long(int64_t(values[i])));
    return QVariant::fromValue(array);
}

// A variant argument: a plain value, or an array of integers or doubles.
bool variantFromBus(const QVariant& in, QVariant* out)
{
    QVariant v = in;
    // Clients may wrap a value in a variant, so one layer is taken off before its type is looked
    // at.
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    // QtDBus hands over plain values already decoded. What is still a QDBusArgument is a container
    // that has to be read here by its signature.
    if (v.metaType() != QMetaType::fromType<QDBusArgument>()) {
        *out = v;
        return true;
    }
    const QDBusArgument arg = v.value<QDBusArgument>();
    const QString signature = arg.currentSignature();
    if (signature == QLatin1String("ai"))
        *out = busArray<int>(arg, basic::Type::Long);
    else if (signature == QLatin1String("ad"))
        *out = busArray<double>(arg, basic::Type::Double);
    else
        return false;
    return true;
}

// A bus value into a slot of type `t`; false when it does not fit.
bool fromBus(const QVariant& in, QMetaType t, void* slot)
{
    if (t.id() == QMetaType::QVariant)
        return variantFromBus(in, static_cast<QVariant*>(slot));
    QVariant v = in;
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    // Text is not counted as a number, so "5" is refused for an int slot instead of being
    // converted. A bool does count, and true becomes 1.
    const bool numeric = v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::UInt ||
                         v.metaType().id() == QMetaType::LongLong || v.metaType().id() == QMetaType::ULongLong ||
                         v.metaType().id() == QMetaType::Short || v.metaType().id() == QMetaType::UShort ||
                         v.metaType().id() == QMetaType::UChar || v.metaType().id() == QMetaType::Bool ||
                         v.metaType().id() == QMetaType::Double;
    switch (t.id()) {
    // The range is tested as a double before any narrowing. An unsigned 4000000000 is above
    // 2147483647 and is refused, while 2.7 passes and is cut to 2.
    case QMetaType::Int: {
        if (!numeric)
            return false;
        const double d = v.toDouble();
        // Written so that NaN fails too.
        if (!(d >= -2147483648.0 && d <= 2147483647.0))
            return false;
        *static_cast<int*>(slot) = v.metaType().id() == QMetaType::Double ? int(d) : int(v.toLongLong());
        return true;
    }
    case QMetaType::Bool:
        if (!numeric)
            return false;
        *static_cast<bool*>(slot) = v.toDouble() != 0;
        return true;
    case QMetaType::Double:
        if (!numeric)
            return false;
        *static_cast<double*>(slot) = v.toDouble();
        return true;
    case QMetaType::QString:
        if (v.metaType().id() != QMetaType::QString)
            return false;
        *static_cast<QString*>(slot) = v.toString();
        return true;
    default:
        return false;
    }
}

// Reads an object path that was sent either as a real path or as plain text, for clients that
// cannot easily send the path type. An empty string can be a valid read, so success is told
// through ok.
QString pathArgument(const QVariant& in, bool* ok)
{
    QVariant v = in;
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    *ok = true;
    if (v.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return v.value<QDBusObjectPath>().path();
    if (v.metaType().id() == QMetaType::QString)
        return v.toString();
    *ok = false;
    return QString();
}

QString xmlEscape(const QString& s) { return s.toHtmlEscaped(); }

// The exported method of that name (any letter case) that takes `inputs` arguments.
QMetaMethod findMethod(const QMetaObject* meta, const QString& member, int inputs)
{
    // Starting after QObject's own methods keeps deleteLater and its like off the bus. The first
    // match in index order wins, so overloads with the same number of inputs but other types are
    // not told apart.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (!exported(m) || QString::fromLatin1(m.name()).compare(member, Qt::CaseInsensitive) != 0)
            continue;
        // Out parameters are not sent by the client, so they are not counted. A method taking
        // (int, double&) is found with one argument.
        int n = 0;
        for (int a = 0; a < m.parameterCount(); ++a)
            n += busType(m.parameterTypeName(a)).out ? 0 : 1;
        if (n == inputs)
            return m;
    }
    return QMetaMethod();
}
} // namespace

CAutomationServer* AutomationServer() { return g_server; }

void SetAutomationServer(CAutomationServer* server) { g_server = server; }

// The application object is built with the bus holder name. The server does not listen yet; that
// starts with Start.
CAutomationServer::CAutomationServer(QObject* parent)
    : QDBusVirtualObject(parent), m_bus(QString()), m_app(std::make_unique<CApplication>(kBusHolder))
{
    // The drain timer is single shot because drain starts it again itself if the program is still
    // busy.
    m_drainTimer.setSingleShot(true);
    m_drainTimer.setInterval(20);
    connect(&m_drainTimer, &QTimer::timeout, this, [this] { drain(); });
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { checkUnused(); });
}

// Stop comes first, while m_app and the other members still exist. The global pointer is cleared
// only if it names this server, so one set later is kept.
CAutomationServer::~CAutomationServer()
{
    Stop();
    if (g_server == this)
        g_server = nullptr;
}

// Returns false and leaves nothing registered if the bus is not connected, the object tree cannot
// be registered or the service name cannot be had. Starting again on another bus is allowed, as
// the old one is stopped first.
bool CAutomationServer::Start(const QDBusConnection& bus)
{
    Stop();
    if (!bus.isConnected())
        return false;
    m_bus = bus;
    // SubPath sends calls for every path below the root to handleMessage. This comes before the
    // name is claimed, so a client that sees the name already finds the objects.
    if (!m_bus.registerVirtualObject(kNothing, this, QDBusConnection::SubPath))
        return false;
    if (!m_bus.registerService(kServiceName)) {
        m_bus.unregisterObject(kNothing);
        return false;
    }
    // Reports when a watched client drops off the bus. Clients are added one by one in noteClient.
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(m_bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& client) { clientGone(client); });
    m_serving = true;
    return true;
}

// Does nothing unless Start succeeded, so it can be called twice. Calls still waiting in m_pending
// are dropped without a reply, and a drain timer that is still running then finds an empty queue.
void CAutomationServer::Stop()
{
    if (!m_serving)
        return;
    m_serving = false;
    m_bus.unregisterService(kServiceName);
    m_bus.unregisterObject(kNothing, QDBusConnection::UnregisterTree);
    delete m_watcher;
    m_watcher = nullptr;
    m_idleTimer.stop();
    // Gives back the document references taken for the bus in one go, as clients that leave do not
    // give them back themselves.
    CObjectHandles::Instance().ReleaseHolder(kBusHolder);
    m_clients.clear();
    m_pending.clear();
}

// The window is watched because one that has been shown means a user may be working in it, which
// rules out quitting. A null window counts as not shown.
void CAutomationServer::SetQuitWhenUnused(bool on, QWidget* mainWindow)
{
    m_quitWhenUnused = on;
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
    m_mainWindow = mainWindow;
    m_windowShown = mainWindow && mainWindow->isVisible();
    if (mainWindow)
        mainWindow->installEventFilter(this);
    // The wait begins at once, so a program that was started for automation but gets no call also
    // comes to checkUnused.
    if (on)
        m_idleTimer.start(m_idleWait);
    else
        m_idleTimer.stop();
}

// A running wait begins afresh with the new length; otherwise the value is used at the next start.
void CAutomationServer::SetIdleWait(int milliseconds)
{
    m_idleWait = milliseconds;
    if (m_idleTimer.isActive())
        m_idleTimer.start(m_idleWait);
}

// Only takes note of the first showing and passes the event on. Hiding the window later does not
// reset m_windowShown.
bool CAutomationServer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainWindow && event->type() == QEvent::Show)
        m_windowShown = true;
    return QDBusVirtualObject::eventFilter(watched, event);
}

// ---- activation file ----

QString CAutomationServer::ActivationFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/dbus-1/services/" + kServiceName +
           ".service";
}

// Lets the bus start the program when a client asks for the service name. Returns 0 on success and
// 1 on failure.
int CAutomationServer::WriteActivationFile(const QString& program)
{
    const QString path = ActivationFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return 1;
    // The path is made absolute so that the entry does not depend on a current directory.
    const QByteArray text = "[D-BUS Service]\nName=" + kServiceName.toUtf8() + "\nExec=" +
                            QFileInfo(program).absoluteFilePath().toUtf8() + " /Automation\n";
    // A file that already holds this text is left untouched. One that cannot be read or differs is
    // written anew.
    QByteArray existing;
    if (SafeFile::Read(path, &existing) == SafeFile::Status::Ok && existing == text)
        return 0;
    return SafeFile::Write(path, text) == SafeFile::Status::Ok ? 0 : 1;
}

// ---- objects and paths ----

QString CAutomationServer::PathOf(QObject* obj)
{
    // Gives the bus path of an object, making one for an image that is seen for the first time.
    // Null and objects of an unknown kind give the root path.
    if (!obj)
        return kNothing;
    if (obj == m_app.get())
        return kApplicationPath;
    if (qobject_cast<CWorksheetDoc*>(obj))
        return kWorksheetPath;
    if (qobject_cast<CDataSheetAutomation*>(obj))
        return kDataSheetPath;
    CImageDoc* image = CImageAutomation::DocumentOf(obj);
    if (!image)
        return kNothing;
    // Other objects of the same image may come in, so the document's one automation object is used
    // as the key.
    obj = image->AutomationObject();
    // Looks for a path given earlier and drops entries whose object is gone on the way. An image
    // thus keeps its path for life, even if its name changes.
    for (auto it = m_images.begin(); it != m_images.end();) {
        if (!it->second)
            it = m_images.erase(it);
        else if (it->second == obj)
            return it->first;
        else
            ++it;
    }
    QString name = image->GetAutomationName();
    // Elements of a bus path may hold only letters, digits and underscores. "My Plot-1" becomes
    // "My_Plot_1".
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("Image");
    QString path = kImagePrefix + name;
    // Different names can come out the same after the replacement. If "/Image/My_Plot_1" is taken,
    // the next image gets "/Image/My_Plot_1_1". Dead entries are already gone here, so their paths
    // can be used again.
    for (int n = 1; m_images.count(path); ++n)
        path = kImagePrefix + name + '_' + QString::number(n);
    m_images[path] = obj;
    return path;
}

// The reverse of PathOf. A null result has two meanings that known tells apart: true for the root
// path, which stands for no object, and false for a path that names nothing at present.
QObject* CAutomationServer::ObjectAt(const QString& path, bool* known)
{
    *known = true;
    if (path == kNothing)
        return nullptr;
    if (path == kApplicationPath)
        return m_app.get();
    if (path == kWorksheetPath || path == kDataSheetPath) {
        // The worksheet is looked up for each call and not stored, so its paths stop working once
        // the document is no longer found.
        CTeskApp* app = TeskApp();
        auto* sheet = qobject_cast<CWorksheetDoc*>(app ? app->FindWorksheetDoc() : nullptr);
        *known = sheet != nullptr;
        if (sheet && path == kDataSheetPath)
            return sheet->DataSheetObject();
        return sheet;
    }
    auto it = m_images.find(path);
    if (it != m_images.end() && it->second) {
        // A closing document can still have a live automation object, so it is asked for
        // explicitly and treated as gone.
        CDocument* doc = CDocument::FromAutomationObject(it->second.data());
        if (doc && !doc->IsClosing())
            return doc->AutomationObject();
    }
    *known = false;
    return nullptr;
}

// ---- introspection ----

QString CAutomationServer::InterfaceXml(const QMetaObject* meta, const QString& interfaceName)
{
    // Describes one class in introspection XML, starting after the members of QObject.
    QString xml = "  <interface name=\"" + xmlEscape(interfaceName) + "\">\n";
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (!exported(p))
            continue;
        xml += "    <property name=\"" + xmlEscape(p.name()) + "\" type=\"" + busType(p.typeName()).signature +
               "\" access=\"" + (p.isWritable() ? "readwrite" : "read") + "\"/>\n";
    }
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (!exported(m))
            continue;
        xml += "    <method name=\"" + xmlEscape(m.name()) + "\">\n";
        const QList<QByteArray> names = m.parameterNames();
        // Out arguments are held back so that they come after the result. callMethod builds its
        // reply in this same order, and the two must change together.
        QString outs;
        for (int a = 0; a < m.parameterCount(); ++a) {
            const BusType t = busType(m.parameterTypeName(a));
            const QString line = "      <arg name=\"" + xmlEscape(names.value(a)) + "\" type=\"" + t.signature +
                                 "\" direction=\"" + (t.out ? "out" : "in") + "\"/>\n";
            if (t.out)
                outs += line;
            else
                xml += line;
        }
        if (m.returnMetaType().id() != QMetaType::Void)
            xml += "      <arg name=\"result\" type=\"" + busType(m.typeName()).signature + "\" direction=\"out\"/>\n";
        xml += outs + "    </method>\n";
    }
    return xml + "  </interface>\n";
}

namespace {
// The Release that every object path has on the bus, after the object's own members.
QString withRelease(QString xml)
{
    // Put before the last closing tag, so it lands inside the interface that InterfaceXml has just
    // finished.
    return xml.insert(xml.lastIndexOf(QLatin1String("  </interface>")),
                      QLatin1String("    <method name=\"Release\">\n"
                                    "      <arg name=\"result\" type=\"b\" direction=\"out\"/>\n"
                                    "    </method>\n"));
}
} // namespace

// Works from the class that belongs to the path, not from a live object, so it also describes an
// image or worksheet path with no document behind it.
QString CAutomationServer::introspect(const QString& path) const
{
    if (path == kApplicationPath)
        return withRelease(InterfaceXml(&CApplication::staticMetaObject, kInterface));
    if (path.startsWith(kImagePrefix))
        return withRelease(InterfaceXml(&CImageAutomation::staticMetaObject, interfaceFor(path)));
    if (path == kWorksheetPath)
        return withRelease(InterfaceXml(&CWorksheetDoc::staticMetaObject, interfaceFor(path)));
    if (path == kDataSheetPath)
        return withRelease(InterfaceXml(&CDataSheetAutomation::staticMetaObject, interfaceFor(path)));
    if (path == kFactoryPath)
        return QStringLiteral("  <interface name=\"Velmora.Factory\">\n"
                              "    <method name=\"CreateObject\"><arg name=\"progId\" type=\"s\" direction=\"in\"/>"
                              "<arg name=\"result\" type=\"o\" direction=\"out\"/></method>\n"
                              "    <method name=\"Release\"><arg name=\"object\" type=\"o\" direction=\"in\"/>"
                              "<arg name=\"result\" type=\"b\" direction=\"out\"/></method>\n"
                              "  </interface>\n");
    return QString();
}

// Adds the child nodes that let a browsing client walk the tree from the root.
QDBusMessage CAutomationServer::introspectReply(const QDBusMessage& message) const
{
    const QString path = message.path();
    QString xml = QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
                                 "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n");
    xml += introspect(path);
    if (path == kNothing)
        xml += "  <node name=\"Application\"/>\n  <node name=\"Factory\"/>\n  <node name=\"Image\"/>\n"
               "  <node name=\"Worksheet\"/>\n";
    if (path == kWorksheetPath)
        xml += "  <node name=\"Data\"/>\n";
    // Only images that PathOf has already given a path are listed.
    if (path == QStringLiteral("/Image"))
        for (const auto& [p, obj] : m_images)
            if (obj)
                xml += "  <node name=\"" + p.mid(kImagePrefix.size()) + "\"/>\n";
    xml += QLatin1String("</node>\n");
    return message.createReply(xml);
}

// ---- serving ----

bool CAutomationServer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Returning false tells QtDBus that the message was not handled here; true promises that a
    // reply is sent now or later.
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // A call may name no interface; no object of ours has an Introspect of its own.
    const bool introspection =
        message.interface() == kIntrospectable ||
        (message.interface().isEmpty() && message.member() == QLatin1String("Introspect") &&
         message.arguments().isEmpty());
    // Answered even during a running operation, as it runs no method of a document.
    if (introspection) {
        connection.send(introspectReply(message));
        return true;
    }
    // Never inside a running operation, nor inside another call (a message box it shows).
    if (m_inCall || PumpHelper::IsPumping() || !m_pending.empty()) {
        // Calls that are already waiting also hold back new ones, which keeps them in the order
        // they came.
        m_pending.push_back({message, connection});
        m_drainTimer.start();
        return true;
    }
    serve(message, connection);
    return true;
}

// Serves waiting calls one at a time and asks again before each whether the program is free, since
// a call may have started something.
void CAutomationServer::drain()
{
    while (!m_pending.empty()) {
        if (m_inCall || PumpHelper::IsPumping()) {
            m_drainTimer.start();
            return;
        }
        // The entry is copied and removed before it is served. The call may run an event loop in
        // which handleMessage adds to m_pending, and a reference into the vector could then
        // dangle.
        Pending p = m_pending.front();
        m_pending.erase(m_pending.begin());
        serve(p.message, p.connection);
    }
}

// Runs one call from start to reply. The path picks the object, then the interface and member pick
// between properties, the built-in Release and the object's own methods.
void CAutomationServer::serve(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString client = message.service();
    const QString path = message.path();
    const QString member = message.member();
    const qsizetype inputs = message.arguments().size();
    // Set before any work, so that calls arriving from a nested event loop are queued instead of
    // running inside this one.
    m_inCall = true;
    noteClient(client);
    // Collects what is reported from here on, so that it can go to the client as an error reply.
    CReportCapture reports;
    QDBusMessage reply;
    bool known = false;
    QObject* obj = path == kFactoryPath ? nullptr : ObjectAt(path, &known);
    if (path == kFactoryPath) {
        reply = factory(message);
    } else if (!obj) {
        reply = message.createErrorReply(QDBusError::UnknownObject, "No object at " + path);
    } else {
        // Without an interface the object's own methods come first, then the properties.
        const bool own = findMethod(obj->metaObject(), member, int(inputs)).isValid();
        // The argument counts keep an ordinary method that is also named Get or Set, but takes
        // other arguments, from being taken for a property call.
        const bool propertyCall = (member == QLatin1String("Get") && inputs == 2) ||
                                  (member == QLatin1String("Set") && inputs == 3) ||
                                  (member == QLatin1String("GetAll") && inputs == 1);
        if (message.interface() == kPropertiesInterface || (message.interface().isEmpty() && !own && propertyCall))
            reply = properties(obj, message);
        else if (!own && member == QLatin1String("Release") && inputs == 0)
            reply = message.createReply(QVariant(release(path, client)));
        else
            reply = callMethod(obj, message);
    }
    m_inCall = false;
    // "A while" counts from the end of the last call.
    if (m_quitWhenUnused)
        m_idleTimer.start(m_idleWait);
    // What the call reported is its failure, whatever the method returned after it.
    if (reports.HasReport() && reply.type() != QDBusMessage::ErrorMessage) {
        // A text formatted by its caller has no id of its own; the method's result names it.
        int id = reports.Id();
        // If a method returns 7 and reports a text with id 0, the client gets the error text "7: "
        // followed by the report.
        if (id == 0 && !reply.arguments().isEmpty() && reply.arguments().first().typeId() == QMetaType::Int)
            id = reply.arguments().first().toInt();
        reply = message.createErrorReply(kErrorName, QString::number(id) + ": " + reports.Text());
    }
    if (!message.isReplyRequired() && reply.type() != QDBusMessage::ErrorMessage)
        return;
    connection.send(reply);
}

// Builds the argument array for a Qt meta-call by hand, runs the method and turns its result and
// out parameters into the reply. All arguments are checked before the method runs, so a bad one
// has no side effects.
QDBusMessage CAutomationServer::callMethod(QObject* obj, const QDBusMessage& message)
{
    const QList<QVariant> in = message.arguments();
    const QMetaMethod method = findMethod(obj->metaObject(), message.member(), int(in.size()));
    if (!method.isValid())
        return message.createErrorReply(QDBusError::UnknownMethod,
                                        "No method " + message.member() + " with " + QString::number(in.size()) +
                                            " arguments");

    const int n = method.parameterCount();
    std::vector<QVariant> storage;
    std::vector<BusType> types;
    // The slots in argv point into these variants. Growing the vector would move them and leave
    // the pointers dangling, so the room is reserved first.
    storage.reserve(std::size_t(n));
    // Slot 0 is for the return value and the arguments follow, so parameter a sits at a + 1.
    std::vector<void*> argv(std::size_t(n) + 1, nullptr);
    int next = 0;
    for (int a = 0; a < n; ++a) {
        const BusType t = busType(method.parameterTypeName(a));
        types.push_back(t);
        storage.emplace_back(t.object ? QMetaType::fromType<QObject*>() : t.type);
        void* slot = storage.back().data();
        argv[std::size_t(a) + 1] = slot;
        if (t.out)
            continue;
        // This cannot run past the end, because findMethod chose a method with exactly this many
        // inputs.
        const QVariant& arg = in[next++];
        if (t.object) {
            bool ok = false;
            const QString p = pathArgument(arg, &ok);
            bool known = false;
            QObject* target = ok ? ObjectAt(p, &known) : nullptr;
            // A null target with known set is a deliberate "no object" and is let through.
            // Otherwise the object must be of the parameter's class, since the method will use the
            // pointer unchecked.
            const QMetaObject* want = t.type.metaObject();
            if (!ok || !known || (target && want && !want->cast(target)))
                return message.createErrorReply(QDBusError::InvalidArgs,
                                                "Argument " + QString::number(a + 1) + " names no object of this kind");
            *static_cast<QObject**>(slot) = target;
        } else if (!fromBus(arg, t.type, slot)) {
            return message.createErrorReply(QDBusError::InvalidArgs,
                                            "Argument " + QString::number(a + 1) + " is not " + t.signature);
        }
    }

    const BusType resultType = method.returnMetaType().id() == QMetaType::Void ? BusType() : busType(method.typeName());
    QVariant result(resultType.object ? QMetaType::fromType<QObject*>() : resultType.type);
    argv[0] = resultType.signature.isEmpty() ? nullptr : result.data();

    const bool onApplication = obj == m_app.get();
    // Taken before the call, so that a document in the result can be recognized as new or as one
    // that was already open.
    const QList<CDocument*> before = TeskApp() ? TeskApp()->DocManager().Documents() : QList<CDocument*>();
    // The method may delete its own object; the guard then turns null and obj is not touched
    // again.
    QPointer<QObject> guard = obj;
    QMetaObject::metacall(obj, QMetaObject::InvokeMetaMethod, method.methodIndex(), argv.data());

    // The name comes from the method and not from the message, so "show" in the call is recognized
    // too.
    if (guard && method.name() == "Show")
        if (CDocument* doc = CDocument::FromAutomationObject(obj))
            CObjectHandles::Instance().MarkShown(doc);

    QList<QVariant> out;
    if (resultType.object) {
        QObject* r = *static_cast<QObject**>(result.data());
        CDocument* doc = CDocument::FromAutomationObject(r);
        // A returned document is held for the bus, with the last argument telling whether this
        // call created it. Results of the application object are left out; that object was given
        // the holder name itself.
        if (doc && !onApplication)
            CObjectHandles::Instance().Acquire(doc, kBusHolder, !before.contains(doc));
        // A null result is sent as the root path.
        out << QVariant::fromValue(QDBusObjectPath(PathOf(r)));
    } else if (!resultType.signature.isEmpty()) {
        out << toBus(result);
    }
    // A bool method with a double& parameter answers with two values, first the bool and then the
    // double.
    for (int a = 0; a < n; ++a)
        if (types[std::size_t(a)].out)
            out << toBus(storage[std::size_t(a)]);
    return message.createReply(out);
}

// Handles the standard Get, Set and GetAll calls. The interface name in the first argument is not
// looked at, and property names match in any letter case.
QDBusMessage CAutomationServer::properties(QObject* obj, const QDBusMessage& message)
{
    const QList<QVariant> in = message.arguments();
    const QMetaObject* meta = obj->metaObject();
    auto findProperty = [meta](const QString& name) {
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
            if (exported(meta->property(i)) && name.compare(meta->property(i).name(), Qt::CaseInsensitive) == 0)
                return meta->property(i);
        return QMetaProperty();
    };
    const QString member = message.member();
    if (member == QLatin1String("GetAll")) {
        // A map from names to variants is the reply that the standard GetAll prescribes.
        QVariantMap all;
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
            if (exported(meta->property(i)))
                all.insert(meta->property(i).name(), toBus(meta->property(i).read(obj)));
        return message.createReply(QVariant::fromValue(all));
    }
    if ((member == QLatin1String("Get") && in.size() == 2) || (member == QLatin1String("Set") && in.size() == 3)) {
        const QMetaProperty p = findProperty(in[1].toString());
        if (!p.isValid())
            return message.createErrorReply(QDBusError::UnknownProperty, "No property " + in[1].toString());
        if (member == QLatin1String("Get"))
            return message.createReply(QVariant::fromValue(QDBusVariant(toBus(p.read(obj)))));
        if (!p.isWritable())
            return message.createErrorReply(QDBusError::PropertyReadOnly, in[1].toString() + " is read-only");
        // Made with the property's own type, so fromBus has a slot of the right kind to fill and
        // the write needs no conversion.
        QVariant value(p.metaType());
        if (!fromBus(in[2], p.metaType(), value.data()))
            return message.createErrorReply(QDBusError::InvalidArgs, "Wrong type for " + in[1].toString());
        p.write(obj, value);
        return message.createReply();
    }
    return message.createErrorReply(QDBusError::UnknownMethod, "No method " + member);
}

// Serves the factory path, which has no object behind it. CreateObject goes through m_app, so
// documents are made the same way as by a call on the application.
QDBusMessage CAutomationServer::factory(const QDBusMessage& message)
{
    const QList<QVariant> in = message.arguments();
    const QString client = message.service();
    if (message.member() == QLatin1String("CreateObject") && in.size() == 1 &&
        in[0].metaType().id() == QMetaType::QString) {
        const QString progId = in[0].toString();
        // The application already exists, so asking for it only returns its path.
        if (progId.compare(kServiceName, Qt::CaseInsensitive) == 0)
            return message.createReply(QVariant::fromValue(QDBusObjectPath(kApplicationPath)));
        const bool image = progId.compare(QLatin1String("Velmora.Image"), Qt::CaseInsensitive) == 0;
        if (!image && progId.compare(QLatin1String("Velmora.Worksheet"), Qt::CaseInsensitive) != 0)
            return message.createErrorReply(QDBusError::InvalidArgs, "Unknown ProgID " + progId);
        QObject* created = image ? m_app->CreateImage() : m_app->GetWorksheet();
        // If no object came back, the client gets the root path and not an error.
        return message.createReply(QVariant::fromValue(QDBusObjectPath(PathOf(created))));
    }
    if (message.member() == QLatin1String("Release") && in.size() == 1) {
        bool ok = false;
        const QString p = pathArgument(in[0], &ok);
        return message.createReply(QVariant(ok && release(p, client)));
    }
    return message.createErrorReply(QDBusError::UnknownMethod, "No method " + message.member());
}

// ---- clients and lifetime ----

bool CAutomationServer::release(const QString& path, const QString& client)
{
    // Ends the client's use of the program, not the application object. The result tells whether
    // the client was on record, and a later call puts it there again through noteClient.
    if (path == kApplicationPath) {
        // The client says it is done, though it may still be connected.
        if (m_watcher)
            m_watcher->removeWatchedService(client);
        return m_clients.remove(client);
    }
    bool known = false;
    CDocument* doc = CDocument::FromAutomationObject(ObjectAt(path, &known));
    // References belong to the shared bus holder, so the client name plays no part here. An
    // unknown path gives no document and the result is false.
    return doc && CObjectHandles::Instance().ReleaseAll(doc, kBusHolder);
}

// Records a client at its first call, so that the program stays up while the client is connected.
void CAutomationServer::noteClient(const QString& client)
{
    if (client.isEmpty() || m_clients.contains(client) || !m_watcher)
        return;
    m_clients.insert(client);
    // The watch is set before the question below. A client leaving after this is reported by the
    // watcher, and one that left earlier is found by asking.
    m_watcher->addWatchedService(client);
    // A client that called and left at once (it wanted no reply) is never heard of again.
    const QDBusReply<bool> there = m_bus.interface()->isServiceRegistered(client);
    if (there.isValid() && !there.value())
        clientGone(client);
}

// Takes the client off the record only. Document references stay with the bus holder until they
// are released or the server stops.
void CAutomationServer::clientGone(const QString& client)
{
    m_clients.remove(client);
    if (m_watcher)
        m_watcher->removeWatchedService(client);
}

// Runs when the idle wait ends. A window that has been shown rules out quitting for good, and no
// new wait is started for it here.
void CAutomationServer::checkUnused()
{
    if (!m_quitWhenUnused || m_windowShown || m_idleTimer.isActive())
        return;
    // A connected client or a running macro keeps the program, even if no call has come for a long
    // time.
    bool keep = !m_clients.isEmpty() || MacroState::IsMacroRunning();
    // Objects made permanent keep the program, as their reference is never given back.
    if (CTeskApp* app = TeskApp())
        for (CDocument* d : app->DocManager().Documents())
            keep = keep || (!d->IsClosing() && IsDocumentPermanent(d));
    if (keep) {
        // Nothing says when these end: look again after another while.
        m_idleTimer.start(m_idleWait);
        return;
    }
    // Only asks for the end; whoever is connected to the signal carries it out. The timer is not
    // started again here, but a further call would start it in serve.
    emit quitRequested();
}
