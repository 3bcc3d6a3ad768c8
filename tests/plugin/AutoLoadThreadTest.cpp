// The auto-load's own thread against the host's threads: a large bank written in the background
// joins the library at the host's calls on its main thread while the audio thread renders and
// another of the host's threads calls in, and while a second instance of the process comes and
// goes (leaving the file to the first); banks that wait for a library held elsewhere join the same
// way once it is free; an instance closed while its thread writes stops it, and the next instance
// imports the bank. These tests also run under ThreadSanitizer.
#include "BankAutoLoader.h"
#include "BankFileBytes.h"
#include "FakeVstHost.h"
#include "KleoVarnV.h"
#include "KleoVarnVPresets.h"
#include "PresetTree.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace kleo::test;

namespace
{
// "Trelline": `presets` presets in sub-banks of 100, a few parameter lines each.
std::string bankFile(int presets, const std::string& name = "Trelline")
{
    std::string out;
    appendBankRecord(out, "KLEO", "0000");
    appendBankRecord(out, "BANK", name);
    const int subBanks = (presets + 99) / 100;
    appendBankRecord(out, "NBSB", std::to_string(subBanks));
    for (int j = 0, done = 0; j < subBanks; ++j)
    {
        const int here = std::min(100, presets - done);
        appendBankRecord(out, "SBNK", "Kind" + std::to_string(j));
        appendBankRecord(out, "NBPR", std::to_string(here));
        for (int k = 0; k < here; ++k, ++done)
        {
            appendBankRecord(out, "PRST", "Sound_" + std::to_string(done));
            appendBankRecord(out, "NBPA", "03");
            for (const char* id : {"VOLUME", "CUT_OFF", "EMPHASIS"})
            {
                appendBankRecord(out, "PARA", id);
                appendBankRecord(out, "PARV", "5.000000e-01");
            }
        }
    }
    return out;
}

class AutoLoadThreadTest : public TempDataFolderTest
{
protected:
    AutoLoadThreadTest()
    {
        host.vendor = "Test Host";
        std::filesystem::create_directories(temp.dataFolder() / "autoload");
    }
    std::unique_ptr<KleoVarnV> make()
    {
        AudioEffect* e = createEffectInstance(FakeVstHost::callback);
        EXPECT_NE(e, nullptr);
        return std::unique_ptr<KleoVarnV>(static_cast<KleoVarnV*>(e));
    }
    static VstIntPtr dispatch(KleoVarnV& k, VstInt32 opcode)
    {
        AEffect* fx = k.getAeffect();
        return fx->dispatcher(fx, opcode, 0, 0, nullptr, 0.0f);
    }
    static std::vector<std::string> banks(KleoVarnV& k)
    {
        std::vector<std::string> names;
        KleoVarnVPresets& p = *k.getPresets();
        for (long i = 0; i < p.GetNbrFichiers() - 1; ++i)
            names.push_back(p.LectureNomFichier(i));
        return names;
    }
    static long presetsOfTrelline(KleoVarnV& k)
    {
        KleoVarnVPresets& p = *k.getPresets();
        for (long i = 0; i < p.GetNbrFichiers() - 1; ++i)
            if (p.LectureNomFichier(i) == "Trelline")
            {
                long n = 0;
                for (long j = 0; j < p.GetNbrBanque(i); ++j)
                    n += p.GetNbrInstrument(i, j);
                return n;
            }
        return 0;
    }
    // The host's calls on its main thread until the bank is in; the limit only ends a hung run.
    static long callsUntilItJoins(KleoVarnV& k)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (presetsOfTrelline(k) == 0 && std::chrono::steady_clock::now() < deadline)
        {
            dispatch(k, effGetProgram);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return presetsOfTrelline(k);
    }
    // An import's folder beside the library holds preset `k` of its first sub-bank; the limit only
    // ends a hung run.
    bool writing(int k) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < deadline)
        {
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(temp.dataFolder(), ec))
                if (e.path().filename().string().rfind("autoload-writing-", 0) == 0
                    && std::filesystem::exists(e.path() / "B0" / ("I" + std::to_string(k)), ec))
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    std::string record() const
    {
        const auto file = temp.dataFolder() / BankAutoLoader::kRecord;
        return std::filesystem::exists(file) ? TempDataFolder::readFile(file) : std::string();
    }

    FakeVstHost host;
};

// The host's other threads while a test calls on its main thread, until the object goes: an audio
// thread that renders without pause and another thread that asks for a parameter's text.
class HostThreads
{
public:
    explicit HostThreads(KleoVarnV& k)
        : audio_([this, &k] {
              std::vector<float> left(256), right(256);
              float* outputs[2] = {left.data(), right.data()};
              while (!done_.load())
                  k.processReplacing(nullptr, outputs, 256);
          })
        , other_([this, &k] {
              char text[64];
              while (!done_.load())
              {
                  AEffect* fx = k.getAeffect();
                  fx->dispatcher(fx, effGetParamDisplay, 0, 0, text, 0.0f);
              }
          })
    {
    }
    ~HostThreads()
    {
        done_.store(true);
        audio_.join();
        other_.join();
    }
    HostThreads(const HostThreads&) = delete;
    HostThreads& operator=(const HostThreads&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread audio_;
    std::thread other_;
};
} // namespace

TEST_F(AutoLoadThreadTest, ABankJoinsWhileTheHostRendersAndCallsFromOtherThreads)
{
    const int presets = BankAutoLoader::kBackgroundImportPresets + 100;
    TempDataFolder::writeFile(temp.dataFolder() / "autoload/Trelline.kleobank", bankFile(presets));
    auto k = make();
    ASSERT_NE(k, nullptr);
    k->setSampleRate(44100.0f);
    k->resume();

    std::optional<HostThreads> threads(std::in_place, *k);
    {
        // A second instance of the process meanwhile: the file is the first one's to import.
        auto second = make();
        ASSERT_NE(second, nullptr);
        for (int i = 0; i < 20; ++i)
            dispatch(*second, effGetProgram);
    }
    const long joined = callsUntilItJoins(*k);
    threads.reset();
    EXPECT_EQ(joined, presets);
    EXPECT_EQ(record(), "Trelline.kleobank\n");
    KleoVarnVPresets& p = *k->getPresets();
    std::vector<std::string> banks;
    for (long i = 0; i < p.GetNbrFichiers() - 1; ++i)
        banks.push_back(p.LectureNomFichier(i));
    EXPECT_EQ(banks, std::vector<std::string>{"Trelline"});
    k.reset();
}

TEST_F(AutoLoadThreadTest, AnInstanceClosedWhileItsThreadWritesStopsIt)
{
    const int presets = 3000;
    TempDataFolder::writeFile(temp.dataFolder() / "autoload/Trelline.kleobank", bankFile(presets));
    {
        // Held back until the instance is built (another process imports the file), then closed
        // once its thread has written a few presets.
        const auto bank = temp.dataFolder() / "autoload/Trelline.kleobank";
        const int elsewhere = ::open(bank.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(elsewhere, 0);
        ASSERT_EQ(::flock(elsewhere, LOCK_EX), 0);
        auto first = make();
        ASSERT_NE(first, nullptr);
        ::close(elsewhere);
        ASSERT_TRUE(writing(3));
    }
    EXPECT_EQ(record(), "");
    auto k = make();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(callsUntilItJoins(*k), presets);
    EXPECT_EQ(record(), "Trelline.kleobank\n");
    k.reset();
}

TEST_F(AutoLoadThreadTest, BanksWaitingForAHeldLibraryJoinWhileTheHostRendersAndCallsFromOtherThreads)
{
    TempDataFolder::writeFile(temp.dataFolder() / "autoload/Alpha.kleobank", bankFile(10, "Alpha"));
    TempDataFolder::writeFile(temp.dataFolder() / "autoload/Beta.kleobank", bankFile(10, "Beta"));
    TempDataFolder::writeFile(temp.dataFolder() / "autoload/Trelline.kleobank",
                              bankFile(BankAutoLoader::kBackgroundImportPresets + 1));
    // Held as another process holds it: a lock of its own on the library's lock file.
    const int held = ::open((temp.dataFolder() / PresetTree::kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto k = make();
    ASSERT_NE(k, nullptr);
    k->setSampleRate(44100.0f);
    k->resume();

    std::optional<HostThreads> threads(std::in_place, *k);
    for (int i = 0; i < 50; ++i)
    {
        dispatch(*k, effGetProgram);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(banks(*k), std::vector<std::string>{}) << "the library is held";
    ::close(held);
    const std::vector<std::string> all = {"Alpha", "Beta", "Trelline"};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (banks(*k) != all && std::chrono::steady_clock::now() < deadline)
    {
        dispatch(*k, effGetProgram);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    threads.reset();
    EXPECT_EQ(banks(*k), all);
    k.reset();
}
