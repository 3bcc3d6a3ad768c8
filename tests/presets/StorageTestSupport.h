/*
 * Gives storage tests a place of their own to run in, with dialogs that answer from preset fields
 * instead of opening a window. Code under test reaches the dialogs through UserDialogs, where
 * ScriptedDialogs registers itself for its lifetime. A test sets the answers first, runs the
 * storage code, then reads what was recorded. The fixture's file helpers take paths relative to
 * the data folder.
 */
#pragma once

// Shared pieces of the storage tests: the product record, scripted dialogs and small helpers.

#include "CCPFileIO.h"
#include "PluginSpecific.h"
#include "TempDataFolder.h"
#include "UserDialogs.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kleo::test
{
// Dialogs that answer from a script and record what they were asked.
class ScriptedDialogs : public IUserDialogs
{
public:
    // set() hands back the dialogs that were in place before, and the destructor reinstalls them.
    // Nested objects must therefore end in reverse order, or a pointer to a dead one is put back.
    ScriptedDialogs() { previous_ = UserDialogs::set(this); }
    ~ScriptedDialogs() override { UserDialogs::set(previous_); }

    juce::File chooseFileToOpen(const juce::String& title, const juce::File&, const juce::String& wildcard) override
    {
        titles.push_back(title.toStdString());
        wildcards.push_back(wildcard.toStdString());
        return openAnswer;
    }
    juce::File chooseFileToSave(const juce::String& title, const juce::File& start, const juce::String& wildcard) override
    {
        saveStarts.push_back(start);
        titles.push_back(title.toStdString());
        wildcards.push_back(wildcard.toStdString());
        return saveAnswer;
    }
    bool askOkCancel(const juce::String& title, const juce::String& message, const juce::String& ok,
                     const juce::String& cancel) override
    {
        questions.push_back(title.toStdString() + "|" + message.toStdString() + "|" + ok.toStdString() + "|"
                            + cancel.toStdString());
        return okAnswer;
    }
    void showWarning(const juce::String& title, const juce::String& message) override
    {
        warnings.push_back(title.toStdString() + "|" + message.toStdString());
    }

    std::vector<juce::File> saveStarts;
    juce::File openAnswer;
    juce::File saveAnswer;
    bool okAnswer = false;
    std::vector<std::string> titles, wildcards, questions, warnings;

private:
    IUserDialogs* previous_ = nullptr;
};

// A temporary data folder, the product record, and scripted dialogs for one test.
class StorageTest : public ::testing::Test
{
protected:
    // The plug-in creates its data folder before any storage runs.
    StorageTest() { std::filesystem::create_directories(temp.dataFolder()); }

    // Members are destroyed in reverse order, so the dialogs are unregistered first and the folder
    // object goes last.
    TempDataFolder temp;
    PluginSpecific product = PluginSpecific::makeProductRecord();
    ScriptedDialogs dialogs;

    std::unique_ptr<CCPFileIO> io() { return std::unique_ptr<CCPFileIO>(CCPFileIO::GetFileIO(&product)); }
    std::filesystem::path data() const { return temp.dataFolder(); }
    void write(const std::string& rel, const std::string& bytes) { TempDataFolder::writeFile(data() / rel, bytes); }
    std::string read(const std::string& rel) const { return TempDataFolder::readFile(data() / rel); }
    bool exists(const std::string& rel) const
    {
        std::error_code ec;
        // symlink_status() looks at the link itself, so a dangling link still counts as existing.
        // A failed lookup gives false.
        return std::filesystem::exists(std::filesystem::symlink_status(data() / rel, ec));
    }
    // A bank folder as the preset tree writes it: sub-banks of (name, presets of (name, parameters)).
    using PresetSpec = std::pair<std::string, std::string>;
    using SubBankSpec = std::pair<std::string, std::vector<PresetSpec>>;
    // List positions become folder numbers, so the numbering has no gaps. One sub-bank with one
    // preset in bank 0 gives P0/NomPreset, P0/B0/NomBanque and, in P0/B0/I0, NomInstrument and
    // Parametres. No folder is cleared here first, so those of a larger earlier bank stay.
    void makeBank(int i, const std::string& name, const std::vector<SubBankSpec>& subs)
    {
        const std::string bank = "save/P" + std::to_string(i);
        write(bank + "/NomPreset", name);
        for (size_t j = 0; j < subs.size(); ++j)
        {
            const std::string sb = bank + "/B" + std::to_string(j);
            write(sb + "/NomBanque", subs[j].first);
            std::filesystem::create_directories(data() / sb);
            for (size_t k = 0; k < subs[j].second.size(); ++k)
            {
                write(sb + "/I" + std::to_string(k) + "/NomInstrument", subs[j].second[k].first);
                write(sb + "/I" + std::to_string(k) + "/Parametres", subs[j].second[k].second);
            }
        }
    }

    // Names directly inside a data-folder path, sorted.
    std::vector<std::string> entries(const std::string& rel) const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(data() / rel, ec))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified, hence the sort. It goes by characters, so "P10" comes
        // before "P2". A folder that cannot be opened gives an empty list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Builds the bytes of a chunk record.
inline std::string record(const std::string& id, const std::string& data)
{
    std::string r = id.substr(0, 4);
    // The length takes two bytes, high byte first: 300 bytes of data give 0x01 0x2c. Data must
    // stay within 65535 bytes to fit, and the id needs at least four characters because a shorter
    // one is not padded.
    r.push_back(static_cast<char>((data.size() >> 8) & 0xff));
    r.push_back(static_cast<char>(data.size() & 0xff));
    return r + data;
}
} // namespace kleo::test
