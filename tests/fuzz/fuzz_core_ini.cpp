// libFuzzer target for our INI reader: any text parses; every key it lists is found with
// its value; the text written back parses to the same sections, keys and values; a value
// set is read back and a key removed is gone.
#include "FuzzSupport.h"

#include "core/IniFile.h"

#include <algorithm>
#include <optional>

namespace {
using Entries = std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>>;

Entries Read(const CIniDocument& doc)
{
    Entries out;
    for (const QString& s : doc.Sections()) {
        std::vector<std::pair<QString, QString>> keys;
        for (const QString& k : doc.Keys(s)) {
            const std::optional<QString> v = doc.Value(s, k);
            FUZZ_CHECK(v.has_value());
            doc.GetInt(s, k, 0);
            keys.emplace_back(k, *v);
        }
        out.emplace_back(s, std::move(keys));
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CIniDocument doc;
    doc.Parse(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    const Entries entries = Read(doc);
    CIniDocument again;
    again.Parse(doc.Serialize());
    FUZZ_CHECK(Read(again) == entries);

    const QString section = entries.empty() ? QStringLiteral("Fuzz") : entries.front().first;
    const auto count = [&] {
        const QStringList keys = doc.Keys(section);
        return std::count_if(keys.cbegin(), keys.cend(),
                             [](const QString& k) { return k.compare(u"FuzzKey", Qt::CaseInsensitive) == 0; });
    };
    const auto before = count();
    doc.SetValue(section, QStringLiteral("FuzzKey"), QStringLiteral(" value "));
    FUZZ_CHECK(doc.GetString(section, u"fuzzkey") == QStringLiteral("value"));
    FUZZ_CHECK(count() == std::max<decltype(before)>(before, 1));
    doc.RemoveKey(section, u"FuzzKey");
    FUZZ_CHECK(count() == std::max<decltype(before)>(before, 1) - 1);
    const auto named = [&] {
        const QStringList all = doc.Sections();
        return std::count_if(all.cbegin(), all.cend(),
                             [&](const QString& s) { return s.compare(section, Qt::CaseInsensitive) == 0; });
    };
    const auto sections = named();
    doc.RemoveSection(section);
    FUZZ_CHECK(named() == sections - 1);
    return 0;
}
