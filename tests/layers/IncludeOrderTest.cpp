// The source folders are layers: a file may include its own folder and the folders below it.
// The build enforces this too; the test names the file and line of each include that breaks it.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Bottom to top. The three stand-ins for outside components share the lowest rank and may
// not include each other.
const std::vector<std::string> kLayers = {"kit",      "sheet",     "basic", "core",  "framework", "pixels",
                                          "analysis", "worksheet", "image", "macro", "app"};
// Each name here must also stand in kLayers. rankOf gives rank 0 from this list, while
// includeViolations asks kLayers whether a folder is a layer at all.
const std::vector<std::string> kStandIns = {"kit", "sheet", "basic"};
// Folders that hold no code of a layer.
const std::vector<std::string> kNotLayers = {"res"};
// Headers the build writes, found on the include path of the folders that use them.
const std::vector<std::string> kGenerated = {"TeskVersion.h"};

bool contains(const std::vector<std::string>& list, const std::string& s)
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

// The rank is the position in kLayers, so core is 3, image is 8 and app is 10, while sheet and
// basic are pulled down to 0. An unknown name would get 11, above app, so callers check kLayers
// first.
int rankOf(const std::string& folder)
{
    if (contains(kStandIns, folder))
        return 0;
    return int(std::find(kLayers.begin(), kLayers.end(), folder) - kLayers.begin());
}

// "file:line: include -- reason" for every include against the order under `src`.
std::vector<std::string> includeViolations(const fs::path& src)
{
    std::vector<std::string> out;
    // Only quoted includes match; those in angle brackets are passed over. The pattern is anchored
    // at the start of the line, so an include behind // is not seen. Group 1 is the path between
    // the quotes.
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<fs::path> folders;
    for (const fs::directory_entry& e : fs::directory_iterator(src))
        if (e.is_directory())
            folders.push_back(e.path());
    // Directory iterators promise no order. Sorting folders here and files below makes the result
    // repeatable, which the exact comparison in the second test needs.
    std::sort(folders.begin(), folders.end());
    for (const fs::path& dir : folders) {
        const std::string folder = dir.filename().string();
        if (contains(kNotLayers, folder))
            continue;
        std::vector<fs::path> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && (e.path().extension() == ".h" || e.path().extension() == ".cpp"))
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        // A folder outside kLayers is reported once, and only if it holds .h or .cpp files. Its
        // own includes are not read, since it has no rank to compare.
        if (!contains(kLayers, folder)) {
            if (!files.empty())
                out.push_back(folder + "/: a folder of code that is not a layer");
            continue;
        }
        for (const fs::path& file : files) {
            std::ifstream in(file);
            std::string line;
            int number = 0;
            // The generic form has forward slashes on every platform, so the messages match the
            // expected text everywhere.
            const std::string name = fs::relative(file, src).generic_string();
            while (std::getline(in, line)) {
                ++number;
                std::smatch m;
                if (!std::regex_search(line, m, include))
                    continue;
                const std::string target = m[1];
                const std::string where = name + ":" + std::to_string(number) + ": " + target + " -- ";
                const auto slash = target.find('/');
                if (slash == std::string::npos) {
                    // A bare name is looked up beside the including file, which for a file in a
                    // subfolder is that subfolder and not the top of the layer.
                    if (!fs::exists(file.parent_path() / target) && !contains(kGenerated, target))
                        out.push_back(where + "not in this folder; name the folder");
                    continue;
                }
                const std::string to = target.substr(0, slash);
                // This has to come before the rank test, which would report a folder including
                // itself because equal ranks count as a violation there.
                if (to == folder)
                    continue;
                if (!contains(kLayers, to))
                    out.push_back(where + "not a layer");
                else if (contains(kStandIns, folder) || rankOf(to) >= rankOf(folder))
                    out.push_back(where + folder + " may not include " + to);
            }
        }
    }
    return out;
}

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the folder is scanned.
    std::ofstream(path) << text;
}

} // namespace

TEST(IncludeOrderTest, EverySourceIncludesOnlyItsOwnFolderAndTheLayersBelow)
{
    const std::vector<std::string> bad = includeViolations(TESK_SOURCE_DIR);
    for (const std::string& b : bad)
        ADD_FAILURE() << b;
    EXPECT_TRUE(bad.empty());
}

TEST(IncludeOrderTest, IncludesAgainstTheOrderAreNamedByFileAndLine)
{
    const fs::path src = testsupport::freshDir("layers").toStdString();
    write(src / "core/Fine.h", "#pragma once\n#include \"kit/Kit.h\"\n#include \"Other.h\"\n");
    write(src / "core/Other.h", "#pragma once\n");
    write(src / "core/Upward.cpp", "#include \"Fine.h\"\n\n#include \"image/ImageDoc.h\"\n");
    write(src / "kit/Peer.cpp", "#include \"sheet/SheetModel.h\"\n");
    write(src / "image/Lost.cpp", "#include \"Missing.h\"\n#include \"gadgets/Gadget.h\"\n#include \"app/TeskApp.h\"\n");
    // Both targets rank below image, 6 and 4 against 8, so this file must add nothing to the
    // result.
    write(src / "image/Down.cpp", "#include \"analysis/ObjectMap.h\"\n#include \"framework/View.h\"\n");
    // An upward include in a folder listed in kNotLayers must stay unreported, because the folder
    // is skipped before its files are gathered.
    write(src / "res/Anything.cpp", "#include \"app/TeskApp.h\"\n");
    write(src / "gadgets/Gadget.h", "#pragma once\n");
    // The order follows the sorting: folders by name, then files by name, then lines from the top.
    const std::vector<std::string> expected = {
        "core/Upward.cpp:3: image/ImageDoc.h -- core may not include image",
        "gadgets/: a folder of code that is not a layer",
        "image/Lost.cpp:1: Missing.h -- not in this folder; name the folder",
        "image/Lost.cpp:2: gadgets/Gadget.h -- not a layer",
        "image/Lost.cpp:3: app/TeskApp.h -- image may not include app",
        "kit/Peer.cpp:1: sheet/SheetModel.h -- kit may not include sheet",
    };
    EXPECT_EQ(includeViolations(src), expected);
}
