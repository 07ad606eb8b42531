// libFuzzer target for the help catalogue's reader: the input is split at zero bytes into the
// contents list, the context list, a page and a query. Any files load; every entry read has a
// level, a title and a page; every hit of a search is a page of the folder.
#include "FuzzSupport.h"

#include "core/HelpCatalog.h"

#include <QDir>
#include <QFile>

namespace {
void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    const QString dir = fuzzsupport::PrivateDir() + "/help/";
    QDir().mkpath(dir);
    Put(dir + CHelpCatalog::kContentsFile, parts.value(0));
    Put(dir + CHelpCatalog::kContextsFile, parts.value(1));
    Put(dir + "page.html", parts.value(2));

    CHelpCatalog catalog;
    FUZZ_CHECK(catalog.Load(dir));
    for (const CHelpCatalog::Entry& e : catalog.Contents()) {
        FUZZ_CHECK(e.level >= 0 && !e.title.isEmpty() && !e.page.isEmpty());
        catalog.TitleOf(e.page);
    }
    for (int context : {0, 1, 11005, CHelpCatalog::kCommandBase + 32771, -1})
        catalog.PageOf(context);
    for (const CHelpCatalog::Hit& h : catalog.Search(QString::fromUtf8(parts.value(3))))
        FUZZ_CHECK(h.page == "page.html" && h.count > 0);
    CHelpCatalog::PlainText(QString::fromUtf8(parts.value(2)));
    return 0;
}
