// Feeds any bytes to both imports of a bank exchange file: the streaming one, which writes each
// preset as soon as it is read (the auto-load's), and the whole-file one, which reads the whole
// bank and then writes it (the user's import). Each runs on an in-memory library of its own. They
// must come to the same verdict (the same status, the same "no bank at all" alert, and a file that
// ends early seen as such), and for a bank they both take, write the same folders and files and
// count the same presets, as does the count of a file's presets that decides where it is imported.
#include "CBank.h"
#include "CCPFileIO.h"
#include "FuzzSupport.h"
#include "MemoryFileIO.h"
#include "PluginSpecific.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace
{
struct Written
{
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    bool operator==(const Written&) const = default;
};

// Everything below a folder of the memory disk, named relative to it.
Written below(const std::string& folder)
{
    const std::string prefix = folder + "/";
    Written out;
    for (const auto& [path, bytes] : MemoryDisk::files())
        if (path.compare(0, prefix.size(), prefix) == 0)
            out.files[path.substr(prefix.size())] = bytes;
    for (const auto& path : MemoryDisk::folders())
        if (path.compare(0, prefix.size(), prefix) == 0)
            out.folders.insert(path.substr(prefix.size()));
    return out;
}

int presetsOf(const CBank& bank)
{
    int n = 0;
    for (int j = 0; j < bank.GetNbSubBank(); ++j)
        n += bank.GetSubBankAt(j)->GetNbPresets();
    return n;
}

std::string namesOf(const CBank& bank)
{
    std::string out = std::string(bank.GetName()) + (bank.IsUser() ? "" : " factory");
    for (int j = 0; j < bank.GetNbSubBank(); ++j)
    {
        const CSubBank* sub = bank.GetSubBankAt(j);
        out += std::string("|") + sub->GetName() + ":";
        for (int k = 0; k < sub->GetNbPresets(); ++k)
            out += std::string(sub->GetPresetAt(k)->GetName()) + ",";
    }
    return out;
}

void check(bool same)
{
    if (!same)
        std::abort();
}

// A fresh memory disk holding only the file.
void onlyTheFile(const std::string& bytes)
{
    MemoryDisk::clear();
    MemoryDisk::files()["in.kleobank"] = bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PluginSpecific product = PluginSpecific::makeProductRecord();

    onlyTheFile(bytes);
    const int alertsBefore = ImportAlertsShown();
    CBank whole(&product);
    int wholeStatus = 0;
    {
        MemoryFileIO in(&product);
        check(in.OpenAbsolute("in.kleobank", "rb") == 0);
        wholeStatus = whole.ImportBank("save", &in);
    }
    const bool alerted = ImportAlertsShown() != alertsBefore;
    const Written wholeWritten = below(CBank::BankPath(&product, 0));

    onlyTheFile(bytes);
    MemoryDisk::folders().insert("work");
    CBank stream(&product);
    CBank::StreamOutcome outcome;
    {
        MemoryFileIO in(&product);
        check(in.OpenAbsolute("in.kleobank", "rb") == 0);
        outcome = stream.StreamImport(&in, "work");
    }
    const Written streamWritten = below("work");

    onlyTheFile(bytes);
    CBank counter(&product);
    int counted = 0;
    {
        MemoryFileIO in(&product);
        check(in.OpenAbsolute("in.kleobank", "rb") == 0);
        counted = counter.CountPresets(&in, INT_MAX - 1);
    }

    check((wholeStatus == 0) == (outcome.status == 0));
    if (wholeStatus != 0)
    {
        // Nothing can refuse a write here: every failure is the file's.
        check(outcome.fileFault && !outcome.stopped);
        check(outcome.status == wholeStatus);
        check(outcome.notABank == alerted);
        check(outcome.endedEarly == (wholeStatus == FileIOStatus::kShortRecord));
        check(counted < 0);
        return 0;
    }
    check(!outcome.fileFault && !outcome.notABank && !outcome.endedEarly);
    check(streamWritten == wholeWritten);
    check(namesOf(stream) == namesOf(whole));
    check(presetsOf(stream) == presetsOf(whole));
    check(counted == presetsOf(whole));
    return 0;
}
