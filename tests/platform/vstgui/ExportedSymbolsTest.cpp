// The plug-in shared objects export their entry points and nothing else: every class inside them
// (ours and the GUI library's) stays private, so two of them, or a host built with the same code,
// never bind to each other's. No symbol is GNU-unique either (those stay shared across objects
// loaded into one process, and keep an object from being unloaded).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace
{
struct Symbols
{
    std::set<std::string> defined;
    int unique = 0;
    bool ok = false;
};

Symbols dynamicSymbols(const std::string& path)
{
    Symbols s;
    const std::string command = "readelf --dyn-syms -W '" + path + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return s;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get()))
    {
        std::istringstream fields(line);
        std::string num, value, size, type, bind, vis, ndx, name;
        if (!(fields >> num >> value >> size >> type >> bind >> vis >> ndx) || num.back() != ':' || num == "Num:")
            continue;
        fields >> name;
        s.ok = true;
        if (bind == "UNIQUE")
            ++s.unique;
        if (ndx != "UND" && !name.empty())
            s.defined.insert(name.substr(0, name.find('@')));
    }
    return s;
}
} // namespace

TEST(ExportedSymbols, OnlyTheEntriesAndNoUniqueSymbols)
{
    struct Case
    {
        const char* name;
        std::string path;
        std::set<std::string> entries;
    };
    std::vector<Case> cases;
#ifdef KLEO_INSTRUMENT
    cases.push_back({"instrument", KLEO_INSTRUMENT, {"VSTPluginMain", "main", "main_macho"}});
#endif
#ifdef KLEO_TEST_PLUGIN_GUI
    cases.push_back({"test plug-in with editor", KLEO_TEST_PLUGIN_GUI, {"VSTPluginMain", "main"}});
#endif
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Symbols s = dynamicSymbols(c.path);
        ASSERT_TRUE(s.ok) << "readelf could not read " << c.path;
        EXPECT_EQ(s.defined, c.entries);
        EXPECT_EQ(s.unique, 0);
    }
}
