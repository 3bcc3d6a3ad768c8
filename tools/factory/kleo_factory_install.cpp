// Puts the factory bank file into the plug-in's auto-load folder (below KLEO_HOME when that is
// set), where the next plug-in instance imports it once as a factory bank. Nothing else of the data
// folder is touched: the user's banks and edits stay as they are, and a second install leaves the
// folder as the first left it.
//
//   kleo_factory_install BANK.kleobank
//
// Exit status: 0 installed or already there, 1 bad arguments, 4 the file could not be copied.
#include "PluginDataDirectory.h"
#include "PluginSpecific.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace
{
std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: kleo_factory_install BANK.kleobank\n");
        return 1;
    }
    const fs::path bank = argv[1];
    const std::string content = contentOf(bank);
    if (content.empty())
    {
        std::fprintf(stderr, "cannot read %s\n", bank.c_str());
        return 4;
    }
    const PluginSpecific product = PluginSpecific::makeProductRecord();
    const juce::File folder = PluginDataDirectory::getAutoLoadFolder(product);
    if (folder == juce::File())
    {
        std::fprintf(stderr, "no data folder for the plug-in\n");
        return 4;
    }
    const fs::path target = fs::path(folder.getFullPathName().toStdString()) / bank.filename();
    std::error_code ec;
    if (fs::exists(target, ec) && contentOf(target) == content)
    {
        std::printf("factory bank already in %s\n", target.c_str());
        return 0;
    }
    fs::create_directories(target.parent_path(), ec);
    // Written beside and renamed, so an instance starting meanwhile never reads half a bank.
    const fs::path partial = target.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out)
        {
            std::fprintf(stderr, "cannot write %s\n", partial.c_str());
            return 4;
        }
    }
    fs::rename(partial, target, ec);
    if (ec)
    {
        std::fprintf(stderr, "cannot write %s: %s\n", target.c_str(), ec.message().c_str());
        return 4;
    }
    std::printf("factory bank installed in %s\n", target.c_str());
    return 0;
}
