// The preset tree and the folders when programs other than the plug-in change them: a numbering
// with gaps (a preset folder removed by hand) is closed, a library restored from a backup behind
// an open tree is read again before anything is written into it, and a listing follows a file
// manager's copies and removals within a few of the host's calls.
#include "LibraryBehind.h"
#include "PresetTree.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using kleo::test::StorageTest;

// The real banks as text: "bank[sub{preset,preset}]..." per bank.
std::string describe(const PresetTree& tree)
{
    std::string out;
    for (const auto& b : tree.GetSnapshot()->banks)
    {
        out += b.name;
        for (const auto& s : b.subBanks)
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

struct Library
{
    struct Sub
    {
        std::string name;
        std::vector<std::string> presets;
    };
    struct Bank
    {
        std::string name;
        std::vector<Sub> subs;
    };
    std::vector<Bank> banks;

    // Written as the tree writes it into a data folder, each preset with a parameter file of
    // its own ("sound of" and its name).
    void write(const fs::path& data) const
    {
        for (size_t i = 0; i < banks.size(); ++i)
        {
            const fs::path bank = data / "save" / ("P" + std::to_string(i));
            kleo::test::TempDataFolder::writeFile(bank / "NomPreset", banks[i].name);
            for (size_t j = 0; j < banks[i].subs.size(); ++j)
            {
                const fs::path sub = bank / ("B" + std::to_string(j));
                kleo::test::TempDataFolder::writeFile(sub / "NomBanque", banks[i].subs[j].name);
                for (size_t k = 0; k < banks[i].subs[j].presets.size(); ++k)
                {
                    const std::string& name = banks[i].subs[j].presets[k];
                    kleo::test::TempDataFolder::writeFile(sub / ("I" + std::to_string(k)) / "NomInstrument", name);
                    kleo::test::TempDataFolder::writeFile(sub / ("I" + std::to_string(k)) / "Parametres",
                                                          "sound of " + name);
                }
            }
        }
    }
    // Each preset's folder, relative to "save", by its name.
    std::map<std::string, std::string> placeOf() const
    {
        std::map<std::string, std::string> out;
        for (size_t i = 0; i < banks.size(); ++i)
            for (size_t j = 0; j < banks[i].subs.size(); ++j)
                for (size_t k = 0; k < banks[i].subs[j].presets.size(); ++k)
                    out[banks[i].subs[j].presets[k]] =
                        "P" + std::to_string(i) + "/B" + std::to_string(j) + "/I" + std::to_string(k);
        return out;
    }
};

std::vector<std::string> numbered(const std::string& prefix, int count)
{
    std::vector<std::string> out;
    for (int n = 0; n < count; ++n)
        out.push_back(prefix + (n < 10 ? "0" : "") + std::to_string(n));
    return out;
}

// What the tree's handler of moved presets was given.
struct Moved
{
    PresetTreeSnapshot before, after;
};
std::vector<Moved>& movedCalls()
{
    static std::vector<Moved> calls;
    return calls;
}
void recordMoves(PluginSpecific*, const PresetTreeSnapshot& before, const PresetTreeSnapshot& after)
{
    movedCalls().push_back({ before, after });
}

class CountingListener : public PresetTreeListener
{
public:
    int calls = 0;
    void BankListChanged() override { ++calls; }
    void SubBankListChanged() override { ++calls; }
    void PresetListChanged() override { ++calls; }
};

class PresetTreeFollowsTheDiskTest : public StorageTest
{
protected:
    PresetTreeFollowsTheDiskTest() { movedCalls().clear(); }
    std::unique_ptr<PresetTree> makeTree()
    {
        return std::make_unique<PresetTree>(&product, &recordMoves);
    }
    std::map<std::string, std::string> library() const { return kleo::test::filesBelow(data() / "save"); }
};

// Holds the library's lock from a process of its own until released.
class LockHolder
{
public:
    explicit LockHolder(const fs::path& lockFile)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0)
        {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char ok = 'n';
        held_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() { release(); }
    bool held() const { return held_; }
    void release()
    {
        if (releaseFd_ >= 0)
        {
            ::close(releaseFd_);
            releaseFd_ = -1;
        }
        if (child_ > 0)
        {
            int status = 0;
            ::waitpid(child_, &status, 0);
            child_ = -1;
        }
    }

private:
    pid_t child_ = -1;
    int releaseFd_ = -1;
    bool held_ = false;
};
} // namespace

// Folders removed by hand leave gaps: the start closes them, so every preset after a gap is listed
// (at this start and every later one), each folder keeps its files, and the handler is given the
// places the presets had, so that files naming presets by place follow.
TEST_F(PresetTreeFollowsTheDiskTest, GapsInTheNumberingAreClosedAtTheStart)
{
    const Library full{ { { "Alpha", { { "Keys", numbered("k", 12) }, { "Pads", { "p0", "p1" } }, { "Wind", { "w0", "w1" } } } },
                          { "Beta", { { "Bass", { "b0", "b1", "b2" } } } },
                          { "Gamma", { { "Lead", { "l0" } }, { "Pads", { "q0", "q1", "q2" } } } } } };
    const std::string alpha = "Alpha[Keys{k00,k01,k02,k03,k04,k05,k06,k07,k08,k09,k10,k11}][Pads{p0,p1}][Wind{w0,w1}];";
    struct Case
    {
        const char* name;
        std::vector<std::string> removed; // folders below "save"
        std::string listed;
    };
    const Case cases[] = {
        { "a preset folder in the middle", { "P0/B0/I5" },
          "Alpha[Keys{k00,k01,k02,k03,k04,k06,k07,k08,k09,k10,k11}][Pads{p0,p1}][Wind{w0,w1}];Beta[Bass{b0,b1,b2}];"
          "Gamma[Lead{l0}][Pads{q0,q1,q2}];" },
        { "several preset folders", { "P0/B0/I2", "P0/B0/I3", "P0/B0/I7" },
          "Alpha[Keys{k00,k01,k04,k05,k06,k08,k09,k10,k11}][Pads{p0,p1}][Wind{w0,w1}];Beta[Bass{b0,b1,b2}];"
          "Gamma[Lead{l0}][Pads{q0,q1,q2}];" },
        { "the first preset folder", { "P1/B0/I0" },
          alpha + "Beta[Bass{b1,b2}];Gamma[Lead{l0}][Pads{q0,q1,q2}];" },
        { "a sub-bank folder", { "P0/B1" },
          "Alpha[Keys{k00,k01,k02,k03,k04,k05,k06,k07,k08,k09,k10,k11}][Wind{w0,w1}];Beta[Bass{b0,b1,b2}];"
          "Gamma[Lead{l0}][Pads{q0,q1,q2}];" },
        { "a bank folder", { "P1" }, alpha + "Gamma[Lead{l0}][Pads{q0,q1,q2}];" },
        { "a bank folder, and a preset folder of the bank after it", { "P1", "P2/B1/I0" },
          alpha + "Gamma[Lead{l0}][Pads{q1,q2}];" },
        { "the last preset folder: no gap", { "P2/B1/I2" },
          alpha + "Beta[Bass{b0,b1,b2}];Gamma[Lead{l0}][Pads{q0,q1}];" },
    };
    const auto placeOf = full.placeOf();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(data() / "save");
        fs::remove(data() / "ambt.dat");
        full.write(data());
        for (const auto& folder : c.removed)
            fs::remove_all(data() / "save" / folder);
        movedCalls().clear();
        const auto presets = kleo::test::presetsBelow(data() / "save");

        auto tree = makeTree();
        EXPECT_EQ(describe(*tree), c.listed);
        // Every folder kept its files; the next start lists the same from what this one left.
        EXPECT_EQ(kleo::test::presetsBelow(data() / "save"), presets);
        tree.reset();
        EXPECT_EQ(describe(*makeTree()), c.listed);

        const bool anyMoved = c.name != std::string("the last preset folder: no gap");
        ASSERT_EQ(movedCalls().size(), anyMoved ? 1u : 0u);
        if (!anyMoved)
            continue;
        // Each preset of the picture after is, in the picture before, where its folder was.
        const Moved& m = movedCalls().front();
        for (size_t i = 0; i < m.after.banks.size(); ++i)
            for (size_t j = 0; j < m.after.banks[i].subBanks.size(); ++j)
                for (const auto& p : m.after.banks[i].subBanks[j].presets)
                {
                    std::string was;
                    for (size_t bi = 0; bi < m.before.banks.size(); ++bi)
                        for (size_t bj = 0; bj < m.before.banks[bi].subBanks.size(); ++bj)
                            for (size_t bk = 0; bk < m.before.banks[bi].subBanks[bj].presets.size(); ++bk)
                                if (m.before.banks[bi].subBanks[bj].presets[bk].key == p.key)
                                    was = "P" + std::to_string(bi) + "/B" + std::to_string(bj) + "/I" + std::to_string(bk);
                    EXPECT_EQ(was, placeOf.at(p.name)) << p.name;
                }
        // Where a removed folder was, the picture before has no preset of the library.
        for (const auto& folder : c.removed)
        {
            int b = -1, s = -1, k = -1;
            if (std::sscanf(folder.c_str(), "P%d/B%d/I%d", &b, &s, &k) != 3)
                continue;
            const auto& presetsBefore = m.before.banks.at(size_t(b)).subBanks.at(size_t(s)).presets;
            ASSERT_LT(size_t(k), presetsBefore.size());
            EXPECT_EQ(presetsBefore[size_t(k)].key, 0u);
        }
    }
}

// Another process holds the library (an import under way): the start does not wait for it and
// lists up to the gap, moving nothing; the cache it writes is not taken for the folders; the gap
// is closed at a later look once the library is free.
TEST_F(PresetTreeFollowsTheDiskTest, AGapWaitsWhileAnotherProcessHoldsTheLibrary)
{
    const Library full{ { { "Alpha", { { "Keys", numbered("k", 8) } } } } };
    full.write(data());
    fs::remove_all(data() / "save/P0/B0/I2");
    fs::remove_all(data() / "save/P0/B0/I3");
    const auto before = library();
    const auto presets = kleo::test::presetsBelow(data() / "save");

    LockHolder other(data() / PresetTree::kLockFileName);
    ASSERT_TRUE(other.held());
    const auto start = std::chrono::steady_clock::now();
    auto tree = makeTree();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(describe(*tree), "Alpha[Keys{k00,k01}];");
    EXPECT_EQ(library(), before);
    EXPECT_FALSE(tree->CacheIsCurrent());
    EXPECT_FALSE(tree->FollowFolders());
    EXPECT_EQ(library(), before);

    other.release();
    CountingListener listener;
    tree->AddPresetTreeListener(&listener);
    EXPECT_TRUE(tree->FollowFolders());
    EXPECT_EQ(describe(*tree), "Alpha[Keys{k00,k01,k04,k05,k06,k07}];");
    EXPECT_GT(listener.calls, 0);
    EXPECT_EQ(kleo::test::presetsBelow(data() / "save"), presets);
    EXPECT_EQ(movedCalls().size(), 1u);
    tree->RemovePresetTreeListener(&listener);
}

// Two processes start on the same library at once (two hosts opening a session): the gap is closed
// once, by one of them, and both list every preset; each folder keeps its files.
TEST_F(PresetTreeFollowsTheDiskTest, TwoProcessesStartingTogetherCloseAGapOnce)
{
    const Library full{ { { "Alpha", { { "Keys", numbered("k", 30) }, { "Pads", numbered("p", 5) } } } } };
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(data() / "save");
        fs::remove(data() / "ambt.dat");
        full.write(data());
        for (const char* folder : { "P0/B0/I3", "P0/B0/I4", "P0/B0/I17", "P0/B1/I0" })
            fs::remove_all(data() / "save" / folder);
        const auto presets = kleo::test::presetsBelow(data() / "save");
        const fs::path moves = temp.root() / "moves";
        fs::remove(moves);
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (int n = 0; n < 2; ++n)
        {
            std::fflush(nullptr);
            const pid_t child = ::fork();
            if (child == 0)
            {
                ::close(go[1]);
                char c;
                (void)!::read(go[0], &c, 1);
                // Each process notes every time its tree closes a gap.
                static fs::path noted;
                noted = moves;
                PresetTree tree(&product, [](PluginSpecific*, const PresetTreeSnapshot&, const PresetTreeSnapshot&) {
                    std::ofstream(noted, std::ios::app) << "moved\n";
                });
                // The one that found the library held lists every preset at a later look of the
                // host's calls.
                const std::string all = "Alpha[Keys{k00,k01,k02,k05,k06,k07,k08,k09,k10,k11,k12,k13,k14,k15,k16,k18,"
                                        "k19,k20,k21,k22,k23,k24,k25,k26,k27,k28,k29}][Pads{p01,p02,p03,p04}];";
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (describe(tree) != all && std::chrono::steady_clock::now() < deadline)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    tree.FollowFolders();
                }
                ::_exit(describe(tree) == all ? 0 : 3);
            }
            children.push_back(child);
        }
        ::close(go[0]);
        ::close(go[1]); // both start at once
        for (pid_t child : children)
        {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "each process lists every preset";
        }
        EXPECT_EQ(kleo::test::TempDataFolder::readFile(moves), "moved\n") << "the gap was closed once";
        EXPECT_EQ(kleo::test::presetsBelow(data() / "save"), presets);
    }
}

// A backup restored behind an open tree (rm -rf save; tar -x, by the shell) holds a preset that
// sorts first: every number after it moved one on. An edit the tree is asked for by its old
// indices, and the opening of a parameter file for writing, write nothing: the edit is refused as
// addressed to a moved target, the tree is read again, and every file stays as the backup left it.
// So also when only a name file was written again in place, which changes no folder.
TEST_F(PresetTreeFollowsTheDiskTest, NothingIsWrittenByIndicesThatTheDiskNoLongerBacks)
{
    const Library mine{ { { "Mine", { { "Keys", { "Mine_01", "Mine_02", "Mine_03", "Mine_04", "Mine_05", "Mine_06",
                                                   "Mine_07", "Mine_08", "Mine_09", "Mine_10", "Mine_11" } } } } } };
    Library older = mine;
    older.banks[0].subs[0].presets.insert(older.banks[0].subs[0].presets.begin(), "Mine_00");
    const fs::path backup = temp.root() / "backup.tar";
    older.write(data());
    ASSERT_TRUE(kleo::test::archiveLibrary(data(), backup));

    using Edit = std::function<bool(PresetTree&)>; // whether the tree refused it
    char created[24] = "New";
    struct Case
    {
        const char* name;
        Edit edit;
        bool touchesThePreset; // a name written in place inside the sub-bank concerns it
    };
    const Case cases[] = {
        { "rename Mine_10", [](PresetTree& t) { return t.EcritureNomInstrument("Renamed", 0, 0, 9) == PresetTree::kTargetMoved; },
          true },
        { "delete Mine_10", [](PresetTree& t) { return t.DeletePreset(0, 0, 9) == PresetTree::kTargetMoved; }, true },
        { "a new preset", [&created](PresetTree& t) {
              return t.CreerRepertoireInstrument(created, 0, 0, sizeof created) == PresetTree::kTargetMoved;
          },
          true },
        { "rename the sub-bank", [](PresetTree& t) { return t.EcritureNomBanque("Synths", 0, 0) == PresetTree::kTargetMoved; },
          false },
        { "Mine_10's parameter file", [](PresetTree& t) {
              std::unique_ptr<CCPFileIO> file(t.OuvrirFichierMultiPatchEcriture(0, 0, 9));
              return file == nullptr;
          },
          true },
    };
    for (const auto& inPlace : { false, true })
        for (const Case& c : cases)
        {
            if (inPlace && !c.touchesThePreset)
                continue;
            SCOPED_TRACE(std::string(c.name) + (inPlace ? ", after a name written in place" : ", after a restore"));
            fs::remove_all(data() / "save");
            fs::remove(data() / "ambt.dat");
            mine.write(data());
            auto tree = makeTree();
            ASSERT_EQ(tree->GetPresetName(0, 0, 9), "Mine_10");
            if (inPlace)
            {
                std::ofstream(data() / "save/P0/B0/I9/NomInstrument", std::ios::trunc) << "Mine_99";
            }
            else
            {
                ASSERT_TRUE(kleo::test::restoreLibrary(data(), backup));
            }
            const auto behind = library();
            EXPECT_TRUE(c.edit(*tree));
            EXPECT_EQ(library(), behind);
            // The tree now lists the library as it is (the opening of a file reads nothing again).
            if (std::string(c.name) != "Mine_10's parameter file")
            {
                EXPECT_EQ(describe(*tree), describe(PresetTree(&product)));
            }
        }
}

// A file manager removes presets and copies others in while a tree is open: the looks the host's
// calls make (a few folders each) find it within a few calls, and the tree lists what the disk
// holds. Without a change, the looks read nothing again.
TEST_F(PresetTreeFollowsTheDiskTest, TheListingFollowsAFileManagerWithinAFewLooks)
{
    Library lib;
    for (int i = 0; i < 4; ++i)
    {
        Library::Bank bank{ "Bank" + std::to_string(i), {} };
        for (int j = 0; j < 5; ++j)
            bank.subs.push_back({ "Sub" + std::to_string(j), numbered("b" + std::to_string(i) + "s" + std::to_string(j) + "p", 6) });
        lib.banks.push_back(bank);
    }
    lib.write(data());
    auto tree = makeTree();
    CountingListener listener;
    tree->AddPresetTreeListener(&listener);
    const size_t folders = 1 + 4 + 4 * 5;
    for (size_t n = 0; n < 2 * folders; ++n)
        EXPECT_FALSE(tree->FollowFolders());
    EXPECT_EQ(listener.calls, 0);

    // The last two presets of one sub-bank removed, three copied in at the end of another, a
    // sub-bank copied in whole.
    const fs::path save = data() / "save";
    ASSERT_TRUE(kleo::test::runProgram("rm -rf " + kleo::test::quoted(save / "P3/B4/I4") + " "
                                       + kleo::test::quoted(save / "P3/B4/I5")));
    ASSERT_TRUE(kleo::test::runProgram("cp -r " + kleo::test::quoted(save / "P0/B0/I0") + " "
                                       + kleo::test::quoted(save / "P2/B1/I6") + " && cp -r "
                                       + kleo::test::quoted(save / "P0/B0/I1") + " " + kleo::test::quoted(save / "P2/B1/I7")));
    ASSERT_TRUE(kleo::test::runProgram("cp -r " + kleo::test::quoted(save / "P0/B0") + " " + kleo::test::quoted(save / "P1/B5")));
    const std::string onDisk = describe(PresetTree(&product));
    ASSERT_NE(describe(*tree), onDisk);
    size_t looks = 0;
    while (describe(*tree) != onDisk && looks < 2 * folders)
    {
        tree->FollowFolders();
        ++looks;
    }
    EXPECT_EQ(describe(*tree), onDisk);
    EXPECT_LE(looks, folders / PresetTree::kFoldersPerLook + 1);
    EXPECT_GT(listener.calls, 0);
    tree->RemovePresetTreeListener(&listener);
}
