#include "BankAutoLoader.h"

#include "CBank.h"
#include "CCPFileIO.h"
#include "KleoVarnVPresets.h"

#include <algorithm>
#include <memory>

std::string BankAutoLoader::recordLine(std::string name)
{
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
    if (plugin.importedInProcess(file.name))
        return false;
    const auto record = plugin.importedRecord();
    return std::find(record.begin(), record.end(), recordLine(file.name)) == record.end();
}

bool BankAutoLoader::importedBefore(const File& file) const
{
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(m_plugin.GetPluginSpecific()));
    if (io->OpenAbsolute(file.path.c_str(), "rb") != 0)
        return false;
    CBank parsed(m_plugin.GetPluginSpecific());
    const bool held = parsed.ReadExchangeFile(io.get()) == 0 && m_plugin.holdsImportOf(parsed);
    io->Close();
    return held;
}

void BankAutoLoader::run()
{
    // Without a record that can be written, a file would look new to every process that starts:
    // a file whose bank the library already holds is taken as imported instead.
    const bool recordWritable = m_plugin.importedRecordWritable();
    for (const File& file : m_files)
    {
        if (!isNew(m_plugin, file))
            continue;
        if (!recordWritable && importedBefore(file))
        {
            m_plugin.addToImportedRecord(file.name);
            continue;
        }
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(m_plugin.GetPluginSpecific()));
        if (io->OpenAbsolute(file.path.c_str(), "rb") != 0)
            continue;
        auto bank = std::make_unique<CBank>(m_plugin.GetPluginSpecific());
        const bool read = bank->ReadExchangeFile(io.get()) == 0;
        io->Close();
        if (read && KleoVarnVPresets::presetCount(*bank) > KleoVarnVPresets::kBackgroundImportPresets)
        {
            // Recorded once it is in the library (finishAutoLoad).
            m_plugin.queueBackgroundImport(file, std::move(bank));
            continue;
        }
        if (read)
            m_plugin.ImportParsedBank(std::move(bank));
        // A file that opened is recorded whether it imported or not: a broken bank would else
        // be tried again, and its alert shown again, by every new instance.
        m_plugin.addToImportedRecord(file.name);
    }
}
