/*
 * Reads a folder of factory sounds into memory, writes a single sound back as text, and answers
 * two questions about a record. Reading goes two levels deep, sub-bank folders and then the .txt
 * files in them, both in sorted path order. Each file is opened twice: once as a plain stream for
 * the names in its header, once through CCPFileIO for its values. Reading and writing share one
 * parameter table, and the first bad file ends the whole read with an exception.
 */
#include "FactoryLibrary.h"

#include "CCPFileIO.h"
#include "ChoiceLists.h"
#include "CParamManager.h"
#include "PluginSpecific.h"
#include "PresetTextFile.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace kleo::factory
{
namespace
{
const CParamManager& manager()
{
    // Built on the first call and kept, since the description table has to be filled before the
    // manager is used.
    static const CParamManager m = [] {
        CParamManager built;
        built.initParamDescTable();
        return built;
    }();
    return m;
}

std::vector<std::filesystem::path> sorted(const std::filesystem::path& folder, bool folders)
{
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (folders ? entry.is_directory() : (entry.is_regular_file() && entry.path().extension() == ".txt"))
            out.push_back(entry.path());
    // directory_iterator gives entries in no specified order; sorting makes the library's order
    // repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

// The text after the colon of a header line ("Nom de la banque    : Pads"), without blanks.
std::string headerValue(const std::string& line)
{
    const auto colon = line.find(':');
    if (colon == std::string::npos)
        return {};
    std::string v = line.substr(colon + 1);
    // A value of blanks only gives npos here, which erases everything; below, npos + 1 wraps to 0,
    // so an empty or "\r" value also ends up empty. " Pads \r" becomes "Pads".
    v.erase(0, v.find_first_not_of(' '));
    v.erase(v.find_last_not_of(" \r") + 1);
    return v;
}
}  // namespace

std::vector<std::filesystem::path> factorySubBankFolders(const std::filesystem::path& folder)
{
    return sorted(folder, true);
}

std::vector<std::filesystem::path> factorySoundFiles(const std::filesystem::path& subBankFolder)
{
    return sorted(subBankFolder, false);
}

std::string formatFactorySound(const std::string& subBank, const std::string& name, const ParamProgramme& record)
{
    PresetTextFile::Names names;
    names.bank = kBankName;
    names.subBank = subBank.c_str();
    names.preset = name.c_str();
    return PresetTextFile::Format(record, manager(), names, {{"Author", kAuthor}});
}

bool takesInput(const ParamProgramme& record)
{
    // "ON_EXT" at 2/3 and above feeds the host's input; between 1/3 and 2/3 the amplifier's output.
    return record.ON_EXT > 0.6666666f && record.LEVEL_EXT > 0.0f;
}

bool readsVelocity(const ParamProgramme& record)
{
    // Below one half, the matrix rows are not looked at.
    if (record.TRAPPE_MODUL < 0.5f)
        return false;
    for (int row = 0; row < ParamProgrammeV1::kUsedMatrixRows; ++row)
        if (record.Modulation[row].source == static_cast<float>(kSrcVelocity)
            && record.Modulation[row].destination != static_cast<float>(kDstNone))
            return true;
    return false;
}

std::vector<FactorySound> readFactoryLibrary(const std::filesystem::path& folder)
{
    PluginSpecific product = PluginSpecific::makeProductRecord();
    std::vector<FactorySound> out;
    for (const auto& sub : factorySubBankFolders(std::filesystem::absolute(folder)))
        for (const auto& file : factorySoundFiles(sub))
        {
            FactorySound s;
            s.file = file;
            std::ifstream text(file);
            std::string line;
            // Only the first three lines are read: the second holds the sub-bank, the third the
            // preset name.
            for (int n = 0; n < 3 && std::getline(text, line); ++n)
            {
                if (n == 1)
                    s.subBank = headerValue(line);
                if (n == 2)
                    s.name = headerValue(line);
            }
            if (s.subBank.empty() || s.name.empty())
                throw std::runtime_error(file.string() + ": no sub-bank or preset name in the header");
            // Defaults go in before Read, so a field that Read leaves untouched still has a
            // defined value.
            s.record.setToDefault();
            std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&product));
            if (io == nullptr || io->OpenAbsolute(file.c_str(), "rt") != 0)
                throw std::runtime_error(file.string() + ": cannot be opened");
            const int values = PresetTextFile::Read(io.get(), s.record, manager());
            io->Close();
            if (values <= 0)
                throw std::runtime_error(file.string() + ": no values");
            s.record.upgrade();
            out.push_back(std::move(s));
        }
    return out;
}
}  // namespace kleo::factory
