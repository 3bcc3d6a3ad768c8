/*
 * Goes through a list of bank files and brings the new ones into the plug-in. For each file, run()
 * first asks isNew(), then lets measure() choose between an import at once and the background
 * queue. The plug-in keeps all knowledge of past and running imports; this class only asks for it.
 */
#include "BankAutoLoader.h"

#include "CBank.h"
#include "CCPFileIO.h"
#include "KleoVarnVPresets.h"

#include <algorithm>
#include <filesystem>
#include <memory>

std::string BankAutoLoader::recordLine(std::string name)
{
    // A file name may hold line breaks on Linux and would then fill two lines of the record:
    // "a\nb" becomes "a?b".
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r'; }, '?');
    return name;
}

BankAutoLoader::BankAutoLoader(KleoVarnVPresets& plugin, Files files, int count)
    : m_plugin(plugin), m_files(std::move(files)), m_count(count)
{
}

bool BankAutoLoader::isNew(const KleoVarnVPresets& plugin, const File& file)
{
    if (plugin.bankNameExists(file.stem.c_str()))
        return false;
    if (plugin.importedInProcess(file.name) || plugin.importUnderWay(file.name))
        return false;
    return !plugin.recordedOnDisk(file.name);
}

// Parses the file into a temporary bank only to compare it; one that cannot be opened or read
// counts as not imported.
bool BankAutoLoader::importedBefore(KleoVarnVPresets& plugin, const File& file)
{
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(plugin.GetPluginSpecific()));
    if (io->OpenAbsolute(file.path.c_str(), "rb") != 0)
        return false;
    CBank parsed(plugin.GetPluginSpecific());
    const bool held = parsed.ReadExchangeFile(io.get()) == 0 && plugin.holdsImportOf(parsed);
    io->Close();
    return held;
}

BankAutoLoader::Size BankAutoLoader::measure(const File& file) const
{
    // With an error code these calls report a failure, such as a file deleted since it was listed,
    // instead of throwing.
    std::error_code ec;
    const auto status = std::filesystem::status(file.path, ec);
    if (ec || !std::filesystem::is_regular_file(status))
        return Size::unreadable;
    const auto bytes = std::filesystem::file_size(file.path, ec);
    if (ec)
        return Size::unreadable;
    // Compared before the file is opened, so that a big one costs no read here. A size equal to
    // the limit still passes.
    if (bytes > static_cast<std::uintmax_t>(KleoVarnVPresets::kBackgroundImportBytes))
        return Size::large;
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(m_plugin.GetPluginSpecific()));
    if (io->OpenAbsolute(file.path.c_str(), "rb") != 0)
        return Size::unreadable;
    CBank probe(m_plugin.GetPluginSpecific());
    const int presets = probe.CountPresets(io.get(), KleoVarnVPresets::kBackgroundImportPresets);
    io->Close();
    // A file that is no bank is taken as small: its import tells what is wrong with it at once.
    return presets > KleoVarnVPresets::kBackgroundImportPresets ? Size::large : Size::small;
}

void BankAutoLoader::run()
{
    for (const File& file : m_files)
    {
        // Asked just before each import and not for the whole list at first: an earlier file may
        // have brought in a bank of this name.
        if (!isNew(m_plugin, file))
            continue;
        switch (measure(file))
        {
        case Size::unreadable:
            break;
        case Size::large:
            m_plugin.queueBackgroundImport(file);
            break;
        case Size::small:
            m_plugin.importAutoLoadFile(file);
            break;
        }
    }
}
