#include "CBank.h"

#include "CCPFileIO.h"
#include "FolderRenumbering.h"
#include "NameToken.h"
#include "PluginSpecific.h"
#include "ImportFailedAlert.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace FileIOStatus;

namespace
{
// The width is a minimum and not a limit: 7 gives "07" and 123 gives "123". The buffer holds any
// 32-bit int with its sign.
std::string twoDigits(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2d", n);
    return text;
}

// The caller owns the file object and drops it at the end of its scope, so a method can hold one
// file open while another works through its own.
std::unique_ptr<CCPFileIO> newIO(PluginSpecific* product)
{
    return std::unique_ptr<CCPFileIO>(CCPFileIO::GetFileIO(product));
}

// Next non-empty token, skipping the empty results that a zero byte gives.
bool nextToken(CCPFileIO& io, char* buffer, size_t size)
{
    for (;;)
    {
        if (io.ScanString(buffer, size) != 0)
            return false;
        if (buffer[0] != '\0')
            return true;
    }
}
} // namespace

CBank::CBank(PluginSpecific* product) : product_(product) {}

// The path is relative to the data folder, which AdoptBankFolder has to put in front for the
// standard library. Without a product, number 3 gives "save/P3".
std::string CBank::BankPath(PluginSpecific* product, int i)
{
    const std::string root = product != nullptr ? product->presetRoot : "save";
    const std::string sep = product != nullptr ? product->separator : "/";
    return root + sep + "P" + std::to_string(i);
}

int CBank::SetName(const char* name)
{
    // Null keeps the name the bank had; it does not clear it.
    if (name != nullptr)
        name_ = name;
    return 0;
}

// The range is checked before the cast, as a negative index would turn into a huge one. The null
// for a bad index is what the export and write methods turn into kBadArgument.
CSubBank* CBank::GetSubBankAt(int index) const
{
    return index >= 0 && index < GetNbSubBank() ? subBanks_[size_t(index)].get() : nullptr;
}

int CBank::SearchSubBankName(const char* name) const
{
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < subBanks_.size(); ++i)
        if (std::strcmp(subBanks_[i]->GetName(), name) == 0)
            return static_cast<int>(i);
    return -1;
}

// The bank owns the pointer from emplace_back on, and the new index is the count before it. When
// the folder cannot be made, pop_back destroys the object, so after a nonzero answer the caller
// must not touch its pointer. Without createFiles nothing on the disk changes.
int CBank::AddSubBank(CSubBank* subBank, std::string bankPath, bool createFiles)
{
    if (subBank == nullptr)
        return 0;
    const int j = GetNbSubBank();
    subBank->SetIndex(j);
    subBanks_.emplace_back(subBank);
    if (!createFiles)
        return 0;
    const int r = CreateSubBankFile(subBank->GetName(), bankPath, j);
    if (r != 0)
        subBanks_.pop_back();
    return r;
}

// The object leaves the list even when its files could not be deleted; the answer tells of that.
// Later sub-banks move down one place but keep their folder number: after removing place 1 of
// three, the last stands at place 1 with index 2 until SortFiles renumbers it.
int CBank::RemoveSubBankAt(std::string bankPath, int j, std::unique_ptr<CSubBank>* removed)
{
    if (j < 0 || j >= GetNbSubBank())
        return -1;
    // The files go first, because DeleteSubBankFile finds the sub-bank through its place in the
    // list. A listing has no files deleted.
    const int r = subBanks_[size_t(j)]->IsListing() ? 0 : DeleteSubBankFile(bankPath, j);
    auto sub = std::move(subBanks_[size_t(j)]);
    subBanks_.erase(subBanks_.begin() + j);
    if (removed != nullptr)
        *removed = std::move(sub);
    return r;
}

// Empties the list in memory only. With removed given, the objects are handed over and the clear
// drops the null pointers left behind; without it they are destroyed.
int CBank::RemoveAllSubBank(std::vector<std::unique_ptr<CSubBank>>* removed)
{
    if (removed != nullptr)
        for (auto& s : subBanks_)
            removed->push_back(std::move(s));
    subBanks_.clear();
    return 0;
}

int CBank::Sort(std::string bankPath)
{
    // The order is by byte value, so "Zen" comes before "alto". Being stable, the sort leaves
    // sub-banks of equal name in their earlier order, and so does not rename their folders
    // needlessly.
    std::stable_sort(subBanks_.begin(), subBanks_.end(), [](const auto& a, const auto& b) {
        return std::strcmp(a->GetName(), b->GetName()) < 0;
    });
    return SortFiles(bankPath);
}

int CBank::CreateSubBankFile(const char* name, std::string bankPath, int j)
{
    auto io = newIO(product_);
    const std::string folder = "B" + std::to_string(j);
    // Claim clears the number and leaves an empty folder there. If the name file then fails, the
    // folder is taken away again.
    int r = FolderRenumbering::Claim(product_, bankPath, "B", j);
    if (r != 0)
        return r;
    r = io->WriteWholeFile(bankPath + "/" + folder + "/NomBanque", name != nullptr ? name : "");
    if (r != 0)
        io->Rmdir((bankPath + "/" + folder).c_str());
    return r;
}

// Here j is a place in the list, while the paths use the stored indexes, which can differ from it
// after a removal or a sort. A preset that cannot be deleted ends the work before NomBanque goes,
// so the sub-bank still counts on the disk.
int CBank::DeleteSubBankFile(std::string bankPath, int j)
{
    CSubBank* sub = GetSubBankAt(j);
    if (sub == nullptr)
        return -1;
    for (int k = 0; k < sub->GetNbPresets(); ++k)
    {
        const int r = sub->DeletePresetFile(bankPath, sub->GetIndex(), sub->GetPresetAt(k)->GetIndex());
        if (r != 0)
            return r;
    }
    auto io = newIO(product_);
    const std::string folder = CSubBank::SubBankPath(bankPath, sub->GetIndex());
    io->Delete((folder + "/NomBanque").c_str());
    return io->Rmdir(folder.c_str());
}

// An empty name marks a folder that is already in place. With stored indexes 0, 2, 1 the names are
// "", "B2", "B1": the folder B2 is to become B1 and B1 to become B2.
int CBank::SortFiles(std::string bankPath)
{
    std::vector<std::string> names(subBanks_.size());
    for (size_t i = 0; i < subBanks_.size(); ++i)
        if (subBanks_[i]->GetIndex() != static_cast<int>(i))
            names[i] = "B" + std::to_string(subBanks_[i]->GetIndex());
    std::vector<bool> moved;
    const int r = FolderRenumbering::Apply(product_, bankPath, "B", names, moved);
    // This runs after an error too: only sub-banks whose folder really moved take their new index,
    // so the others still point at the folder they have.
    for (size_t i = 0; i < subBanks_.size(); ++i)
        if (moved[i])
            subBanks_[i]->SetIndex(static_cast<int>(i));
    return r;
}

// First half of a renumbering in two steps; RenameFile does the second. To swap B0 and B1, they
// become "1" and "0", then "B1" and "B0". The bare numbers keep a folder from landing on one that
// has not moved yet.
int CBank::RenameFileTemp(PluginSpecific* product, std::string bankPath, int oldIndex, int newIndex)
{
    return newIO(product)->Rename(bankPath.c_str(), ("B" + std::to_string(oldIndex)).c_str(),
                                  std::to_string(newIndex).c_str());
}

int CBank::RenameFile(PluginSpecific* product, std::string bankPath, int j)
{
    return newIO(product)->Rename(bankPath.c_str(), std::to_string(j).c_str(), ("B" + std::to_string(j)).c_str());
}

// A numbered folder that is a symbolic link is not one the tree made: it is neither followed nor
// counted, so the count ends there as at any other gap.
int CBank::IsBankExisting(PluginSpecific* product, int i)
{
    auto io = newIO(product);
    const std::string folder = BankPath(product, i);
    // The answer is a status, 0 for present and -1 for absent, so it must be compared with 0 and
    // not used as a truth value.
    return !io->IsSymbolicLink(folder.c_str()) && io->FileExists((folder + "/NomPreset").c_str()) ? 0 : -1;
}

// Counts up from P0 to the first gap: with P0, P1 and P3 the answer is 2 and P3 is not seen. The
// count is thus also the next number to use, and kMaxFolders bounds the search.
int CBank::GetNbBank(PluginSpecific* product)
{
    int i = 0;
    while (i < kMaxFolders && IsBankExisting(product, i) == 0)
        ++i;
    return i;
}

int CBank::IsSubBankExisting(PluginSpecific* product, std::string bankPath, int j)
{
    auto io = newIO(product);
    const std::string folder = CSubBank::SubBankPath(bankPath, j);
    return !io->IsSymbolicLink(folder.c_str()) && io->FileExists((folder + "/NomBanque").c_str()) ? 0 : -1;
}

int CBank::GetNbSubBankFile(PluginSpecific* product, std::string bankPath)
{
    int j = 0;
    while (j < kMaxFolders && IsSubBankExisting(product, bankPath, j) == 0)
        ++j;
    return j;
}

int CBank::IsPresetExisting(PluginSpecific* product, std::string bankPath, int j, int k)
{
    auto io = newIO(product);
    const std::string folder = CSubBank::PresetPath(bankPath, j, k);
    return !io->IsSymbolicLink(folder.c_str()) && io->FileExists((folder + "/NomInstrument").c_str()) ? 0 : -1;
}

// The gap rule holds for presets as well: with I0 to I4 and I1 missing, the count is 1.
int CBank::GetNbPrstFile(PluginSpecific* product, std::string bankPath, int j)
{
    int k = 0;
    while (k < kMaxFolders && IsPresetExisting(product, bankPath, j, k) == 0)
        ++k;
    return k;
}

// ---- export -------------------------------------------------------------------------------

int CBank::ExportBank(CCPFileIO* file, int type, std::string root, int i, int j, int k)
{
    // Type 0 takes the whole bank, 1 the sub-bank j, and 2 the preset k of sub-bank j. Any other
    // type answers 0 with nothing written.
    if (type < 0 || type > 2)
        return 0;
    const std::string bankPath = root + "/P" + std::to_string(i);
    int r = chunk_.SetFile(file);
    if (r != 0)
        return r;
    std::string name, kind;
    r = newIO(product_)->ReadTokens(bankPath + "/NomPreset", name, &kind);
    if (r != 0)
        return r;
    name_ = name;
    // A whole factory bank keeps its kind in the exchange file, marked as its name file marks it;
    // a sub-bank or a preset taken out of it is the user's to change.
    user_ = type != 0 || kind != kFactoryMark;
    // The sub-banks are appended to the list, and CreateExportFile writes all the list holds, so
    // the export needs an object that has none yet.
    if (type == 0)
    {
        const int count = GetNbSubBankFile(product_, bankPath);
        for (int s = 0; s < count; ++s)
            if ((r = FillSubBankFromPresets(bankPath, s, -1)) != 0)
                return r;
    }
    else if ((r = FillSubBankFromPresets(bankPath, j, type == 2 ? k : -1)) != 0)
    {
        return r;
    }
    return CreateExportFile();
}

int CBank::FillSubBankFromPresets(const std::string& bankPath, int j, int k)
{
    auto sub = std::make_unique<CSubBank>(product_);
    std::string name;
    int r = newIO(product_)->ReadTokens(CSubBank::SubBankPath(bankPath, j) + "/NomBanque", name);
    if (r != 0)
        return r;
    sub->SetName(name.c_str());
    // A negative k takes every preset of the sub-bank; k = 3 gives the range 3 to 4, which is that
    // one preset.
    const int first = k >= 0 ? k : 0;
    const int end = k >= 0 ? k + 1 : GetNbPrstFile(product_, bankPath, j);
    for (int p = first; p < end; ++p)
    {
        auto preset = std::make_unique<CPreset>();
        if ((r = FillPresetsFromPresets(preset.get(), bankPath, j, p)) != 0)
            return r;
        sub->AddPreset(preset.release(), bankPath, j, false);
    }
    AddSubBank(sub.release(), bankPath, false);
    return 0;
}

int CBank::FillPresetsFromPresets(CPreset* preset, const std::string& bankPath, int j, int k)
{
    const std::string folder = CSubBank::PresetPath(bankPath, j, k);
    auto io = newIO(product_);
    std::string name;
    int r = io->ReadTokens(folder + "/NomInstrument", name);
    if (r != 0)
        return r;
    preset->SetName(name.c_str());
    if ((r = io->Open((folder + "/Parametres").c_str(), "r")) != 0)
        return r;
    char id[CChunk::kMaxData + 1];
    char value[CChunk::kMaxData + 1];
    while (nextToken(*io, id, sizeof id))
    {
        // The rest of a skipped line must be read away here, or its words would be paired up as
        // ids and values.
        if (isSkippedLineStart(id))
        {
            io->Gets(0, value);
            continue;
        }
        if (!nextToken(*io, value, sizeof value))
            break; // an id without a value is dropped
        // A pair that a parameter cannot hold (a token over 255 bytes) is left out rather than
        // exported as two empty texts, which no reader could take back.
        if (std::strlen(id) <= CParam::kMaxText && std::strlen(value) <= CParam::kMaxText)
            preset->AddParam(new CParam(id, value));
    }
    io->Close();
    return 0;
}

// Data that the chunk refuses ends the record before anything of it is written.
int CBank::writeRecord(const char* id, const std::string& data)
{
    chunk_.SetID(id);
    int r = chunk_.SetDatas(data);
    if (r != 0)
        return r;
    return chunk_.Write();
}

// The order here is the one the import expects, with each count ahead of what it counts. One
// sub-bank with one preset of two parameters gives 11 records: the type tag, BANK, NBSB, SBNK,
// NBPR, PRST, NBPA and two pairs of PARA and PARV.
int CBank::CreateExportFile()
{
    int r;
    if (product_ == nullptr)
        return kBadArgument;
    if ((r = writeRecord(product_->typeTag.c_str(), "0000")) != 0)
        return r;
    if ((r = writeRecord("BANK", user_ ? name_ : name_ + " " + kFactoryMark)) != 0)
        return r;
    if ((r = writeRecord("NBSB", twoDigits(GetNbSubBank()))) != 0)
        return r;
    for (int j = 0; j < GetNbSubBank(); ++j)
        if ((r = ExportSubBanks(j)) != 0)
            return r;
    return 0;
}

int CBank::ExportSubBanks(int j)
{
    CSubBank* sub = GetSubBankAt(j);
    if (sub == nullptr)
        return kBadArgument;
    int r;
    if ((r = writeRecord("SBNK", sub->GetName())) != 0 || (r = writeRecord("NBPR", twoDigits(sub->GetNbPresets()))) != 0)
        return r;
    for (int k = 0; k < sub->GetNbPresets(); ++k)
        if ((r = ExportPresets(j, k)) != 0)
            return r;
    return 0;
}

int CBank::ExportPresets(int j, int k)
{
    CSubBank* sub = GetSubBankAt(j);
    CPreset* preset = sub != nullptr ? sub->GetPresetAt(k) : nullptr;
    if (preset == nullptr)
        return kBadArgument;
    int r;
    if ((r = writeRecord("PRST", preset->GetName())) != 0
        || (r = writeRecord("NBPA", twoDigits(preset->GetNbParams()))) != 0)
        return r;
    for (int n = 0; n < preset->GetNbParams(); ++n)
        if ((r = ExportParams(j, k, n)) != 0)
            return r;
    chunk_.Flush();
    return 0;
}

// The two records of a pair must stay next to each other, as readParam asks for PARV straight
// after PARA.
int CBank::ExportParams(int j, int k, int n)
{
    CSubBank* sub = GetSubBankAt(j);
    CPreset* preset = sub != nullptr ? sub->GetPresetAt(k) : nullptr;
    CParam* param = preset != nullptr ? preset->GetParamAt(n) : nullptr;
    if (param == nullptr)
        return kBadArgument;
    int r;
    if ((r = writeRecord("PARA", param->GetID())) != 0)
        return r;
    return writeRecord("PARV", param->GetValue());
}

// ---- import -------------------------------------------------------------------------------

int CBank::readRecord(const char* expectedId)
{
    return chunk_.Read(expectedId);
}

void CBank::ErrImportMsg()
{
    ShowImportFailedAlert();
}

// The whole file is read into memory before any folder is made, so a malformed one leaves the
// library as it was. The path argument is not used.
int CBank::ImportBank(std::string, CCPFileIO* file)
{
    const int r = ReadExchangeFile(file);
    return r != 0 ? r : CreateBankDirectory();
}

int CBank::ReadExchangeFile(CCPFileIO* file)
{
    int count = 0;
    bool notABank = false;
    const int r = readHeader(file, count, notABank);
    // The alert is for a file whose second record is not BANK; other faults come back as a status
    // alone.
    if (notABank)
        ErrImportMsg();
    return r != 0 ? r : FillBank(count);
}

int CBank::readHeader(CCPFileIO* file, int& subBanks, bool& notABank)
{
    notABank = false;
    int r = chunk_.SetFile(file);
    if (r != 0)
        return r;
    if (product_ == nullptr)
        return kBadArgument;
    if ((r = readRecord(product_->typeTag.c_str())) != 0)
        return r;
    // Version data shorter than four bytes keeps the rest of "0000".
    const std::string version = chunk_.GetStringValue();
    // Version data "12" thus gives "1200", and anything past the fourth byte is ignored.
    for (size_t i = 0; i < 4 && i < version.size(); ++i)
        version_[i] = version[i];

    r = readRecord("BANK");
    // The id is tested before the status, so that a wrong record is told apart from a failed read
    // of the right one.
    if (!chunk_.IsIdCorrect())
    {
        notABank = true;
        return kBadArgument;
    }
    // A failed read here would leave the rest of the file out of step with its records.
    if (r != 0)
        return r;
    name_ = chunk_.GetStringValue();
    // "<name> FACTORY" is a factory bank, as in a bank's name file.
    const std::string mark = std::string(" ") + kFactoryMark;
    // "Brass FACTORY" becomes the factory bank "Brass". The size must be greater than the mark's,
    // so a name made of the mark alone is kept whole and does not become empty.
    if (name_.size() > mark.size() && name_.compare(name_.size() - mark.size(), mark.size(), mark) == 0)
    {
        name_.erase(name_.size() - mark.size());
        user_ = false;
    }

    if ((r = readRecord("NBSB")) != 0)
        return r;
    subBanks = 0;
    chunk_.GetIntValue(&subBanks);
    return subBanks < 1 ? kBadCount : 0;
}

// Makes the text of a "Parametres" file straight from the records, one "id value" line for each
// pair, without parameter objects. The text is cleared at each call, so StreamImport can use one
// string for all its presets.
int CBank::readPresetLines(std::string& lines)
{
    int r;
    if ((r = readRecord("NBPA")) != 0)
        return r;
    int params = 0;
    chunk_.GetIntValue(&params);
    // A preset may have no parameters and then gets an empty file, whereas a count below 1 is
    // refused for sub-banks and presets.
    if (params < 0)
        return kBadCount;
    lines.clear();
    std::string id, value;
    for (int n = 0; n < params; ++n)
    {
        if ((r = readParam(id, value)) != 0)
            return r;
        lines.append(id).append(" ").append(value).append("\n");
    }
    return 0;
}

int CBank::readParam(std::string& id, std::string& value)
{
    int r;
    if ((r = readRecord("PARA")) != 0)
        return r;
    id = chunk_.GetStringValue();
    if ((r = readRecord("PARV")) != 0)
        return r;
    value = chunk_.GetStringValue();
    // Each becomes a token of a "Parametres" line, the id its first: what a reader would skip is
    // refused here, as what would add or shift tokens and lines is.
    return isLineStartToken(id, CParam::kMaxText) && isWholeToken(value, CParam::kMaxText) ? 0 : kBadArgument;
}

// Counts by reading the presets themselves, not by trusting the counts, and stops one past the
// limit: with a limit of 200, five sub-banks of 64 answer 201. What follows that point is not
// checked. The file is left where the counting stopped, so an import must read it from its start
// again.
int CBank::CountPresets(CCPFileIO* file, int limit)
{
    int subBanks = 0;
    bool notABank = false;
    int r = readHeader(file, subBanks, notABank);
    // A positive status would look like a number of presets, so it is turned into kBadArgument.
    if (r != 0)
        return r < 0 ? r : kBadArgument;
    int total = 0;
    std::string lines;
    for (int j = 0; j < subBanks && total <= limit; ++j)
    {
        if ((r = readRecord("SBNK")) != 0 || (r = readRecord("NBPR")) != 0)
            return r;
        int presets = 0;
        chunk_.GetIntValue(&presets);
        if (presets < 1)
            return kBadCount;
        for (int k = 0; k < presets && total <= limit; ++k, ++total)
            if ((r = readRecord("PRST")) != 0 || (r = readPresetLines(lines)) != 0)
                return r;
    }
    return total;
}

// Writes into bankPath, which must exist, and holds the parameters of one preset at a time. A
// failure or a stop leaves what was written for the caller to remove, unlike WriteBankFolder,
// which removes its own. A finished folder can be passed to AdoptBankFolder.
CBank::StreamOutcome CBank::StreamImport(CCPFileIO* file, const std::string& bankPath)
{
    StreamOutcome out;
    auto readFailed = [&out](int r) {
        out.status = r;
        out.fileFault = true;
        // A short record alone counts as ended early, since more of the file may still arrive; a
        // bad count or id will not mend that way.
        out.endedEarly = r == kShortRecord;
        return out;
    };
    // Each write starts from a clear errno, so that what a failure leaves there is its own.
    auto wrote = [&out](int r) {
        if (r == 0)
            return true;
        out.status = r;
        // A failure that set no errno gives -1, so writeError is never 0 after a failed write.
        out.writeError = errno != 0 ? errno : -1;
        return false;
    };
    int subBanks = 0;
    int r = readHeader(file, subBanks, out.notABank);
    if (r != 0)
        return readFailed(r);
    auto io = newIO(product_);
    std::string lines;
    for (int j = 0; j < subBanks; ++j)
    {
        auto sub = std::make_unique<CSubBank>(product_);
        if ((r = readRecord("SBNK")) != 0)
            return readFailed(r);
        sub->SetName(chunk_.GetStringValue().c_str());
        if ((r = readRecord("NBPR")) != 0)
            return readFailed(r);
        int presets = 0;
        chunk_.GetIntValue(&presets);
        if (presets < 1)
            return readFailed(kBadCount);
        const std::string subPath = CSubBank::SubBankPath(bankPath, j);
        errno = 0;
        if (!wrote(io->Mkdir(bankPath.c_str(), ("B" + std::to_string(j)).c_str())))
            return out;
        errno = 0;
        if (!wrote(io->WriteNewFile(subPath + "/NomBanque", sub->GetName())))
            return out;
        for (int k = 0; k < presets; ++k)
        {
            // The flag is looked at before each preset, so a stop waits for one preset at most.
            // Relaxed order is enough, as no other data is read on the strength of the flag. The
            // stopped field tells this kNotAllowed from a refusal by the disk.
            if (stop_ != nullptr && stop_->load(std::memory_order_relaxed))
            {
                out.status = kNotAllowed;
                out.stopped = true;
                return out;
            }
            auto preset = std::make_unique<CPreset>();
            if ((r = readRecord("PRST")) != 0)
                return readFailed(r);
            preset->SetName(chunk_.GetStringValue().c_str());
            if ((r = readPresetLines(lines)) != 0)
                return readFailed(r);
            const std::string folder = CSubBank::PresetPath(bankPath, j, k);
            errno = 0;
            if (!wrote(io->Mkdir(subPath.c_str(), ("I" + std::to_string(k)).c_str())))
                return out;
            errno = 0;
            if (!wrote(io->WriteNewFile(folder + "/NomInstrument", preset->GetName())))
                return out;
            errno = 0;
            if (!wrote(io->WriteNewFile(folder + "/Parametres", lines)))
                return out;
            // The object kept here has a name but no parameters, which went straight to the disk.
            // This bank must therefore not be written again from its objects.
            sub->AddPreset(preset.release(), "", j, false);
        }
        AddSubBank(sub.release(), "", false);
    }
    errno = 0;
    if (!wrote(io->SyncFolder(bankPath.c_str())))
        return out;
    errno = 0;
    // Nothing follows this write, so the answer of wrote is not needed: a failure is already noted
    // in out.
    wrote(io->WriteWholeFile(bankPath + "/NomPreset", user_ ? name_ : name_ + " " + kFactoryMark));
    return out;
}

// Expects the chunk just past NBSB, where readHeader leaves it. A sub-bank joins the list once all
// its presets are read; after an error the list still holds the complete ones before it.
int CBank::FillBank(int count)
{
    for (int j = 0; j < count; ++j)
    {
        int r;
        auto sub = std::make_unique<CSubBank>(product_);
        if ((r = readRecord("SBNK")) != 0)
            return r;
        sub->SetName(chunk_.GetStringValue().c_str());
        if ((r = readRecord("NBPR")) != 0)
            return r;
        int presets = 0;
        chunk_.GetIntValue(&presets);
        if (presets < 1)
            return kBadCount;
        if ((r = FillSubBanks(sub.get(), j, presets)) != 0)
            return r;
        AddSubBank(sub.release(), "", false);
    }
    return 0;
}

int CBank::FillSubBanks(CSubBank* subBank, int j, int count)
{
    for (int k = 0; k < count; ++k)
    {
        int r;
        // The preset belongs to this pointer until AddPreset takes it, so an early return on a bad
        // record frees it.
        auto preset = std::make_unique<CPreset>();
        if ((r = readRecord("PRST")) != 0)
            return r;
        preset->SetName(chunk_.GetStringValue().c_str());
        if ((r = readRecord("NBPA")) != 0)
            return r;
        int params = 0;
        chunk_.GetIntValue(&params);
        if (params < 0)
            return kBadCount;
        if ((r = FillPresets(preset.get(), j, k, params)) != 0)
            return r;
        subBank->AddPreset(preset.release(), "", j, false);
    }
    return 0;
}

int CBank::FillPresets(CPreset* preset, int, int, int count)
{
    std::string id, value;
    for (int n = 0; n < count; ++n)
    {
        if (const int r = readParam(id, value); r != 0)
            return r;
        preset->AddParam(new CParam(id.c_str(), value.c_str()));
    }
    return 0;
}

int CBank::CreateBankDirectory()
{
    if (product_ == nullptr)
        return kBadArgument;
    // With P0 to P2 in the library, n is 3 and the new bank becomes P3.
    const int n = GetNbBank(product_);
    const std::string bankPath = BankPath(product_, n);
    auto io = newIO(product_);
    // Whatever an older bank left under this number (past the gap that ends the count) is moved
    // aside, never merged into the new bank nor deleted.
    int r = FolderRenumbering::Claim(product_, product_->presetRoot, "P", n);
    if (r != 0)
        return r;
    index_ = n;
    return WriteBankFolder(bankPath);
}

int CBank::WriteBankFolder(const std::string& bankPath)
{
    if (product_ == nullptr)
        return kBadArgument;
    auto io = newIO(product_);
    int r = 0;
    // The first failure ends the loop and skips both the sync and the name file, going straight to
    // the removal below. A stop request arrives as kNotAllowed from WriteSubBank and so removes
    // the folder too.
    for (int j = 0; r == 0 && j < GetNbSubBank(); ++j)
        r = WriteSubBank(bankPath, j);
    // The name file, which makes the bank part of the library, comes last, once everything below
    // it is on the disk: an import cut short leaves a folder the tree does not count.
    if (r == 0)
        r = io->SyncFolder(bankPath.c_str());
    if (r == 0 && io->WriteWholeFile(bankPath + "/NomPreset", user_ ? name_ : name_ + " " + kFactoryMark) != 0)
        r = kBadArgument;
    // A half-written bank would appear as a bank at the next start: take it away again (the
    // folder is the new one, holding only what this import wrote).
    if (r != 0)
        io->Rmdir(bankPath.c_str());
    return r;
}

// The sub-bank's folder takes its place j in the list as its number. What was written before a
// failure stays here, since WriteBankFolder removes the whole bank folder.
int CBank::WriteSubBank(const std::string& bankPath, int j)
{
    CSubBank* sub = GetSubBankAt(j);
    if (sub == nullptr)
        return kBadArgument;
    auto io = newIO(product_);
    const std::string folder = CSubBank::SubBankPath(bankPath, j);
    int r = io->Mkdir(bankPath.c_str(), ("B" + std::to_string(j)).c_str());
    if (r != 0)
        return r;
    // A file that cannot be written is answered with kBadArgument whatever the cause; StreamImport
    // is the way that keeps the errno.
    if (io->WriteNewFile(folder + "/NomBanque", sub->GetName()) != 0)
        return kBadArgument;
    for (int k = 0; k < sub->GetNbPresets(); ++k)
    {
        if (stop_ != nullptr && stop_->load(std::memory_order_relaxed))
            return kNotAllowed;
        if ((r = WritePresets(bankPath, j, k)) != 0)
            return r;
    }
    return 0;
}

// Makes a folder that is already written the library's next bank by renaming it, without reading
// its contents. The path is relative to the data folder, and both places must be on one file
// system, as a rename does not copy. The library's lock must be held, because the number is
// counted first and claimed after.
int CBank::AdoptBankFolder(const std::string& writtenPath)
{
    if (product_ == nullptr)
        return kBadArgument;
    auto io = newIO(product_);
    std::string data;
    io->GetSavePath(data);
    // Without a data folder the two paths would be taken from the process's working directory.
    if (data.empty())
        return kNotAllowed;
    const int n = GetNbBank(product_);
    // Claim leaves an empty folder under the number (whatever was there moved aside), which the
    // rename replaces: the bank appears whole or not at all.
    int r = FolderRenumbering::Claim(product_, product_->presetRoot, "P", n);
    if (r != 0)
        return r;
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(data) / writtenPath,
                            std::filesystem::path(data) / BankPath(product_, n), ec);
    if (ec)
    {
        // Takes away the empty folder that Claim made. The written bank stays at its old path, so
        // the caller can try again or give it up, and index_ keeps its earlier value.
        io->Rmdir(BankPath(product_, n).c_str());
        return kNotAllowed;
    }
    index_ = n;
    return 0;
}

int CBank::WritePresets(const std::string& bankPath, int j, int k)
{
    CSubBank* sub = GetSubBankAt(j);
    CPreset* preset = sub != nullptr ? sub->GetPresetAt(k) : nullptr;
    if (preset == nullptr)
        return kBadArgument;
    auto io = newIO(product_);
    const std::string folder = CSubBank::PresetPath(bankPath, j, k);
    int r = io->Mkdir(CSubBank::SubBankPath(bankPath, j).c_str(), ("I" + std::to_string(k)).c_str());
    if (r != 0)
        return r;
    if (io->WriteNewFile(folder + "/NomInstrument", preset->GetName()) != 0)
        return kBadArgument;
    // The lines have the same form as those of readPresetLines, so both ways of importing give the
    // same "Parametres" file. They are gathered first and written in one go.
    std::string lines;
    for (int n = 0; n < preset->GetNbParams(); ++n)
    {
        const CParam* p = preset->GetParamAt(n);
        lines.append(p->GetID()).append(" ").append(p->GetValue()).append("\n");
    }
    if (io->WriteNewFile(folder + "/Parametres", lines) != 0)
        return kBadArgument;
    return 0;
}
