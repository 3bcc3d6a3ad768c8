// Puts the factory bank file into the plug-in's auto-load folder (below KLEO_HOME when that is
// set), where the next plug-in instance imports it once as a factory bank, and, when the data
// folder has no MIDI control folder yet, the factory's control configuration: one configuration
// named "Default", empty as "New Config" makes one, and the default, so MIDI learn has somewhere
// to put what it learns from the first start. Nothing else of the data folder is touched: the
// user's banks and edits stay as they are, an existing control folder is neither changed nor
// added to, and a second install leaves the folder as the first left it.
//
//   kleo_factory_install BANK.kleobank
//
// Exit status: 0 installed or already there, 1 bad arguments, 4 a file could not be written.
#include "ControlFolder.h"
#include "ControlMap.h"
#include "ControlMapRepository.h"
#include "PluginDataDirectory.h"
#include "PluginSpecific.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace
{
constexpr const char* kFactoryConfiguration = "Default";

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Renames a folder onto a name nothing holds; false, leaving both as they are, when something
// does (even an empty folder, which a plain rename would replace).
bool renameToFreeName(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: the gap between the test and the rename is
    // all that is left.
    std::error_code ec;
    if (fs::exists(to, ec))
        return false;
    fs::rename(from, to, ec);
    return !ec;
}

// The factory's control configuration, into a control folder that does not exist yet. It is
// written by the plug-in's own repository into a folder beside and renamed into place, so an
// instance starting meanwhile never reads half of it, and a control folder that appears meanwhile
// (another install, a plug-in writing what it learnt) is the one that stays.
int installControlFolder(const PluginSpecific& product)
{
    const juce::File control = kleo::controlmap::getControlFolder(product);
    if (control == juce::File())
    {
        std::fprintf(stderr, "no control folder for the plug-in\n");
        return 4;
    }
    const fs::path target = control.getFullPathName().toStdString();
    std::error_code ec;
    if (fs::exists(target, ec) || fs::is_symlink(target, ec))
    {
        std::printf("MIDI control folder %s left as it is\n", target.c_str());
        return 0;
    }
    const fs::path partial = target.string() + ".part" + std::to_string(::getpid());
    fs::remove_all(partial, ec);
    bool written = false;
    {
        ControlMapRepository repository;
        repository.init(juce::File(partial.string()));
        repository.add(kFactoryConfiguration, ControlMap(repository.takeAvailableId(), kFactoryConfiguration));
        repository.setDefault(kFactoryConfiguration);
        written = repository.saveAll();
    }
    if (!written || !renameToFreeName(partial, target))
    {
        fs::remove_all(partial, ec);
        if (fs::is_directory(target, ec))
        {
            std::printf("MIDI control folder %s left as it is\n", target.c_str());
            return 0;
        }
        std::fprintf(stderr, "cannot write the MIDI control folder %s\n", target.c_str());
        return 4;
    }
    std::printf("MIDI control configuration \"%s\" installed in %s\n", kFactoryConfiguration, target.c_str());
    return 0;
}

int installBank(const PluginSpecific& product, const fs::path& bank)
{
    const std::string content = contentOf(bank);
    if (content.empty())
    {
        std::fprintf(stderr, "cannot read %s\n", bank.c_str());
        return 4;
    }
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
    // Written beside and renamed, so an instance starting meanwhile never reads half a bank; the
    // name beside is this process's own, so two installs at once do not write into one file.
    const fs::path partial = target.string() + ".part" + std::to_string(::getpid());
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
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: kleo_factory_install BANK.kleobank\n");
        return 1;
    }
    const PluginSpecific product = PluginSpecific::makeProductRecord();
    const int bank = installBank(product, argv[1]);
    if (bank != 0)
        return bank;
    return installControlFolder(product);
}
