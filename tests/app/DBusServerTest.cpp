// The automation objects on the session bus, driven by a client connection of the test's
// own on a private bus: properties, methods with object paths and extra outputs, refusal
// of bad paths, calls held back while an operation pumps, and the lifetime of a program
// started for automation.
#include "AppTestSupport.h"
#include "ClassifierCases.h"
#include "DBusTestBus.h"
#include "FakePrompter.h"
#include "FileLimits.h"
#include "TestSupport.h"

#include "app/Application.h"
#include "app/AutomationServer.h"
#include "app/TeskApp.h"
#include "core/ErrorReport.h"
#include "core/IniFile.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/StringTable.h"
#include "framework/ObjectHandles.h"
#include "framework/PumpHelper.h"

#include "image/Annotations.h"
#include "image/ImageAutomation.h"
#include "image/ImageDoc.h"
#include "worksheet/WorksheetDoc.h"
#include "kit/KitAnn.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cmath>

namespace {

::testing::Environment* const g_bus = ::testing::AddGlobalTestEnvironment(new PrivateBusEnvironment);

const QString kService = QStringLiteral("Velmora.Application");

QString WritePng(const QString& dir, const QString& name, int w, int h, int changedPixels = 0)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(qRgb(40, 50, 60));
    for (int i = 0; i < changedPixels; ++i)
        img.setPixel(i % w, i / w, qRgb(1, 2, 3));
    const QString path = dir + "/" + name;
    img.save(path, "PNG");
    return path;
}

class DBusServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(PrivateBusEnvironment::Address().isEmpty()) << "dbus-daemon did not start";
        testsupport::clearSettings();
        dir = testsupport::freshDir("dbus");
        app = std::make_unique<CTeskApp>();
        ASSERT_TRUE(app->InitInstance({"tesk", "/Automation"}));
        server = AutomationServer();
        ASSERT_TRUE(server && server->IsServing());
        client = Connect("client");
    }
    void TearDown() override
    {
        for (const QString& name : connections)
            QDBusConnection::disconnectFromBus(name);
        testsupport::ShutDownApp(app);
        CObjectHandles::Instance().Reset();
    }
    QDBusConnection Connect(const QString& name)
    {
        const QString unique = name + QString::number(++s_serial);
        connections << unique;
        return QDBusConnection::connectToBus(QString::fromUtf8(PrivateBusEnvironment::Address()), unique);
    }
    static void Flush() { testsupport::FlushEvents(); }
    // The server answers from this thread's event loop, so the call waits there.
    QDBusMessage Call(QDBusConnection& c, const QString& path, const QString& iface, const QString& member,
                      const QVariantList& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, path, iface, member);
        m.setArguments(args);
        QDBusPendingCall pending = c.asyncCall(m, 5000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 6000)) << member.toStdString();
        return pending.reply();
    }
    QDBusMessage App(const QString& member, const QVariantList& args = {})
    {
        return Call(client, "/Application", kService, member, args);
    }
    static QString PathOf(const QDBusMessage& reply, int i = 0)
    {
        return reply.arguments().value(i).value<QDBusObjectPath>().path();
    }
    static QVariant Path(const QString& p) { return QVariant::fromValue(QDBusObjectPath(p)); }
    int OpenImages()
    {
        int n = 0;
        for (CDocument* d : app->ImageTemplate()->Documents())
            n += d->IsClosing() ? 0 : 1;
        return n;
    }

    static inline int s_serial = 0;
    FakePrompter prompter;
    std::unique_ptr<CTeskApp> app;
    CAutomationServer* server = nullptr;
    QDBusConnection client{QString()};
    QStringList connections;
    QString dir;
};

TEST_F(DBusServerTest, PropertiesGoThroughThePropertiesInterface)
{
    const QString props = QStringLiteral("org.freedesktop.DBus.Properties");
    QDBusMessage r = Call(client, "/Application", props, "Set",
                          {kService, "DefaultWidth", QVariant::fromValue(QDBusVariant(33))});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(Opt(IntOpt::DefaultWidth), 33);
    Call(client, "/Application", props, "Set", {kService, "TrackingBlackOnWhite", QVariant::fromValue(QDBusVariant(true))});
    EXPECT_EQ(Opt(IntOpt::BlackOnWhite), 1);
    Opt(IntOpt::SourceOverlay) = 2;
    r = Call(client, "/Application", props, "Get", {kService, "SourceOverlay"});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(r.arguments().value(0).value<QDBusVariant>().variant().toInt(), 3);
    r = Call(client, "/Application", props, "GetAll", {kService});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage);
    r = Call(client, "/Application", props, "Get", {kService, "NoSuchOption"});
    EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage);
    r = Call(client, "/Application", props, "Set", {kService, "DefaultWidth", QVariant::fromValue(QDBusVariant("wide"))});
    EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(Opt(IntOpt::DefaultWidth), 33);
    // A double that is no number has no integer value.
    r = Call(client, "/Application", props, "Set",
             {kService, "DefaultWidth", QVariant::fromValue(QDBusVariant(std::nan("")))});
    EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(Opt(IntOpt::DefaultWidth), 33);
}

TEST_F(DBusServerTest, OpenImageGivesAPathAndCompareGivesTwoResults)
{
    const QString a = WritePng(dir, "a.png", 8, 8);
    const QString b = WritePng(dir, "b.png", 8, 8, 5);
    QDBusMessage r = App("OpenImage", {a});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    const QString pa = PathOf(r);
    EXPECT_TRUE(pa.startsWith("/Image/")) << pa.toStdString();
    const QString pb = PathOf(App("OpenImage", {b}));
    EXPECT_NE(pa, pb);
    // The same document keeps its path when handed out again.
    EXPECT_EQ(PathOf(App("GetImage", {1})), pa);
    EXPECT_EQ(PathOf(App("GetImage", {9})), "/");

    r = App("Compare", {Path(pa), Path(pb)});
    ASSERT_EQ(r.arguments().size(), 2);
    EXPECT_EQ(r.arguments()[0].toInt(), 103);
    EXPECT_EQ(r.arguments()[1].toInt(), 5);

    r = Call(client, pa, "org.freedesktop.DBus.Properties", "Get", {"Velmora.Image", "Width"});
    EXPECT_EQ(r.arguments().value(0).value<QDBusVariant>().variant().toInt(), 8);
    r = App("GetExeFileDirectory");
    EXPECT_TRUE(r.arguments().value(0).toString().endsWith('/'));
}

TEST_F(DBusServerTest, VariantsAndArraysReachTheWorksheet)
{
    const QString sheet = PathOf(App("GetWorksheet"));
    ASSERT_EQ(sheet, "/Worksheet");
    const QString iface = QStringLiteral("Velmora.Worksheet");
    QDBusMessage r = Call(client, sheet, iface, "PutCell", {0, 0, QVariant::fromValue(QDBusVariant(2.5))});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    r = Call(client, sheet, iface, "GetCell", {0, 0});
    EXPECT_DOUBLE_EQ(r.arguments().value(0).value<QDBusVariant>().variant().toDouble(), 2.5);
    r = Call(client, sheet, iface, "SetCellValues",
             {"B", 1, 3, QVariant::fromValue(QDBusVariant(QVariant::fromValue(QList<int>{4, 5, 6})))});
    ASSERT_EQ(r.arguments().value(0).toInt(), 0) << r.errorMessage().toStdString();
    r = Call(client, sheet, iface, "GetCellValue", {"B", 3});
    EXPECT_DOUBLE_EQ(r.arguments().value(0).toDouble(), 6.0);
    // Doubles where longs are expected: the macro's own message.
    r = Call(client, sheet, iface, "SetCellValues",
             {"B", 1, 2, QVariant::fromValue(QDBusVariant(QVariant::fromValue(QList<double>{1.5, 2.5})))});
    EXPECT_EQ(r.errorName(), CAutomationServer::kErrorName);
    EXPECT_TRUE(r.errorMessage().startsWith("4041: ")) << r.errorMessage().toStdString();
    // An empty cell has no value a variant can carry: the empty text.
    r = Call(client, sheet, iface, "GetCell", {5, 5});
    EXPECT_EQ(r.arguments().value(0).value<QDBusVariant>().variant().toString(), QString());
}

TEST_F(DBusServerTest, TheWorksheetsSpreadsheetHasAPathOfItsOwn)
{
    QDBusMessage r = App("GetWorksheetDataSheet");
    ASSERT_EQ(PathOf(r), "/Worksheet/Data") << r.errorMessage().toStdString();
    const QString iface = QStringLiteral("Velmora.DataSheet");
    r = Call(client, "/Worksheet/Data", iface, "SetNumber", {2, 3, 4.5});
    EXPECT_EQ(r.arguments().value(0).toInt(), 0) << r.errorMessage().toStdString();
    r = Call(client, "/Worksheet", "Velmora.Worksheet", "GetCellValue", {"C", 2});
    EXPECT_DOUBLE_EQ(r.arguments().value(0).toDouble(), 4.5);
    r = Call(client, "/Worksheet/Data", "org.freedesktop.DBus.Properties", "Get", {iface, "LastRow"});
    EXPECT_EQ(r.arguments().value(0).value<QDBusVariant>().variant().toInt(), 2);
    r = Call(client, "/Worksheet/Data", iface, "GetNumber", {16385, 1});
    EXPECT_TRUE(r.errorMessage().startsWith("20491: ")) << r.errorMessage().toStdString();
    r = Call(client, "/Worksheet", "org.freedesktop.DBus.Introspectable", "Introspect");
    EXPECT_TRUE(r.arguments().value(0).toString().contains("<node name=\"Data\"/>"));
    r = Call(client, "/Worksheet/Data", "org.freedesktop.DBus.Introspectable", "Introspect");
    EXPECT_TRUE(r.arguments().value(0).toString().contains("<method name=\"GetCellType\">"));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(DBusServerTest, ClassifyObjectsTakesItsFourteenArguments)
{
    ASSERT_EQ(PathOf(App("GetWorksheet")), "/Worksheet");
    auto* sheet = qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc());
    ASSERT_TRUE(sheet);
    const ClassifierCase& c = ClassifierCases()[2]; // D and E, three classes, results in G
    PutClassifierCase(*sheet, c);
    const QString iface = QStringLiteral("Velmora.Worksheet");
    auto args = [](const QString& results, int firstRow) {
        return QVariantList{"D", "E", "", 1, 2, 3, 4, 5, 5, 0, 0, firstRow, 8, results};
    };
    QDBusMessage r = Call(client, "/Worksheet", iface, "ClassifyObjects", args("G", 1));
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(r.arguments().value(0).toInt(), 0);
    EXPECT_EQ(ClassifierResults(*sheet, c), c.expected);

    // Refusals and failures come back as the call's error, with the text a box would show.
    r = Call(client, "/Worksheet", iface, "ClassifyObjects", args("e", 1));
    EXPECT_EQ(r.errorName(), CAutomationServer::kErrorName);
    EXPECT_EQ(r.errorMessage(), "20761: " + StringTable::Get(20761));
    sheet->PutCellText(3, 6, "?"); // D7
    sheet->ClearCells(6, 0, 8);
    r = Call(client, "/Worksheet", iface, "ClassifyObjects", args("G", 6));
    EXPECT_EQ(r.errorMessage(), "20438: " + FormatMessageText(StringTable::Get(20438), {QString("D"), 7}));
    EXPECT_EQ(sheet->GetCellNumber(6, 5), 1); // row 6 was classified before row 7 failed
    EXPECT_FALSE(sheet->IsCellNumber(6, 6));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(DBusServerTest, AFailedCallIsAnErrorWithItsMessageAndShowsNoBox)
{
    ASSERT_EQ(PathOf(App("GetWorksheet")), "/Worksheet");
    QFile::remove(ErrorLogPath());
    struct Case {
        const char* member;
        QVariantList args;
        int id;
        QString text; // the shown text, as the string table holds it
    };
    const Case cases[] = {
        {"SetCellValue", {"A", 0, 1.0}, 20491, StringTable::Get(20491)},
        {"SetCellValue", {"IW", 1, 1.0}, 2037, FormatMessageText(StringTable::Get(2037), {QString("IW")})},
        {"GetCellValue", {"A1", 1}, 2037, FormatMessageText(StringTable::Get(2037), {QString("A1")})},
        {"GetCell", {0, 16384}, 20491, StringTable::Get(20491)},
        {"GetCell", {256, 0}, 20471, StringTable::Get(20471)},
        {"GetCell", {-1, -1}, 20491, StringTable::Get(20491)},
        {"GetColumnName", {257}, 20471, StringTable::Get(20471)},
    };
    int logged = 0;
    for (const Case& c : cases) {
        const QDBusMessage r = Call(client, "/Worksheet", "Velmora.Worksheet", c.member, c.args);
        EXPECT_EQ(r.errorName(), CAutomationServer::kErrorName) << c.member;
        EXPECT_EQ(r.errorMessage(), QString::number(c.id) + ": " + c.text) << c.member;
        const QString entry =
            CIniFile(ErrorLogPath()).GetString(u"ErrorLog", FormatMessageText("Error%-3.3d", {++logged}));
        EXPECT_TRUE(entry.startsWith("Error " + QString::number(c.id) + " occurred")) << entry.toStdString();
    }
    EXPECT_TRUE(prompter.shown.empty());
    // The service goes on answering, and a good cell is still a value.
    QDBusMessage r = Call(client, "/Worksheet", "Velmora.Worksheet", "GetCell", {255, 16383});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();

    // The user (or a macro) calling the same method still gets the box.
    auto* sheet = qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->SetCellValue("A", 0, 1.0), 20491);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, StringTable::Get(20491));
    // A macro reads a cell outside the sheet as Empty, without a word.
    EXPECT_FALSE(sheet->GetCell(0, 16384).isValid());
    EXPECT_EQ(prompter.shown.size(), 1u);
}

TEST_F(DBusServerTest, FiltersAndColourWorkTakeTheirArgumentsOverTheBus)
{
    const QString a = WritePng(dir, "f.png", 12, 9, 40);
    const QString pa = PathOf(App("OpenImage", {a}));
    const QString image = QStringLiteral("Velmora.Image");
    auto longs = [](const QList<int>& values) { return QVariant::fromValue(QDBusVariant(QVariant::fromValue(values))); };
    struct Case {
        const char* method;
        QVariantList args;
        int result;
    } cases[] = {
        {"SpatialFilter", {1, 22}, 0},
        {"SpatialFilter", {1, 40}, 2041},
        {"MedianFilter", {2, 4}, 0},
        {"CustomFilter", {1, 3, 9, 0, longs({1, 1, 1, 1, 1, 1, 1, 1, 1})}, 0},
        {"CustomFilter", {1, 3, 1, 0, longs({1, 2, 3, 4, 5, 6, 7, 8})}, 4046},
        {"CustomFilter", {1, 2000000000, 1, 0, longs({1})}, 2040},
        {"GammaCorrect", {1.8}, 0},
        {"Halftone", {12.5}, 0},
        {"ChangeColorResolution", {24, 4}, 0},
        {"Separate", {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const QDBusMessage r = Call(client, pa, image, c.method, c.args);
        if (c.result == 0) {
            ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
            EXPECT_EQ(r.arguments().value(0).toInt(), 0);
        } else {
            EXPECT_EQ(r.errorName(), CAutomationServer::kErrorName);
            EXPECT_TRUE(r.errorMessage().startsWith(QString::number(c.result) + ": "))
                << r.errorMessage().toStdString();
        }
    }
    EXPECT_EQ(OpenImages(), 4) << "the separation made three images";
}

TEST_F(DBusServerTest, AnnotationsAreAddedShownAndBurntByAClient)
{
    const QString a = WritePng(dir, "a.png", 40, 30);
    const QString pa = PathOf(App("OpenImage", {a}));
    auto* doc = qobject_cast<CImageDoc*>(app->ImageTemplate()->Documents().front());
    ASSERT_TRUE(doc);
    CAnnotations* layer = CAnnotations::Of(*doc);
    ASSERT_TRUE(layer);
    const QString iface = QStringLiteral("Velmora.Image");
    const auto points = [](QList<int> xy) { return QVariant::fromValue(QDBusVariant(QVariant::fromValue(xy))); };
    // 0, or the id of the failure the call answers with.
    const auto rc = [](const QDBusMessage& r) {
        if (r.type() == QDBusMessage::ErrorMessage) {
            EXPECT_EQ(r.errorName(), CAutomationServer::kErrorName);
            return r.errorMessage().section(':', 0, 0).toInt();
        }
        return r.arguments().value(0).toInt();
    };
    EXPECT_EQ(rc(Call(client, pa, iface, "AddNote", {2, 2, 20, 12, "note"})), 0);
    EXPECT_EQ(rc(Call(client, pa, iface, "AddAnnotation",
                      {kit::AnnPolyline, 5, 5, 35, 25, 0x0000FF, 2, 0, 0, 0, 0, 3, points({5, 25, 20, 5, 35, 25})})),
              0);
    EXPECT_EQ(rc(Call(client, pa, iface, "AddTextAnnotation",
                      {kit::AnnText, 1, 20, 30, 29, "t", "", 0, 8, 0, 0, 0xFFFFFF, 0, 1})),
              0);
    ASSERT_EQ(layer->GetObjectCount(), 3);
    EXPECT_TRUE(doc->IsModified());
    std::vector<QPointF> got;
    KitAnnEnumerate(layer->Container(), [&got](KitAnnObject* o, int type) {
        if (type == kit::AnnPolyline)
            KitAnnGetPoints(o, &got);
        return kit::Ok;
    });
    EXPECT_EQ(got, (std::vector<QPointF>{{5, 25}, {20, 5}, {35, 25}}));
    // Fewer points than the count says: the macro's own message, and nothing added.
    EXPECT_EQ(rc(Call(client, pa, iface, "AddAnnotation",
                      {kit::AnnPolyline, 0, 0, 9, 9, 0, 1, 0, 0, 0, 0, 3, points({1, 2})})),
              kMsgPointArrayTooSmall);
    EXPECT_EQ(rc(Call(client, pa, iface, "HideAnnotations")), 0);
    EXPECT_FALSE(layer->IsVisible());
    EXPECT_EQ(rc(Call(client, pa, iface, "ViewAnnotations")), 0);
    EXPECT_TRUE(layer->IsVisible());
    EXPECT_EQ(rc(Call(client, pa, iface, "SelectAllAnnotations")), 0);
    EXPECT_EQ(rc(Call(client, pa, iface, "CopySelectedAnnotations")), 0);
    EXPECT_EQ(rc(Call(client, pa, iface, "UnselectAllAnnotations")), 0);
    EXPECT_EQ(rc(Call(client, pa, iface, "PasteToAnnotations")), 0);
    EXPECT_EQ(layer->GetObjectCount(), 6);
    EXPECT_EQ(rc(Call(client, pa, iface, "SelectAllAnnotations")), 0);
    EXPECT_EQ(rc(Call(client, pa, iface, "CutSelectedAnnotations")), 0);
    EXPECT_EQ(layer->GetObjectCount(), 0);
    EXPECT_EQ(rc(Call(client, pa, iface, "PasteToAnnotations")), 0);
    EXPECT_EQ(layer->GetObjectCount(), 6);
    const KitColorRef before = KitGetPixel(doc->GetBitmap()->Record(), 25, 5);
    EXPECT_EQ(rc(Call(client, pa, iface, "AddAnnotationsToImage")), 0);
    EXPECT_EQ(layer->GetObjectCount(), 0);
    EXPECT_NE(KitGetPixel(doc->GetBitmap()->Record(), 25, 5), before) << "the polyline's first point is burnt in";
    EXPECT_EQ(rc(Call(client, pa, iface, "ViewAnnotations")), kMsgNoAnnotations);
    EXPECT_EQ(rc(Call(client, pa, iface, "DeleteAllAnnotations")), 0);
}

TEST_F(DBusServerTest, IntensityWorkAndLookupTablesTakeTheirArgumentsOverTheBus)
{
    const QString a = WritePng(dir, "i.png", 12, 9, 40);
    const QString pa = PathOf(App("OpenImage", {a}));
    const QString image = QStringLiteral("Velmora.Image");
    struct Case {
        const char* method;
        QVariantList args;
        int result;
    } cases[] = {
        {"AdjustBrightness", {20}, 0},
        {"AdjustContrast", {-15}, 0},
        {"StretchHistogram", {10, 10, 0, 255}, 15012},
        {"StretchHistogram", {10, 200, 0, 255}, 0},
        {"SaveHistogram", {QStringLiteral("c")}, 0},
        {"SaveHistogram", {QStringLiteral("3")}, 2037},
        {"ChangeColorResolution", {8, 2}, 0},
        {"ApplyLookupTable", {0, 0, QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A")}, 2040},
        {"ApplyLookupTable", {5, 2, QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A")}, 0},
        {"ApplyLookupTable", {9, 1, QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("C")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const QDBusMessage r = Call(client, pa, image, c.method, c.args);
        // A reported failure comes back as the call's error, led by its message id.
        if (c.result) {
            ASSERT_EQ(r.type(), QDBusMessage::ErrorMessage);
            EXPECT_TRUE(r.errorMessage().startsWith(QString::number(c.result) + ':')) << r.errorMessage().toStdString();
            continue;
        }
        ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        EXPECT_EQ(r.arguments().value(0).toInt(), 0);
    }
}

TEST_F(DBusServerTest, PathsAndArgumentsThatFitNothingAreRefused)
{
    const QString a = WritePng(dir, "a.png", 4, 4);
    const QString pa = PathOf(App("OpenImage", {a}));
    QDBusMessage r = App("Compare", {Path("/Image/Nobody"), Path(pa)});
    EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    r = App("OpenImage", {42});
    EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    r = App("NoSuchMethod");
    EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.UnknownMethod");
    r = Call(client, "/Image/Nobody", "Velmora.Image", "Show");
    EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.UnknownObject");
    // Nothing ("/") and objects of another kind reach the method, which refuses them.
    r = App("Compare", {Path("/"), Path(pa)});
    EXPECT_TRUE(r.errorMessage().startsWith("20403: ")) << r.errorMessage().toStdString();
    r = App("Compare", {Path("/Application"), Path(pa)});
    EXPECT_TRUE(r.errorMessage().startsWith("20403: ")) << r.errorMessage().toStdString();
    EXPECT_EQ(OpenImages(), 1);
}

TEST_F(DBusServerTest, IntrospectionListsPropertiesThenMethodsWithTheirOutputs)
{
    QDBusMessage r = Call(client, "/Application", "org.freedesktop.DBus.Introspectable", "Introspect");
    const QString xml = r.arguments().value(0).toString();
    const qsizetype first = xml.indexOf("<property name=\"CursorWindowShape\" type=\"i\" access=\"readwrite\"/>");
    const qsizetype last = xml.indexOf("<property name=\"MessagesDuringPlayback\" type=\"b\"");
    const qsizetype show = xml.indexOf("<method name=\"Show\">");
    const qsizetype exe = xml.indexOf("<method name=\"GetExeFileDirectory\">");
    EXPECT_TRUE(first >= 0 && first < last && last < show && show < exe) << xml.toStdString();
    const QString compare = xml.mid(xml.indexOf("<method name=\"Compare\">"), 400);
    EXPECT_TRUE(compare.contains("<arg name=\"image1\" type=\"o\" direction=\"in\"/>\n"
                                 "      <arg name=\"image2\" type=\"o\" direction=\"in\"/>\n"
                                 "      <arg name=\"result\" type=\"i\" direction=\"out\"/>\n"
                                 "      <arg name=\"numDiff\" type=\"i\" direction=\"out\"/>"))
        << compare.toStdString();
    EXPECT_FALSE(xml.contains("LoadMacro"));
    r = Call(client, "/", "org.freedesktop.DBus.Introspectable", "Introspect");
    EXPECT_TRUE(r.arguments().value(0).toString().contains("<node name=\"Application\"/>"));
}

TEST_F(DBusServerTest, ACallWaitsWhileAnOperationPumps)
{
    QDBusMessage m = QDBusMessage::createMethodCall(kService, "/Application", kService, "SetCursorWidth");
    m << 7;
    QDBusPendingCall pending = client.asyncCall(m, 5000);
    for (int i = 0; i < 40; ++i) {
        PumpHelper::Pump(false);
        QThread::msleep(5);
    }
    EXPECT_FALSE(pending.isFinished());
    EXPECT_NE(Opt(IntOpt::CursorWindowSize), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 5000));
    EXPECT_EQ(pending.reply().arguments().value(0).toInt(), 0);
    EXPECT_EQ(Opt(IntOpt::CursorWindowSize), 3);
}

TEST_F(DBusServerTest, WhatAClientOpensStaysAfterItGoesUntilReleased)
{
    const QString a = WritePng(dir, "a.png", 4, 4);
    const QString b = WritePng(dir, "b.png", 5, 5);
    QString created, opened;
    {
        QDBusConnection other = Connect("other");
        created = PathOf(Call(other, "/Factory", "Velmora.Factory", "CreateObject", {"Velmora.Image"}));
        ASSERT_TRUE(created.startsWith("/Image/")) << created.toStdString();
        bool known = false;
        auto* hidden = CImageAutomation::DocumentOf(server->ObjectAt(created, &known));
        ASSERT_TRUE(hidden && hidden->FirstViewFrame());
        EXPECT_TRUE(hidden->FirstViewFrame()->isHidden());
        opened = PathOf(Call(other, "/Application", kService, "OpenImage", {a}));
        EXPECT_TRUE(opened.startsWith("/Image/"));
    }
    QDBusConnection::disconnectFromBus(connections.takeLast());
    // The user's own image is handed out too, and never closed by a client.
    QPointer<CImageDoc> users = CImageAutomation::DocumentOf(CApplication::Instance().OpenImage(b));
    ASSERT_TRUE(users);
    QTest::qWait(200);
    Flush();
    EXPECT_EQ(OpenImages(), 3);

    // A later connection still reaches them, and lets them go one by one.
    QDBusConnection later = Connect("later");
    QDBusMessage r = Call(later, opened, "org.freedesktop.DBus.Properties", "Get", {"Velmora.Image", "Width"});
    EXPECT_EQ(r.arguments().value(0).value<QDBusVariant>().variant().toInt(), 4) << r.errorMessage().toStdString();
    r = Call(later, created, "Velmora.Image", "Release");
    EXPECT_TRUE(r.arguments().value(0).toBool()) << r.errorMessage().toStdString();
    Flush();
    EXPECT_EQ(OpenImages(), 2);
    EXPECT_EQ(Call(later, created, "Velmora.Image", "Release").errorName(), "org.freedesktop.DBus.Error.UnknownObject");
    // Opened twice, one Release lets go of both.
    EXPECT_EQ(PathOf(Call(later, "/Application", kService, "OpenImage", {a})), opened);
    EXPECT_TRUE(Call(later, opened, QString(), "Release").arguments().value(0).toBool());
    Flush();
    EXPECT_EQ(OpenImages(), 1);
    const QString usersPath = PathOf(Call(later, "/Application", kService, "GetImage", {1}));
    EXPECT_TRUE(Call(later, "/Factory", "Velmora.Factory", "Release", {Path(usersPath)}).arguments().value(0).toBool());
    EXPECT_FALSE(Call(later, usersPath, "Velmora.Image", "Release").arguments().value(0).toBool());
    Flush();
    EXPECT_TRUE(users && !users->IsClosing());
    EXPECT_EQ(OpenImages(), 1);
}

TEST_F(DBusServerTest, TheProgramEndsWhenNoClientHasCalledForAWhile)
{
    QSignalSpy quit(server, &CAutomationServer::quitRequested);
    server->SetIdleWait(300);
    const QString a = WritePng(dir, "a.png", 4, 4);
    // One-shot clients calling one after another keep it; what they hold does not.
    QElapsedTimer t;
    t.start();
    for (int i = 0; t.elapsed() < 900; ++i) {
        QDBusConnection once = Connect("once");
        const QDBusMessage r = Call(once, "/Application", kService, i == 0 ? "OpenImage" : "Test",
                                    {i == 0 ? QVariant(a) : QVariant(i)});
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        QDBusConnection::disconnectFromBus(connections.takeLast());
        QTest::qWait(100);
    }
    EXPECT_EQ(quit.count(), 0);
    EXPECT_EQ(OpenImages(), 1);
    // A client that stays connected keeps it however long it is silent.
    EXPECT_EQ(App("Test", {1}).type(), QDBusMessage::ReplyMessage);
    QTest::qWait(800);
    EXPECT_EQ(quit.count(), 0);
    client = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(connections.takeFirst());
    EXPECT_TRUE(QTest::qWaitFor([&] { return quit.count() == 1; }, 3000));
}

TEST_F(DBusServerTest, ACallWithoutAnInterfaceFindsTheMethodOrProperty)
{
    const QString a = WritePng(dir, "a.png", 7, 3);
    QDBusMessage r = Call(client, "/Application", QString(), "OpenImage", {a});
    const QString pa = PathOf(r);
    ASSERT_TRUE(pa.startsWith("/Image/")) << r.errorMessage().toStdString();
    r = Call(client, pa, QString(), "Get", {"Velmora.Image", "Height"});
    EXPECT_EQ(r.arguments().value(0).value<QDBusVariant>().variant().toInt(), 3) << r.errorMessage().toStdString();
    r = Call(client, "/Application", QString(), "Set", {kService, "DefaultWidth", QVariant::fromValue(QDBusVariant(41))});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(Opt(IntOpt::DefaultWidth), 41);
    r = Call(client, pa, QString(), "GetAll", {"Velmora.Image"});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    r = Call(client, pa, QString(), "Introspect");
    EXPECT_TRUE(r.arguments().value(0).toString().contains("<method name=\"MeasureObjects\">"))
        << r.errorMessage().toStdString();
    EXPECT_TRUE(r.arguments().value(0).toString().contains("<method name=\"Release\">"));
    EXPECT_EQ(Call(client, pa, QString(), "Nothing").errorName(), "org.freedesktop.DBus.Error.UnknownMethod");
}

TEST_F(DBusServerTest, APermanentImageOrAShownWindowKeepsTheProgram)
{
    QSignalSpy quit(server, &CAutomationServer::quitRequested);
    server->SetIdleWait(100);
    {
        QDBusConnection other = Connect("other");
        const QString image = PathOf(Call(other, "/Application", kService, "NewImage"));
        ASSERT_TRUE(image.startsWith("/Image/"));
        Call(other, image, "Velmora.Image", "MakePermanent");
        EXPECT_TRUE(Call(other, "/Factory", "Velmora.Factory", "Release", {Path(image)}).arguments().value(0).toBool());
        EXPECT_TRUE(
            Call(other, "/Factory", "Velmora.Factory", "Release", {Path("/Application")}).arguments().value(0).toBool());
        QTest::qWait(400);
        EXPECT_EQ(quit.count(), 0);
        EXPECT_EQ(OpenImages(), 1);

        // Once the user has seen the window, the program is the user's.
        Call(other, "/Application", kService, "Show");
        EXPECT_TRUE(app->MainFrame()->isVisible());
    }
    app->DocManager().CloseAllDocuments();
    QDBusConnection::disconnectFromBus(connections.takeLast());
    QTest::qWait(400);
    EXPECT_EQ(quit.count(), 0);
}

TEST_F(DBusServerTest, AnImageTheClientShowedStaysWhenTheClientGoes)
{
    QPointer<CImageDoc> shown;
    {
        QDBusConnection other = Connect("other");
        const QString image = PathOf(Call(other, "/Factory", "Velmora.Factory", "CreateObject", {"Velmora.Image"}));
        bool known = false;
        shown = CImageAutomation::DocumentOf(server->ObjectAt(image, &known));
        ASSERT_TRUE(shown && shown->FirstViewFrame());
        // The main window is hidden too, so only the frame's own state tells.
        EXPECT_TRUE(shown->FirstViewFrame()->isHidden());
        EXPECT_EQ(Call(other, image, "Velmora.Image", "Show").arguments().value(0).toInt(), 0);
        EXPECT_FALSE(shown->FirstViewFrame()->isHidden());
    }
    QDBusConnection::disconnectFromBus(connections.takeLast());
    QTest::qWait(200);
    Flush();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->IsClosing());
    // Released, a shown image is the user's.
    QDBusConnection later = Connect("later");
    EXPECT_TRUE(Call(later, server->PathOf(shown->AutomationObject()), "Velmora.Image", "Release")
                    .arguments()
                    .value(0)
                    .toBool());
    Flush();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->IsClosing());
}

TEST_F(DBusServerTest, ASecondCopyFindsTheNameTakenAndDoesNotServe)
{
    CAutomationServer second;
    EXPECT_FALSE(second.Start(Connect("second")));
    EXPECT_FALSE(second.IsServing());
    // The first keeps serving.
    EXPECT_EQ(App("Test", {1}).arguments().value(0).toInt(), 0);
}

TEST_F(DBusServerTest, CalibrationsAndMeasuringClicksGoOverTheBus)
{
    const QString pa = PathOf(App("OpenImage", {WritePng(dir, "a.png", 30, 20)}));
    const QString pb = PathOf(App("OpenImage", {WritePng(dir, "b.png", 30, 20)}));
    const QString iface = QStringLiteral("Velmora.Image");
    auto ints = [](QList<int> v) { return QVariant::fromValue(QDBusVariant(QVariant::fromValue(v))); };
    auto doubles = [](QList<double> v) { return QVariant::fromValue(QDBusVariant(QVariant::fromValue(v))); };
    QDBusMessage r = Call(client, pa, iface, "CalibrateXYThreePoints",
                          {ints({0, 0, 10, 0, 0, 10}), doubles({0, 0, 5, 0, 0, 5}), "mm", "sq mm"});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(r.arguments().value(0).toInt(), 0);
    // Refusals come back as the call's error, with the text a box would show.
    r = Call(client, pa, iface, "CalibrateXYThreePoints", {doubles({0, 0, 10, 0, 0, 10}), doubles({}), "", ""});
    EXPECT_EQ(r.errorName(), CAutomationServer::kErrorName);
    EXPECT_TRUE(r.errorMessage().startsWith("4041: ")) << r.errorMessage().toStdString();
    r = Call(client, pb, iface, "CopyCalibrations", {Path(pa)});
    EXPECT_EQ(r.arguments().value(0).toInt(), 0);
    r = Call(client, pb, iface, "CopyCalibrations", {Path(pb)});
    EXPECT_EQ(r.errorName(), CAutomationServer::kErrorName);
    EXPECT_EQ(r.errorMessage(), "20988: " + StringTable::Get(20988));
    r = Call(client, pa, iface, "CalibrateIntensity", {0.0, 255.0, 0.0, 1.0, "OD"});
    EXPECT_EQ(r.arguments().value(0).toInt(), 0);

    bool known = false;
    CImageDoc* b = CImageAutomation::DocumentOf(server->ObjectAt(pb, &known));
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->Calibration().Matrix()[0], 0.5);
    EXPECT_EQ(b->Calibration().areaUnits, "sq mm");

    App("DoNotCollectMeasurement", {2});
    App("DoNotCollectMeasurement", {3});
    ASSERT_EQ(App("CollectMeasurement", {6, "A"}).arguments().value(0).toInt(), 0); // Distance
    for (const QPoint& p : {QPoint(0, 0), QPoint(6, 8)})
        EXPECT_EQ(Call(client, pb, iface, "MeasurementLeftClick", {p.x(), p.y()}).arguments().value(0).toInt(), 0);
    EXPECT_EQ(app->GetMouseMode(), 3);
    auto* ws = qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc());
    ASSERT_TRUE(ws);
    EXPECT_DOUBLE_EQ(ws->GetCellNumber(0, 0), 5);
    EXPECT_EQ(Call(client, pb, iface, "MeasurementBackspace").arguments().value(0).toInt(), 0);
    EXPECT_FALSE(ws->IsCellNumber(0, 0));
    EXPECT_EQ(Call(client, pb, iface, "MeasurementLeftClick", {0, 8}).arguments().value(0).toInt(), 0);
    EXPECT_EQ(Call(client, pb, iface, "MeasurementRightClick", {29, 19}).arguments().value(0).toInt(), 0);
    EXPECT_DOUBLE_EQ(ws->GetCellNumber(0, 0), 4);
    EXPECT_EQ(Call(client, pb, iface, "EndMeasurement").arguments().value(0).toInt(), 0);
    EXPECT_DOUBLE_EQ(ws->GetCellNumber(0, 0), 4);
}

TEST(DBusActivation, TheFileStartsTheProgramForAutomation)
{
    ASSERT_EQ(CAutomationServer::WriteActivationFile("/opt/velmora/bin/tesk"), 0);
    QFile f(CAutomationServer::ActivationFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(CAutomationServer::ActivationFilePath().endsWith("/dbus-1/services/Velmora.Application.service"));
    EXPECT_EQ(f.readAll(), "[D-BUS Service]\nName=Velmora.Application\nExec=/opt/velmora/bin/tesk /Automation\n");
}

TEST(DBusActivation, AFileThatDoesNotFitLeavesTheOldOneWhole)
{
    ASSERT_EQ(CAutomationServer::WriteActivationFile("/old"), 0);
    const QByteArray before = testsupport::FileBytes(CAutomationServer::ActivationFilePath());
    int result = 0;
    {
        testsupport::FileSizeLimit limit(before.size() + 8);
        if (!limit.active())
            GTEST_SKIP() << "the file-size limit cannot be lowered here";
        result = CAutomationServer::WriteActivationFile("/opt/" + QString(100, 'v') + "/tesk");
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(testsupport::FileBytes(CAutomationServer::ActivationFilePath()), before);
}

TEST(DBusActivation, AUserStartWritesItAndAnAutomationStartDoesNot)
{
    QFile::remove(CAutomationServer::ActivationFilePath());
    {
        FakePrompter prompter;
        CTeskApp app;
        ASSERT_TRUE(app.InitInstance({"tesk", "/Automation"}));
        EXPECT_FALSE(QFile::exists(CAutomationServer::ActivationFilePath()));
        app.ExitInstance();
    }
    {
        FakePrompter prompter;
        CTeskApp app;
        ASSERT_TRUE(app.InitInstance({"tesk"}));
        QFile f(CAutomationServer::ActivationFilePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().endsWith(QCoreApplication::applicationFilePath().toUtf8() + " /Automation\n"));
        app.ExitInstance();
    }
    testsupport::clearSettings();
}

} // namespace

namespace {

// Without a session bus a user start goes on unserved; an automation start has nothing to
// serve and ends with its message.
TEST(DBusUnavailable, OnlyAStartForAutomationNeedsTheBus)
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    struct Restore {
        QByteArray value;
        ~Restore() { qputenv("DBUS_SESSION_BUS_ADDRESS", value); }
    } restore{address};
    for (const char* automation : {"/Automation", "-embedding"}) {
        FakePrompter prompter;
        CTeskApp app;
        EXPECT_FALSE(app.InitInstance({"tesk", automation}));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, StringTable::Get(100));
        EXPECT_EQ(AutomationServer(), nullptr);
    }
    FakePrompter prompter;
    CTeskApp app;
    EXPECT_TRUE(app.InitInstance({"tesk"}));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(AutomationServer(), nullptr);
    app.ExitInstance();
    testsupport::clearSettings();
}

} // namespace

TEST_F(DBusServerTest, OverlayMethodsOverTheBusGiveTheDirectCallsPlanes)
{
    const QString path = WritePng(dir, "planes.png", 40, 30);
    const QString image = PathOf(App("OpenImage", {path}));
    ASSERT_TRUE(image.startsWith("/Image/"));
    auto call = [&](const QString& member, const QVariantList& args) {
        const QDBusMessage r = Call(client, image, "Velmora.Image", member, args);
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << member.toStdString() << ": " << r.errorMessage().toStdString();
        return r.arguments().value(0).toInt();
    };
    EXPECT_EQ(call("ApplyOverlayGrid", {3, 2, 9, 7, 1, 2}), 0);
    EXPECT_EQ(call("DrawLineOnOverlay", {0, 29, 39, 0, 1, true}), 0);
    EXPECT_EQ(call("SetOverlayPixel", {20, 15, 1, true}), 0);
    EXPECT_EQ(call("GetOverlayPixel", {20, 15, 1}), 1);
    auto refused = [&](const QString& member, const QVariantList& args, int id) {
        const QDBusMessage r = Call(client, image, "Velmora.Image", member, args);
        EXPECT_EQ(r.errorName(), CAutomationServer::kErrorName) << member.toStdString();
        EXPECT_TRUE(r.errorMessage().startsWith(QString::number(id) + ": ")) << r.errorMessage().toStdString();
    };
    refused("GetOverlayPixel", {20, 15, 4}, 20968);
    EXPECT_EQ(call("FilterOverlay", {0, 1, 2, 2, 3}), 0);
    EXPECT_EQ(call("FilterOverlay", {4, 2, 2, 2, 3}), 0);
    refused("FilterOverlay", {0, 1, 2, 2, 6}, 2040);
    auto* doc = qobject_cast<CImageDoc*>(app->FindOpenDocument(path));
    ASSERT_TRUE(doc);
    auto* direct = qobject_cast<CImageAutomation*>(doc->AutomationObject());
    ASSERT_EQ(direct->FilterOverlay(0, 1, 3, 2, 3), 0);
    ASSERT_EQ(direct->FilterOverlay(4, 3, 3, 2, 3), 0);
    int set = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            EXPECT_EQ(doc->PlaneAt(1)->IsPixelSet(x, y), doc->PlaneAt(2)->IsPixelSet(x, y)) << x << "," << y;
            set += doc->PlaneAt(1)->IsPixelSet(x, y);
        }
    EXPECT_GT(set, 100);
}

TEST_F(DBusServerTest, ImageMathAndClearFieldWorkOverTheBus)
{
    const QString pa = PathOf(App("OpenImage", {WritePng(dir, "m1.png", 12, 9)}));
    const QString pb = PathOf(App("OpenImage", {WritePng(dir, "m2.png", 8, 14)}));
    const QString image = QStringLiteral("Velmora.Image");
    QDBusMessage r = App("Combine", {Path(pb), Path(pa), 0x300});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(r.arguments().value(0).toInt(), 0);
    r = Call(client, pa, image, "ChangeColorResolution", {32, 4});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    r = App("Combine", {Path(pb), Path(pa), 0x300});
    EXPECT_EQ(r.errorName(), CAutomationServer::kErrorName);
    EXPECT_TRUE(r.errorMessage().startsWith("2018: ")) << r.errorMessage().toStdString();
    r = Call(client, pa, image, "CreatePseudoClearField", {3, 3});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    const QString field = PathOf(r);
    ASSERT_TRUE(field.startsWith("/Image/")) << field.toStdString();
    r = Call(client, pa, image, "CreatePseudoClearField", {9, 3});
    // A refusal whose text has no id of its own, from a method that gives an object.
    EXPECT_EQ(r.errorName(), CAutomationServer::kErrorName);
    EXPECT_TRUE(r.errorMessage().contains("'X Divisions.'")) << r.errorMessage().toStdString();
    r = App("ClearFieldEqualization", {Path(pa), Path(field)});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(r.arguments().value(0).toInt(), 0);
    r = App("ClearFieldEqualization", {Path(pb), Path(field)});
    EXPECT_TRUE(r.errorMessage().startsWith("20360: ")) << r.errorMessage().toStdString();
    EXPECT_EQ(OpenImages(), 3);
}

TEST_F(DBusServerTest, TrackingOverTheBusMarksThePathAndRefusesABadOverlay)
{
    // A dark line along the top row, x 0 to 19.
    const QString path = WritePng(dir, "track.png", 40, 30, 20);
    const QString image = PathOf(App("OpenImage", {path}));
    ASSERT_TRUE(image.startsWith("/Image/"));
    Opt(IntOpt::BlackOnWhite) = 1;
    Opt(IntOpt::TrackingSpeed) = 100;
    const QDBusMessage r = Call(client, image, "Velmora.Image", "TrackLine", {1, 0, 0, 1, 0});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(r.arguments().value(0).toInt(), 0);
    auto* doc = qobject_cast<CImageDoc*>(app->FindOpenDocument(path));
    ASSERT_TRUE(doc);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(doc->PlaneAt(0)->IsPixelSet(x, 0), x >= 1 && x <= 19) << x;
    const QDBusMessage bad = Call(client, image, "Velmora.Image", "TrackEdge", {6, 0, 0, 1, 0});
    EXPECT_EQ(bad.errorName(), CAutomationServer::kErrorName);
    EXPECT_TRUE(bad.errorMessage().startsWith("2040: ")) << bad.errorMessage().toStdString();
}

TEST_F(DBusServerTest, SelectionCropAndTheClipboardWorkOverTheBus)
{
    const QString pa = PathOf(App("OpenImage", {WritePng(dir, "c1.png", 30, 20)}));
    const QString image = QStringLiteral("Velmora.Image");
    auto call = [&](const QString& path, const QString& member, const QVariantList& args) {
        const QDBusMessage r = Call(client, path, image, member, args);
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << member.toStdString() << ": " << r.errorMessage().toStdString();
        return r.arguments().value(0).toInt();
    };
    EXPECT_EQ(call(pa, "Select", {1, 1, 5, 5}), 0);
    EXPECT_EQ(call(pa, "Copy", {0, 0, 9, 4, false, 1}), 0);
    const QDBusMessage made = App("PasteToNewImage");
    ASSERT_EQ(made.type(), QDBusMessage::ReplyMessage) << made.errorMessage().toStdString();
    const QString pasted = PathOf(made);
    ASSERT_TRUE(pasted.startsWith("/Image/")) << pasted.toStdString();
    const QDBusMessage width = Call(client, pasted, "org.freedesktop.DBus.Properties", "Get", {image, "Width"});
    EXPECT_EQ(width.arguments().value(0).value<QDBusVariant>().variant().toInt(), 10);
    EXPECT_EQ(call(pasted, "Paste", {-5, 2, false, 1}), 0);
    EXPECT_EQ(call(pa, "Crop", {2, 3, 21, 15}), 0);
    EXPECT_EQ(call(pa, "Clear", {0, 0, 3, 3, false, 1}), 0);
    EXPECT_EQ(call(pa, "Cut", {0, 0, 3, 3, false, 1}), 0);
    const QDBusMessage beyond = Call(client, pa, image, "Cut", {0, 0, 20, 3, false, 1});
    EXPECT_TRUE(beyond.errorMessage().startsWith("20969: ")) << beyond.errorMessage().toStdString();
    const QDBusMessage self = Call(client, pa, image, "StandardizePalette", {Path(pa)});
    EXPECT_TRUE(self.errorMessage().startsWith("20804: ")) << self.errorMessage().toStdString();
    auto* doc = qobject_cast<CImageDoc*>(app->FindOpenDocument(dir + "/c1.png"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetWidth(), 20);
    EXPECT_EQ(doc->GetHeight(), 13);
}

TEST_F(DBusServerTest, SpliceTakesTheTopImageOverTheBus)
{
    const QString top = PathOf(App("OpenImage", {WritePng(dir, "s1.png", 12, 9)}));
    const QString bottom = PathOf(App("OpenImage", {WritePng(dir, "s2.png", 8, 14)}));
    const QString image = QStringLiteral("Velmora.Image");
    QDBusMessage r = Call(client, bottom, image, "Splice", {Path(top), 0, 0, 8, 0});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(r.arguments().value(0).toInt(), 0);
    r = Call(client, bottom, "org.freedesktop.DBus.Properties", "Get", {image, "Width"});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(r.arguments().value(0).value<QDBusVariant>().variant().toInt(), 20);
    // Points no canvas can hold are refused with the message's id.
    r = Call(client, bottom, image, "Splice", {Path(top), 0, 0, 2000000000, 0});
    EXPECT_EQ(r.errorName(), CAutomationServer::kErrorName);
    EXPECT_TRUE(r.errorMessage().startsWith("18010: ")) << r.errorMessage().toStdString();
}
