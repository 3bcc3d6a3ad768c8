#pragma once

// A plug-in's preset side without a host: a temporary data folder with a library built on disk,
// the shared preset tree read from it, parameter application on a recording engine, the preset
// navigation and the sound-map support, wired as the plug-in wires them.

#include "CCPFileIO.h"
#include "IHostDisplay.h"
#include "IKleoVarnVEdit.h"
#include "KleoVarnVPresets.h"
#include "KleoVarnVSoundMap.h"
#include "PluginFakes.h"
#include "PluginSpecific.h"
#include "PresetTree.h"
#include "TempDataFolder.h"
#include "UserDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kleo::test
{
// No window ever opens: every dialog answers "cancel" and warnings are recorded.
class SilentDialogs : public IUserDialogs
{
public:
    SilentDialogs() { previous_ = UserDialogs::set(this); }
    ~SilentDialogs() override { UserDialogs::set(previous_); }
    juce::File chooseFileToOpen(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
    juce::File chooseFileToSave(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
    bool askOkCancel(const juce::String&, const juce::String&, const juce::String&, const juce::String&) override
    {
        return false;
    }
    void showWarning(const juce::String& title, const juce::String&) override { warnings.push_back(title.toStdString()); }
    std::vector<std::string> warnings;

private:
    IUserDialogs* previous_ = nullptr;
};

// Counts the loads the host is told of, what the process lock read while it was told, and the
// values each load found.
class DisplaySpy : public IHostDisplay
{
public:
    std::atomic<int32_t>* lock = nullptr;
    std::vector<int> lockSeen;
    std::vector<HostValues> before;
    void soundLoaded(const HostValues& values) override
    {
        lockSeen.push_back(lock != nullptr ? lock->load() : -1);
        before.push_back(values);
    }
    int count() const { return static_cast<int>(lockSeen.size()); }
};

class EditSpy : public IKleoVarnVEdit
{
public:
    std::vector<std::string> calls;
    long sendNoteOn(int) override { return 0; }
    long sendNoteOff(int) override { return 0; }
    void programChanged() override { calls.push_back("programChanged"); }
    void closeSoundMap() override { calls.push_back("closeSoundMap"); }
    void skinChanged() override {}
};

// Tells a function about every change of the tree (a stand-in for another instance's reaction).
class FunctionListener : public PresetTreeListener
{
public:
    std::function<void()> onChange;
    void BankListChanged() override { call(); }
    void SubBankListChanged() override { call(); }
    void PresetListChanged() override { call(); }

private:
    void call()
    {
        if (onChange)
            onChange();
    }
};

// The recording engine, counting its restarts (one per preset load that reached the engine).
class CountingEngine : public EngineSpy
{
public:
    int panics = 0;
    void PanicReStart() override
    {
        ++panics;
        EngineSpy::PanicReStart();
    }
};

// Everything of one plug-in instance that the preset commands touch. Built after the library is
// on disk, as the tree reads it at construction.
struct PresetRig
{
    explicit PresetRig(PluginSpecific& product)
        : tree(&product, KleoVarnVSoundMap::presetsMovedHandler()),
          nav(KleoVarnVPresets::Links{&tree, &params, &engine, soundMap.getProcessLock(), &product, &display}),
          params(KleoVarnVParameters::Links{&engine, &host, &nav, &process, &controlMap, soundMap.getProcessLock()})
    {
        display.lock = soundMap.getProcessLock();
        soundMap.setLinks(KleoVarnVSoundMap::Links{&params, &nav, &engine, &product});
    }

    // The order matters: the sound map carries the lock counter the others point at.
    KleoVarnVSoundMap soundMap;
    PresetTree tree;
    CountingEngine engine;
    HostSpy host;
    DisplaySpy display;
    ProcessStateFake process;
    ControlMapFake controlMap;
    KleoVarnVPresets nav;
    KleoVarnVParameters params;

    int loads() const { return engine.panics; }
    std::vector<long> indices() { return {nav.GetIndiceFichier(), nav.GetIndiceBanque(), nav.GetIndiceInstrument()}; }
    std::vector<std::string> newNames()
    {
        char b[24], s[24], p[24];
        nav.GetNouveauxNoms(b, s, p);
        return {b, s, p};
    }
    std::vector<std::string> savedNames() const
    {
        char b[24], s[24], p[24];
        nav.GetSavedNames(b, s, p);
        return {b, s, p};
    }
};

// A temporary data folder holding a library; start() reads it into a fresh instance.
class PresetLibraryTest : public ::testing::Test
{
protected:
    PresetLibraryTest() { std::filesystem::create_directories(temp.dataFolder()); }

    TempDataFolder temp;
    SilentDialogs dialogs;
    PluginSpecific product = PluginSpecific::makeProductRecord();
    std::unique_ptr<PresetRig> rig;

    PresetRig& start()
    {
        rig.reset();
        rig = std::make_unique<PresetRig>(product);
        rig->engine.keep = false;
        return *rig;
    }

    std::filesystem::path data() const { return temp.dataFolder(); }
    void write(const std::string& rel, const std::string& bytes) { TempDataFolder::writeFile(data() / rel, bytes); }
    std::string read(const std::string& rel) const { return TempDataFolder::readFile(data() / rel); }
    bool exists(const std::string& rel) const
    {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(data() / rel, ec));
    }

    // One preset: its name and the text of its parameter file.
    struct Preset
    {
        std::string name;
        std::string parameters;
    };
    struct SubBank
    {
        std::string name;
        std::vector<Preset> presets;
    };
    // Bank folder P<i> as the tree writes it; factory banks carry the " FACTORY" suffix.
    void makeBank(int i, const std::string& name, const std::vector<SubBank>& subs, bool factory = false)
    {
        const std::string bank = "save/P" + std::to_string(i);
        write(bank + "/NomPreset", factory ? name + " FACTORY" : name);
        for (size_t j = 0; j < subs.size(); ++j)
        {
            const std::string sub = bank + "/B" + std::to_string(j);
            write(sub + "/NomBanque", subs[j].name);
            std::filesystem::create_directories(data() / sub);
            for (size_t k = 0; k < subs[j].presets.size(); ++k)
            {
                const std::string preset = sub + "/I" + std::to_string(k);
                write(preset + "/NomInstrument", subs[j].presets[k].name);
                write(preset + "/Parametres", subs[j].presets[k].parameters);
            }
        }
    }
    // A preset whose volume tells it apart.
    static Preset voiced(const std::string& name, float volume)
    {
        return {name, "VOLUME " + std::to_string(volume) + "\n"};
    }

    // The first token of a name file, as the tree reads it.
    std::string nameIn(const std::string& rel) const
    {
        const std::string text = read(rel);
        std::string token;
        for (char c : text)
        {
            const bool in = static_cast<unsigned char>(c) >= 33 && static_cast<unsigned char>(c) <= 122;
            if (in)
                token.push_back(c);
            else if (!token.empty())
                break;
        }
        return token;
    }

    // The tree as text: "bank[sub{preset,preset}]..." per real bank, then the "All" bank.
    static std::string describe(const PresetTree& tree)
    {
        std::string out;
        const auto snap = tree.GetSnapshot();
        for (int i = 0; i <= static_cast<int>(snap->banks.size()); ++i)
        {
            const auto* b = snap->bankAt(i);
            out += b->name;
            for (const auto& s : b->subBanks)
            {
                out += "[" + s.name + "{";
                for (size_t k = 0; k < s.presets.size(); ++k)
                    out += (k ? "," : "") + s.presets[k].name;
                out += "}]";
            }
            out += ";";
        }
        return out;
    }
};
}  // namespace kleo::test
