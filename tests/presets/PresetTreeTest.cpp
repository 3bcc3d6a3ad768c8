/*
 * Runs the preset tree against real folders in a temporary data folder and compares what it shows,
 * what it writes to disk and what its listeners hear with expected text. A typical test lays out
 * numbered folders and name files, starts a tree, edits or destroys it, then reads the tree back
 * through describe() or the files through read(). Starting a tree loads the library from the cache
 * ambt.dat or from the folders, and destroying it is the close, so the scope of a tree is part of
 * what is tested. The later tests choose between cache and folders by setting file times, which
 * makes the order of writing, waiting, dating and starting matter. Where a table of cases shares
 * one data folder, each round puts back the state the previous one changed.
 */
#include "ChildProcess.h"
#include "PresetTree.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using kleo::test::record;
using kleo::test::StorageTest;
using kleo::test::TempDataFolder;

// Writes one entry per call into a log that belongs to the test. Several listeners can share one
// log, so the entries show the order of calls across listeners as well as the kinds of call. The
// tag tells the listeners apart, and the log has to outlive them because they hold a reference to
// it.
class RecordingListener : public PresetTreeListener
{
public:
    RecordingListener(std::vector<std::string>& log, std::string tag) : log_(log), tag_(std::move(tag)) {}
    void BankListChanged() override { log_.push_back(tag_ + "bank"); }
    void SubBankListChanged() override { log_.push_back(tag_ + "sub"); }
    void PresetListChanged() override { log_.push_back(tag_ + "preset"); }

private:
    std::vector<std::string>& log_;
    std::string tag_;
};

// A cache as the writer ends it: the records and the checksum of their bytes.
std::string checked(const std::string& records)
{
    // The checksum covers the records alone and is appended after them, so a test that alters the
    // records but keeps the old checksum gets a mismatch.
    return records + PresetTree::CacheChecksumRecord(records);
}

// The tree as text: "bank(kind)[sub{preset,preset}]..." per bank, the "All" bank last.
std::string describe(const PresetTree& tree)
{
    std::string out;
    // One snapshot is held for the whole text, so every part of the result describes the same
    // state of the tree.
    const auto snap = tree.GetSnapshot();
    // The loop runs one past the last real bank on purpose: bankAt(size) is the "All" bank. With
    // two banks, i takes 0, 1 and 2, and 2 gives "All". An empty library still yields one entry,
    // "All(f);".
    for (int i = 0; i <= static_cast<int>(snap->banks.size()); ++i)
    {
        const auto* b = snap->bankAt(i);
        out += b->name + (b->user ? "(u)" : "(f)");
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

class PresetTreeTest : public StorageTest
{
protected:
    // Each call is a new start on whatever the data folder holds at that moment. Resetting or
    // dropping the pointer is the matching close, and makeTree().reset() does both in one step to
    // leave a freshly written cache behind.
    std::unique_ptr<PresetTree> makeTree() { return std::make_unique<PresetTree>(&product); }
};

TEST_F(PresetTreeTest, EmptyLibrary)
{
    auto tree = makeTree();
    // The two counts differ by one: GetNbBank counts the real banks, GetNbrFichiers also counts
    // "All". With no banks they are 0 and 1, so index 0 is already the "All" bank.
    EXPECT_EQ(tree->GetNbBank(), 0);
    EXPECT_EQ(tree->GetNbrFichiers(), 1);
    EXPECT_EQ(tree->lectureNomFichier(0), "All");
    EXPECT_EQ(tree->GetNbrBanque(0), 0);
    // The "All" bank exists but has no sub-bank, which counts as 0 presets, while bank 1 does not
    // exist and answers -1. Callers can tell an empty place from a missing one only by that
    // difference.
    EXPECT_EQ(tree->GetNbrInstrument(0, 0), 0);
    EXPECT_EQ(tree->GetNbrInstrument(1, 0), -1);
    EXPECT_EQ(tree->lectureNomFichier(1), "Error");
    EXPECT_EQ(tree->lectureNomBanque(0, 0), "Error");
    EXPECT_FALSE(tree->IsBankWritable(0));
    EXPECT_FALSE(tree->IsBankWritable(-1));
    EXPECT_EQ(tree->GetBankAt(0), tree->GetBankAt(tree->GetNbBank()));
    EXPECT_EQ(tree->GetBankAt(1), nullptr);
    EXPECT_TRUE(exists("ambt.dat"));
    // An empty library still gets a cache, with a bank count of 00. The "All" bank is not stored,
    // here or in a filled cache, because it can be put together from the others.
    EXPECT_EQ(read("ambt.dat"), checked(record("KLEO", "0000") + record("NBBK", "00")));
}

TEST_F(PresetTreeTest, BuildsFromFoldersAndWritesTheCache)
{
    makeBank(0, "Alpha", { { "Bass", { { "b1", "" }, { "b2", "" } } } });
    // The word FACTORY after the name decides the bank's kind and is taken off the name: "Strings
    // FACTORY" on disk becomes the bank "Strings" of kind (f), which is not writable.
    makeBank(1, "Strings FACTORY", { { "Pad", { { "p1", "" } } } });
    auto tree = makeTree();
    EXPECT_EQ(describe(*tree), "Alpha(u)[Bass{b1,b2}];Strings(f)[Pad{p1}];All(f)[Bass{b1,b2}][Pad{p1}];");
    // The cache lists the tree depth first, with a count in front of every group: NBBK before the
    // banks, NBSB before a bank's sub-banks, NBPR before a sub-bank's presets. The kind is a
    // record of its own, so the name is stored without the FACTORY suffix.
    EXPECT_EQ(read("ambt.dat"), checked(record("KLEO", "0000") + record("NBBK", "02") + record("BANK", "Alpha")
                                        + record("TYPE", "USER") + record("NBSB", "01") + record("SBNK", "Bass")
                                        + record("NBPR", "02") + record("PRST", "b1") + record("PRST", "b2")
                                        + record("BANK", "Strings") + record("TYPE", "FACTORY") + record("NBSB", "01")
                                        + record("SBNK", "Pad") + record("NBPR", "01") + record("PRST", "p1")));
    EXPECT_TRUE(tree->IsBankWritable(0));
    EXPECT_FALSE(tree->IsBankWritable(1));
}

TEST_F(PresetTreeTest, DamagedNamesOnDiskNeitherBreakNorChangeTheTree)
{
    // Folders whose names are not UTF-8 beside and inside the bank folders, and stored names that
    // are not UTF-8 (the tree keeps their plain characters).
    makeBank(0, "Alpha", { { "Bass", { { "b1", "" } } } });
    // The stray bytes are dropped one by one, not the whole name: "caf\xe9" is shown as "caf" and
    // "p\xff" as "p". Both entries stay in the tree at their own index.
    makeBank(1, "caf\xe9", { { "Pad", { { "p\xff", "" } } } });
    std::filesystem::create_directories(data() / "save" / "\xff\xfe");
    std::filesystem::create_directories(data() / "save" / "P0" / "B\xc0\xaf");
    // A plain file with a broken name inside a sub-bank folder. It sits beside the numbered preset
    // folders and must not end the listing or add a preset.
    write("save/P0/B0/\xe2\x82", "x");
    auto tree = makeTree();
    EXPECT_EQ(describe(*tree), "Alpha(u)[Bass{b1}];caf(u)[Pad{p}];All(f)[Bass{b1}][Pad{p}];");
}

TEST_F(PresetTreeTest, TheCacheReadBackEqualsTheTreeFromFolders)
{
    makeBank(0, "Zeta FACTORY", { { "Bass", { { "z1", "" } } }, { "Lead", { { "z2", "" }, { "z3", "" } } } });
    makeBank(1, "Mine", { { "Bass", { { "m1", "" } } } });
    std::string fromFolders;
    {
        auto tree = makeTree();
        fromFolders = describe(*tree);
    } // the last user writes the cache again
    // A quit marker keeps the cache; change a name on disk to see which one the next start reads.
    write("session.dat", "");
    write("save/P1/B0/I0/NomInstrument", "changed");
    auto tree = makeTree();
    // The start uses up the quit marker, so it vouches for the cache at a single start. Had the
    // folders been read, the text would show "changed" in place of "m1".
    EXPECT_FALSE(exists("session.dat"));
    EXPECT_EQ(describe(*tree), fromFolders);
}

TEST_F(PresetTreeTest, ACorruptOrShortCacheFallsBackToTheFolders)
{
    makeBank(0, "Mine", { { "Bass", { { "m1", "" } } }, { "Empty", {} } });
    // The cached bank is called "Cached" and the one on disk "Mine", so the text of the tree alone
    // tells which source the start used. The sub-bank "Empty" also shows that a sub-bank without
    // presets survives the walk of the folders.
    const std::string good = checked(record("KLEO", "0000") + record("NBBK", "01") + record("BANK", "Cached")
                                     + record("TYPE", "USER") + record("NBSB", "01") + record("SBNK", "S")
                                     + record("NBPR", "01") + record("PRST", "p"));
    struct Case
    {
        const char* name;
        std::string cache;
        bool fromCache;
    };
    const Case cases[] = {
        { "good cache", good, true },
        { "cut", good.substr(0, good.size() - 3), false },
        { "no banks", record("KLEO", "0000") + record("NBBK", "00"), false },
        { "no presets", record("KLEO", "0000") + record("NBBK", "01") + record("BANK", "C") + record("TYPE", "USER")
                            + record("NBSB", "01") + record("SBNK", "S") + record("NBPR", "00"), false },
        { "over-long record", record("KLEO", "0000") + std::string("NBBK\x7f\xff", 6), false },
        { "garbage", std::string(40, '\xff'), false },
        { "empty", "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both files are written again in every round: the start removes the marker, and the tree
        // of the previous round may have replaced the cache when it started or closed.
        write("ambt.dat", c.cache);
        write("session.dat", "");
        auto tree = makeTree();
        EXPECT_EQ(describe(*tree), c.fromCache ? "Cached(u)[S{p}];All(f)[S{p}];"
                                               : "Mine(u)[Bass{m1}][Empty{}];All(f)[Bass{m1}][Empty{}];");
    }
}

TEST_F(PresetTreeTest, AllBankMergesByNameWithOriginIndices)
{
    makeBank(0, "A", { { "Bass", { { "a1", "" }, { "a2", "" } } }, { "Lead", { { "l1", "" } } } });
    makeBank(1, "B", { { "Pad", { { "p1", "" } } } });
    makeBank(2, "C", { { "Bass", { { "c1", "" } } } });
    auto tree = makeTree();
    // The number of real banks doubles as the index of the "All" bank, here 3. It goes stale as
    // soon as a bank is added or removed, so the checks after the bank's deletion go through
    // describe() instead.
    const int all = tree->GetNbBank();
    EXPECT_EQ(all, 3);
    ASSERT_EQ(tree->GetNbrBanque(all), 3);
    EXPECT_EQ(tree->lectureNomBanque(all, 0), "Bass");
    EXPECT_EQ(tree->lectureNomBanque(all, 1), "Lead");
    EXPECT_EQ(tree->lectureNomBanque(all, 2), "Pad");
    struct Origin
    {
        int preset, bank, sub, index;
        const char* name;
    };
    // "All" joins sub-banks of the same name in bank order. Its Bass holds a1 and a2 from bank A,
    // then c1 from bank C, so position 2 must lead back to bank 2, sub-bank 0, preset 0.
    for (const auto& o : { Origin{ 0, 0, 0, 0, "a1" }, Origin{ 1, 0, 0, 1, "a2" }, Origin{ 2, 2, 0, 0, "c1" } })
    {
        SCOPED_TRACE(o.name);
        // -9 is no valid index, so an output that the call left untouched cannot pass for a
        // correct origin.
        int b = -9, s = -9, p = -9;
        ASSERT_TRUE(tree->GetPresetOrigin(all, 0, o.preset, b, s, p));
        EXPECT_EQ(std::make_tuple(b, s, p), std::make_tuple(o.bank, o.sub, o.index));
        EXPECT_EQ(tree->lectureNomInstrument(all, 0, o.preset), o.name);
    }
    EXPECT_FALSE(tree->IsBankWritable(all));

    // Deleting presets and banks refills the "All" bank; freed presets are never read again.
    EXPECT_EQ(tree->SuprimeRepertoireInstrument(2, 0, 0), 0);
    EXPECT_EQ(tree->GetNbrInstrument(all, 0), 2);
    EXPECT_EQ(tree->SuprimeRepertoireFichier(0), 0);
    EXPECT_EQ(describe(*tree), "B(u)[Pad{p1}];C(u)[Bass{}];All(f)[Pad{p1}][Bass{}];");
    EXPECT_EQ(read("save/P0/NomPreset"), "B");
    EXPECT_EQ(read("save/P1/NomPreset"), "C");
    EXPECT_FALSE(exists("save/P2"));
}

TEST_F(PresetTreeTest, UniqueNames)
{
    // One request for a preset name against the names already in the sub-bank. bufferSize counts
    // the terminating zero, so 24 leaves room for 23 characters. In the last case 6 leaves five:
    // "Lead" and "Lead0" to "Lead9" are taken, "Lead10" needs six characters, so the base is cut
    // to "Lea" and the result is "Lea10".
    struct Case
    {
        const char* name;
        std::vector<std::string> existing;
        std::string request;
        size_t bufferSize;
        std::string expected;
    };
    const Case cases[] = {
        { "free name", { "Lead" }, "Pad", 24, "Pad" },
        { "taken name gets a number", { "Lead", "Lead0" }, "Lead", 24, "Lead1" },
        { "empty request", { "Default0" }, "", 24, "Default1" },
        { "empty request, nothing taken", {}, "", 24, "Default0" },
        { "full buffer: the base is cut", { "ABCDEFGHIJKLMNOPQRSTUVW" }, "ABCDEFGHIJKLMNOPQRSTUVW", 24,
          "ABCDEFGHIJKLMNOPQRSTUV0" },
        { "two-digit number in a full buffer", { "Lead", "Lead0", "Lead1", "Lead2", "Lead3", "Lead4", "Lead5", "Lead6",
                                                  "Lead7", "Lead8", "Lead9" },
          "Lead", 6, "Lea10" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data() / "save");
        std::vector<SubBankSpec::second_type::value_type> presets;
        for (const auto& e : c.existing)
            presets.push_back({ e, "" });
        makeBank(0, "Bank", { { "Sub", presets } });
        auto tree = makeTree();
        // The buffer is larger than the size told to the tree and filled with 'x', so a write just
        // past that size shows up instead of running off the vector. With a size of 6, buffer[6]
        // is the guard.
        std::vector<char> buffer(std::max<size_t>(c.bufferSize, 64), 'x');
        std::memcpy(buffer.data(), c.request.c_str(), c.request.size() + 1);
        // The buffer is both input and output: the request goes in and the name really used comes
        // back in the same place.
        ASSERT_EQ(tree->CreerRepertoireInstrument(buffer.data(), 0, 0, c.bufferSize), 0);
        EXPECT_EQ(std::string(buffer.data()), c.expected);
        // The new preset is looked up by name because it takes its sorted place, not the last one.
        // Its position in the tree and the number of its folder have to be the same k, which the
        // read below confirms.
        const int k = tree->GetBankAt(0)->GetSubBankAt(0)->SearchPresetName(c.expected.c_str());
        ASSERT_GE(k, 0);
        EXPECT_EQ(read("save/P0/B0/I" + std::to_string(k) + "/NomInstrument"), c.expected);
        EXPECT_EQ(buffer[c.bufferSize], 'x'); // nothing written past the buffer
    }
}

TEST_F(PresetTreeTest, BankOrder)
{
    // Factory banks come before user banks, then names go by byte value, so "Beta" precedes
    // "alpha". Sorting must move the folders as well as the entries in memory, since a bank's
    // index is also the number of its folder.
    struct Case
    {
        const char* name;
        std::vector<std::string> nameFiles; // in folder order
        std::string expected;
    };
    const Case cases[] = {
        { "factory first", { "Alpha", "Zeta FACTORY" }, "Zeta(f)Alpha(u)" },
        { "byte order, capitals first", { "alpha", "Beta" }, "Beta(u)alpha(u)" },
        { "equal names keep their order", { "Same", "Mid FACTORY", "Same" }, "Mid(f)Same(u)Same(u)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data() / "save");
        // The sub-bank's name carries the folder number the bank started with, so two banks called
        // "Same" can still be told apart on disk. In the last case Mid moves from P1 to P0, and
        // P0/B0/NomBanque must then read "S1".
        for (size_t i = 0; i < c.nameFiles.size(); ++i)
            makeBank(static_cast<int>(i), c.nameFiles[i], { { "S" + std::to_string(i), { { "p", "" } } } });
        auto tree = makeTree();
        EXPECT_EQ(tree->Sort(), 0);
        std::string order;
        for (int i = 0; i < tree->GetNbBank(); ++i)
        {
            order += tree->lectureNomFichier(i) + (tree->IsBankWritable(i) ? "(u)" : "(f)");
            // Folder P<i> now holds bank i.
            EXPECT_EQ(read("save/P" + std::to_string(i) + "/B0/NomBanque"), tree->lectureNomBanque(i, 0));
        }
        EXPECT_EQ(order, c.expected);
        EXPECT_EQ(entries("save").size(), c.nameFiles.size()); // no bare temporary folder left
    }
}

TEST_F(PresetTreeTest, CreatingABankTellsListenersInOrder)
{
    auto tree = makeTree();
    std::vector<std::string> log;
    RecordingListener first(log, "1:"), second(log, "2:");
    tree->AddPresetTreeListener(&first);
    tree->AddPresetTreeListener(&second);
    // Adding a listener a second time is not filtered out: it gets a second place at the end of
    // the list and is called twice per event.
    tree->AddPresetTreeListener(&first);
    char bank[24] = "", sub[24] = "Bass", preset[24] = "Sub";
    ASSERT_EQ(tree->CreerRepertoireFichier(bank, sub, preset, sizeof bank), 0);
    EXPECT_STREQ(bank, "Default0");
    // The levels are announced from the inside out, presets, sub-banks, then banks, and every
    // listener hears one level before the next begins. The empty bank name was filled in as
    // "Default0", by the same rule as an empty preset name.
    EXPECT_EQ(log, (std::vector<std::string>{ "1:preset", "2:preset", "1:preset", "1:sub", "2:sub", "1:sub", "1:bank",
                                               "2:bank", "1:bank" }));
    EXPECT_EQ(describe(*tree), "Default0(u)[Bass{Sub}];All(f)[Bass{Sub}];");
    EXPECT_EQ(read("save/P0/NomPreset"), "Default0");
    EXPECT_EQ(read("save/P0/B0/NomBanque"), "Bass");
    EXPECT_EQ(read("save/P0/B0/I0/NomInstrument"), "Sub");

    log.clear();
    // Removing takes out one registration, the earliest. The list 1, 2, 1 becomes 2, 1, and so the
    // second listener is now called first.
    tree->RemovePresetTreeListener(&first);
    tree->NotifyBankList();
    EXPECT_EQ(log, (std::vector<std::string>{ "2:bank", "1:bank" }));
}

TEST_F(PresetTreeTest, EditsOnTheAllBankOrMissingTargetsAreRefused)
{
    makeBank(0, "Mine", { { "Bass", { { "m1", "" } } } });
    auto tree = makeTree();
    const std::string before = describe(*tree);
    std::vector<std::string> log;
    RecordingListener listener(log, "");
    tree->AddPresetTreeListener(&listener);
    const int all = tree->GetNbBank();
    // The edits that create something write the chosen name back into their buffer, so they need
    // arrays they may change. The lambdas below hold these by reference, which is sound because
    // they run inside this test.
    char name[24] = "X", other[24] = "Y";
    // Every edit must answer -1 and leave no trace. The eight on "All" are refused because that
    // bank is derived from the real ones, the last three because the index is out of range: bank
    // -1, sub-bank 3 and preset 9, where one of each exists.
    struct Case
    {
        const char* name;
        std::function<int()> edit;
    };
    const Case cases[] = {
        { "preset in All", [&] { return tree->CreerRepertoireInstrument(name, all, 0, sizeof name); } },
        { "sub-bank in All", [&] { return tree->CreerRepertoireBanque(name, other, all, sizeof name); } },
        { "rename All", [&] { return tree->EcritureNomFichier("X", all); } },
        { "rename sub-bank of All", [&] { return tree->EcritureNomBanque("X", all, 0); } },
        { "rename preset of All", [&] { return tree->EcritureNomInstrument("X", all, 0, 0); } },
        { "delete All", [&] { return tree->SuprimeRepertoireFichier(all); } },
        { "delete sub-bank of All", [&] { return tree->SuprimeRepertoireBanque(all, 0); } },
        { "delete preset of All", [&] { return tree->SuprimeRepertoireInstrument(all, 0, 0); } },
        { "missing bank", [&] { return tree->SuprimeRepertoireFichier(-1); } },
        { "missing sub-bank", [&] { return tree->CreerRepertoireInstrument(name, 0, 3, sizeof name); } },
        { "missing preset", [&] { return tree->EcritureNomInstrument("X", 0, 0, 9); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.edit(), -1);
    }
    EXPECT_EQ(describe(*tree), before);
    EXPECT_TRUE(log.empty());
}

TEST_F(PresetTreeTest, RenamesRewriteNameFilesAndResort)
{
    makeBank(0, "Alpha", { { "Bass", { { "b1", "" } } } });
    makeBank(1, "Beta", { { "Lead", { { "l1", "" } } } });
    makeBank(2, "Strings FACTORY", { { "Pad", { { "p1", "" } } } });
    {
        auto tree = makeTree();
        // Sorting puts the factory bank first: Strings moves to index 0, Alpha to 1 and Beta to 2,
        // with their folders. The indices in the renames below count on this order.
        tree->Sort();
        ASSERT_EQ(tree->lectureNomFichier(0), "Strings");
        EXPECT_EQ(tree->EcritureNomFichier("Violins", 0), 0);
        // The name file gets the kind back as a suffix and ends in a zero byte: "Violins FACTORY"
        // is 15 characters, 16 bytes with the zero. The length is passed to std::string because
        // the plain constructor would stop at that zero.
        EXPECT_EQ(read("save/P0/NomPreset"), std::string("Violins FACTORY\0", 16));
        // A rename sorts at once. "My Sounds" comes after "Beta", so the bank leaves index 1 for
        // index 2, and its name file is found under P2 rather than P1. Any index held across a
        // rename may point to another bank.
        EXPECT_EQ(tree->EcritureNomFichier("My Sounds", 1), 0); // Alpha
        EXPECT_EQ(read("save/P2/NomPreset"), std::string("My Sounds\0", 10));
        EXPECT_EQ(tree->lectureNomFichier(2), "My Sounds");
        // Renaming to a name in use is accepted; the search finds the first.
        EXPECT_EQ(tree->EcritureNomFichier("Beta", 2), 0);
        EXPECT_EQ(tree->SearchBankName("Beta"), 1);
        EXPECT_EQ(tree->EcritureNomInstrument("zz", 1, 0, 0), 0);
        EXPECT_EQ(tree->EcritureNomBanque("Keys", 1, 0), 0);
    }
    // A second start shows that the edits reached the disk and not just the first tree's memory.
    // The bank is still a factory bank, so its kind survived the change of name.
    auto tree = makeTree();
    EXPECT_EQ(tree->lectureNomFichier(0), "Violins");
    EXPECT_FALSE(tree->IsBankWritable(0));
    EXPECT_EQ(tree->lectureNomBanque(1, 0), "Keys");
    EXPECT_EQ(tree->lectureNomInstrument(1, 0, 0), "zz");
}

TEST_F(PresetTreeTest, NamesCopiedOutFitTheCallersBuffer)
{
    const std::string longName(300, 'n');
    makeBank(0, longName, { { longName, { { longName, "" } } } });
    auto tree = makeTree();
    // The extra byte after the 24 told to the tree is a guard. A name of 300 characters must be
    // cut to 23 plus the terminating zero, and buffer[24] must still hold 'x'.
    char buffer[24 + 1];
    buffer[24] = 'x';
    EXPECT_EQ(tree->GetBankName(0, buffer, 24), 0);
    EXPECT_EQ(std::string(buffer), std::string(23, 'n'));
    EXPECT_EQ(tree->GetSubBankName(0, 0, buffer, 24), 0);
    EXPECT_EQ(tree->GetPresetName(0, 0, 0, buffer, 24), 0);
    EXPECT_EQ(buffer[24], 'x');
    // A missing preset still fills the buffer, with the word "Error" cut to the size given: four
    // bytes hold "Err" and the zero. A caller that ignores the -1 therefore shows a short text
    // instead of old buffer contents.
    EXPECT_EQ(tree->GetPresetName(0, 0, 5, buffer, 4), -1);
    EXPECT_STREQ(buffer, "Err");
}

TEST_F(PresetTreeTest, ParameterFilesOpenByIndex)
{
    makeBank(0, "Mine", { { "Bass", { { "m1", "VOLUME 1\n" } } } });
    auto tree = makeTree();
    // The caller owns the file object it gets, hence the unique_ptr. A null answer means the
    // preset has no file to open, as for the missing preset and the "All" bank at the end.
    std::unique_ptr<CCPFileIO> in(tree->OuvrirFichierMultiPatchLecture(0, 0, 0));
    ASSERT_NE(in, nullptr);
    char token[16];
    EXPECT_EQ(in->ScanString(token, sizeof token), 0);
    EXPECT_STREQ(token, "VOLUME");
    in->Close();
    std::unique_ptr<CCPFileIO> out(tree->OuvrirFichierMultiPatchEcriture(0, 0, 0));
    ASSERT_NE(out, nullptr);
    // Four bytes replace the nine of "VOLUME 1\n". The file then reads exactly "X 2\n", so opening
    // for writing discards the old contents rather than overwriting their start.
    out->Write("X 2\n", 1, 4);
    out->Close();
    EXPECT_EQ(read("save/P0/B0/I0/Parametres"), "X 2\n");
    EXPECT_EQ(tree->OuvrirFichierMultiPatchLecture(0, 0, 1), nullptr);
    EXPECT_EQ(tree->OuvrirFichierMultiPatchLecture(1, 0, 0), nullptr); // the "All" bank has no files
}

TEST_F(PresetTreeTest, ASortBlockedOnDiskIsReportedAndLosesNothing)
{
    makeBank(0, "Zed", { { "S", { { "z", "Z 1\n" } } } });
    makeBank(1, "Abe", { { "S", { { "a", "A 1\n" } } } });
    // Zed is in P0 and Abe in P1, so a sort has to exchange the two folders, which cannot be done
    // without a temporary name in between.
    auto tree = makeTree();
    std::filesystem::create_directories(data() / "save" / "1" / "stray"); // blocks a temporary name
    EXPECT_NE(tree->Sort(), 0);
    // Whatever got its new number, every bank is still found where the tree looks for it.
    for (int i = 0; i < 2; ++i)
    {
        std::unique_ptr<CCPFileIO> in(tree->OuvrirFichierMultiPatchLecture(i, 0, 0));
        ASSERT_NE(in, nullptr);
        char token[8];
        in->ScanString(token, sizeof token);
        // The parameter file identifies the bank by what it holds, not by its name. Index 0 must
        // give Abe's "A" and index 1 Zed's "Z", even though the sort reported a failure on disk.
        EXPECT_EQ(std::string(token), i == 0 ? "A" : "Z");
    }
    for (const auto& e : entries("save"))
        EXPECT_TRUE(e == "1" || e[0] == 'P') << e; // only the stray folder has a bare number
}

// A folder under the number a new bank, sub-bank or preset takes, without the name file that
// would make it part of the tree (another program's work, a half-finished copy): whatever it
// holds is moved past the last numbered folder, never deleted and never merged into the new item.
TEST_F(PresetTreeTest, NewItemsNeverTakeOverALeftOverFolder)
{
    struct Case
    {
        const char* name;
        const char* leftover;  // a file below the leftover folder
        // Each creation makes its own buffers, since the tree may write the chosen name into them.
        // The new names sort after the existing ones ("New" after "Mine", "Zed" after "Bass", "n2"
        // after "m1"), so the new item keeps the number it was created under and the expected
        // paths hold.
        std::function<int(PresetTree&)> create;
        const char* newName;   // the new item's name file
        const char* movedTo;   // where the leftover file is afterwards
    };
    const Case cases[] = {
        { "bank", "save/P1/B0/I0/Parametres",
          [](PresetTree& t) {
              char b[24] = "New", s[24] = "S", p[24] = "p";
              return t.CreerRepertoireFichier(b, s, p, 24);
          },
          "save/P1/NomPreset", "save/P2/B0/I0/Parametres" },
        { "sub-bank", "save/P0/B1/I0/Parametres",
          [](PresetTree& t) {
              char s[24] = "Zed", p[24] = "p";
              return t.CreerRepertoireBanque(s, p, 0, 24);
          },
          "save/P0/B1/NomBanque", "save/P0/B2/I0/Parametres" },
        { "preset", "save/P0/B0/I1/Parametres",
          [](PresetTree& t) {
              char p[24] = "n2";
              return t.CreerRepertoireInstrument(p, 0, 0, 24);
          },
          "save/P0/B0/I1/NomInstrument", "save/P0/B0/I2/Parametres" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The whole data folder goes, cache included, so no round starts from the records of the
        // one before.
        std::filesystem::remove_all(data());
        makeBank(0, "Mine", { { "Bass", { { "m1", "VOLUME 0.1\n" } } } });
        write(c.leftover, "VOLUME 0.9\n");
        auto tree = makeTree();
        ASSERT_EQ(c.create(*tree), 0);
        EXPECT_TRUE(exists(c.newName));
        EXPECT_EQ(read(c.movedTo), "VOLUME 0.9\n");
        EXPECT_EQ(read("save/P0/B0/I0/Parametres"), "VOLUME 0.1\n");
        // Looks at every other parameter file below save. A leftover "VOLUME 0.9" in the new item,
        // or a second copy of it elsewhere, would show up here as a file that is not empty.
        for (const auto& e : std::filesystem::recursive_directory_iterator(data() / "save"))
        {
            if (e.path().filename() == "Parametres" && e.path() != data() / c.movedTo
                && e.path() != data() / "save/P0/B0/I0/Parametres")
            {
                EXPECT_EQ(TempDataFolder::readFile(e.path()), "") << e.path(); // the new preset's own, empty
            }
        }
    }
}

TEST_F(PresetTreeTest, SessionMarkers)
{
    makeBank(0, "Mine", { { "Bass", { { "m1", "" } } } });
    {
        auto tree = makeTree();
        // Without running markers the tree counts itself as session 1 and there is nobody to tell,
        // so an edit notice leaves no modified file. The close then writes no quit marker either.
        EXPECT_EQ(tree->GetSessionNumber(), 1);
        tree->UpdateSessionTree(); // no session markers: nothing happens
        tree->FileSessionModified();
        EXPECT_EQ(entries(""), (std::vector<std::string>{ "ambt.dat", "save" }));
    }
    EXPECT_FALSE(exists("session.dat"));

    // Two running sessions: this tree is session 3 and marks sessions 1 and 2 after an edit.
    write("kleovarn V/running1", "");
    write("kleovarn V/running2", "");
    auto tree = makeTree();
    EXPECT_EQ(tree->GetSessionNumber(), 3);
    char name[24] = "New";
    // "New" sorts before "m1" and takes folder I0, which pushes m1 to I1. The write to I1 further
    // down relies on that. The edit leaves a marker for sessions 1 and 2 but not for session 3,
    // its own.
    ASSERT_EQ(tree->CreerRepertoireInstrument(name, 0, 0, sizeof name), 0);
    EXPECT_TRUE(exists("modified1"));
    EXPECT_TRUE(exists("modified2"));
    EXPECT_FALSE(exists("modified3"));

    // Another session changed the library and marked this one: the tree reloads from the folders.
    std::vector<std::string> log;
    RecordingListener listener(log, "");
    tree->AddPresetTreeListener(&listener);
    // The name file is changed before the marker is made, the order another session would leave
    // behind. The update uses up the marker and rereads the folders, and it tells the listeners
    // from the outside in: bank, sub, preset, the reverse of the order after creating a bank.
    write("save/P0/B0/I1/NomInstrument", "renamed"); // m1, which sorts after New
    write("modified3", "");
    tree->UpdateSessionTree();
    EXPECT_FALSE(exists("modified3"));
    EXPECT_EQ(tree->lectureNomInstrument(0, 0, 0), "New");
    EXPECT_EQ(tree->lectureNomInstrument(0, 0, 1), "renamed");
    EXPECT_EQ(log, (std::vector<std::string>{ "bank", "sub", "preset" }));
}

TEST_F(PresetTreeTest, QuitMarkerWhenThisIsTheOnlySession)
{
    write("kleovarn V/running1", "");
    {
        auto tree = makeTree();
    }
    EXPECT_TRUE(exists("session.dat"));
}

// Readers on another thread (a program change on the audio thread, the sound map's builder) use
// the tree while the main thread edits it; AddressSanitizer reports any use after free.
TEST_F(PresetTreeTest, ReadersOnAnotherThreadSurviveEdits)
{
    makeBank(0, "Mine", { { "Bass", { { "m1", "" } } } });
    auto tree = makeTree();
    std::atomic<bool> stop{ false };
    std::atomic<long> reads{ 0 };
    std::thread reader([&] {
        char name[24];
        while (!stop.load())
        {
            // Each count is a separate call, so the tree may change between a count and its use.
            // An index can be out of range by the time it reaches GetPresetName or
            // GetPresetOrigin, and those calls must then refuse it without touching freed memory.
            const int banks = tree->GetNbrFichiers();
            for (int b = 0; b < banks; ++b)
                for (int s = 0; s < tree->GetNbrBanque(b); ++s)
                    for (int p = 0; p < tree->GetNbrInstrument(b, s); ++p)
                    {
                        tree->GetPresetName(b, s, p, name, sizeof name);
                        int ob, os, op;
                        tree->GetPresetOrigin(b, s, p, ob, os, op);
                    }
            // The preset at this place may be gone or on the move, so a null result is allowed
            // here and the pointer is not used.
            std::unique_ptr<CCPFileIO> f(tree->OuvrirFichierMultiPatchLecture(0, 0, 0));
            ++reads;
        }
    });
    // Each edit waits for the reader to finish a pass, so reads and edits overlap in every round
    // however the machine schedules the two threads (unsynchronised, all the edits could be over
    // before the reader's first pass).
    auto readerPass = [&] {
        // Waits until the counter moves on from the value just seen. It must not be called once
        // stop is set: the reader would end, the counter would stand still and this loop would not
        // finish.
        const long seen = reads.load();
        while (reads.load() == seen)
            std::this_thread::yield();
    };
    int created = 0, removed = 0;
    for (int i = 0; i < 30; ++i)
    {
        readerPass();
        char preset[24] = "P";
        // Successes are counted and compared after the join. Each round adds one preset and
        // removes the first, so the count goes from 1 to 2 and back to 1, and 30 rounds leave
        // exactly one.
        created += tree->CreerRepertoireInstrument(preset, 0, 0, sizeof preset) == 0;
        removed += tree->SuprimeRepertoireInstrument(0, 0, 0) == 0;
    }
    readerPass();
    stop = true;
    // The reader uses the tree and the counters by reference, so it has to be joined before they
    // go out of scope at the end of the test.
    reader.join();
    EXPECT_EQ(created, 30);
    EXPECT_EQ(removed, 30);
    EXPECT_EQ(tree->GetNbrInstrument(0, 0), 1);
}

// Something other than a regular file under the lock file's name (a FIFO blocks whoever opens it
// until another program writes into it) is not taken as the lock: the tree starts, sees whether
// the library changed and edits it as it does without a lock file. Each case runs in a child
// process, so an open that blocks fails the test instead of hanging it.
TEST_F(PresetTreeTest, ALockFileThatIsNotARegularFileIsNotOpened)
{
    makeBank(0, "Beta", { { "Lead", { { "l1", "" } } } });
    makeBank(1, "Gamma", { { "Pad", { { "p1", "" } } } });
    ASSERT_EQ(::mkfifo((data() / "fifo").c_str(), 0600), 0);
    struct Case
    {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        { "a FIFO", [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0600); } },
        { "a link to a FIFO", [&](const std::filesystem::path& p) { std::filesystem::create_symlink(data() / "fifo", p); } },
        { "a link to /dev/zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); } },
        { "a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto lock = data() / "library.lock";
        // remove_all on a link removes the link and not its target, so the FIFO made above stays
        // in place for the next case.
        std::filesystem::remove_all(lock);
        c.make(lock);
        // The child answers with a text because its memory is not shared with the test. No answer
        // within 20 seconds counts as a blocked open. The tree is local to the lambda, so its
        // close runs in the child as well.
        const auto answer = kleo::test::runInChild([&] {
            PresetTree tree(&product);
            std::string seen = tree.LibraryChanged() ? "changed" : "same";
            // Gamma at index 1 becomes "Alpha" and sorts ahead of Beta. The expected answer "same
            // 0 Alpha" thus reads: no change seen, the rename succeeded, and bank 0 is now Alpha.
            seen += " " + std::to_string(tree.EcritureNomFichier("Alpha", 1));
            return seen + " " + tree.lectureNomFichier(0);
        }, std::chrono::seconds(20));
        ASSERT_TRUE(answer.has_value()) << "the tree blocked on the lock file";
        EXPECT_EQ(*answer, "same 0 Alpha");
        EXPECT_EQ(read("save/P0/NomPreset"), std::string("Alpha\0", 6));
        std::error_code ec;
        // symlink_status looks at the link itself. With status, a link would be judged by its
        // target, and a link replaced by a regular lock file could not be told from one pointing
        // to such a file.
        EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(lock, ec)))
            << "what was there is left as it was";
        // The child's edits changed the shared folders on disk, so the library is built again
        // before the next case.
        std::filesystem::remove_all(data() / "save");
        makeBank(0, "Beta", { { "Lead", { { "l1", "" } } } });
        makeBank(1, "Gamma", { { "Pad", { { "p1", "" } } } });
    }
}

// ---- the cache at the start and at the close ------------------------------------------------

struct FileIdentity
{
    // The inode changes when a file is replaced by a new one, the modification time when it is
    // written in place. Comparing both notices either way of writing the cache, even when the new
    // bytes are the same as the old.
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileIdentity& o) const
    {
        return inode == o.inode && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileIdentity identityOf(const std::filesystem::path& file)
{
    struct stat st{};
    // A file that cannot be looked up gives inode 0 and a zero time. The tests check for inode 0
    // where the file must exist, since two missing files would compare as equal.
    if (::stat(file.c_str(), &st) != 0)
        return {};
    return { st.st_ino, st.st_mtim };
}

// Waits for the clock's next whole second and answers it: a date after every file made so far.
time_t nextSecond()
{
    // Called at 100.7 s, this aims at 101 and returns once the clock shows it. Files made earlier
    // carry times below 101, and the date is not in the future when the next start compares it
    // with the clock.
    const time_t date = std::time(nullptr) + 1;
    while (std::time(nullptr) < date)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return date;
}

bool dateFile(const std::filesystem::path& file, time_t when, long nanoseconds)
{
    // The first entry is the access time, left alone by UTIME_OMIT, and the second is the
    // modification time, which is the one the cache is judged by.
    const timespec times[2] = { { 0, UTIME_OMIT }, { when, nanoseconds } };
    return ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}

// The last close writes the cache from the folders only when something may have changed them
// since the cache was written: on a large library that walk held up the host for seconds at
// every close.
TEST_F(PresetTreeTest, TheCloseRewritesTheCacheOnlyWhenTheLibraryChanged)
{
    using Meanwhile = void (*)(PresetTree& tree, PluginSpecific& product, const std::filesystem::path& data);
    // What happens between the start and the close of one tree, and whether the close then writes
    // the cache. The lambdas are plain function pointers without captures, so the tree, the
    // product and the data folder are handed to them.
    struct Case
    {
        const char* name;
        Meanwhile meanwhile;
        bool rewritten;
        const char* preset; // the first preset's name in the cache after the close
    };
    const Case cases[] = {
        { "nothing", [](PresetTree&, PluginSpecific&, const std::filesystem::path&) {}, false, "m1" },
        { "an edit of this tree",
          [](PresetTree& t, PluginSpecific&, const std::filesystem::path&) { t.EcritureNomInstrument("a1", 0, 0, 0); },
          true, "a1" },
        { "an edit of another tree",
          [](PresetTree&, PluginSpecific& product, const std::filesystem::path&) {
              // The second tree opens, edits and closes while the first is still open. The first
              // has made no change of its own and must still notice that the library is no longer
              // the one it loaded.
              PresetTree other(&product);
              other.EcritureNomInstrument("o1", 0, 0, 0);
          },
          true, "o1" },
        { "the cache removed",
          [](PresetTree&, PluginSpecific&, const std::filesystem::path& data) { std::filesystem::remove(data / "ambt.dat"); },
          true, "m1" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data() / "save");
        std::filesystem::remove(data() / "ambt.dat");
        makeBank(0, "Mine", { { "Bass", { { "m1", "" }, { "m2", "" } } } });
        auto tree = makeTree();
        const FileIdentity written = identityOf(data() / "ambt.dat");
        ASSERT_NE(written.inode, 0u);
        c.meanwhile(*tree, product, data());
        // Taken after the change in between, so a cache written by the other tree's close is not
        // credited to this one. Where the cache was removed, this holds inode 0 and any new file
        // counts as rewritten.
        const FileIdentity before = identityOf(data() / "ambt.dat");
        tree.reset();
        const FileIdentity after = identityOf(data() / "ambt.dat");
        ASSERT_NE(after.inode, 0u);
        EXPECT_EQ(!(after == before), c.rewritten);
        EXPECT_NE(read("ambt.dat").find(record("PRST", c.preset)), std::string::npos);
    }
}

// Without the quit marker the start reads the cache instead of every name file only while the
// cache still describes the folders: it is dated, in whole seconds, before the walk that wrote
// it began, and every numbered folder and name file it stands for changed before that date.
TEST_F(PresetTreeTest, TheStartReadsTheCacheOnlyWhileItDescribesTheFolders)
{
    namespace fs = std::filesystem;
    // The cache has the folders' shape with other preset names: what the tree shows tells which
    // of the two the start read.
    const std::string cached = checked(record("KLEO", "0000") + record("NBBK", "01") + record("BANK", "Mine")
                                       + record("TYPE", "USER") + record("NBSB", "02") + record("SBNK", "Bass")
                                       + record("NBPR", "02") + record("PRST", "c1") + record("PRST", "c2")
                                       + record("SBNK", "Lead") + record("NBPR", "01") + record("PRST", "k1"));
    const char* const fromCache = "Mine(u)[Bass{c1,c2}][Lead{k1}];All(f)[Bass{c1,c2}][Lead{k1}];";
    const char* const fromFolders = "Mine(u)[Bass{m1,m2}][Lead{l1}];All(f)[Bass{m1,m2}][Lead{l1}];";
    using Change = void (*)(const fs::path& dataFolder, time_t date); // made after the cache's date
    // One change made after the cache got its date, and the tree the next start must show. A
    // result with c1 and k1 came from the cache, one with m1 and l1 from the folders. In the last
    // case a name file changed too, yet the quit marker makes the start read the cache without
    // that check.
    struct Case
    {
        const char* name;
        Change after;
        const char* tree;
    };
    const Case cases[] = {
        { "nothing changed", [](const fs::path&, time_t) {}, fromCache },
        { "a preset's name file written again",
          [](const fs::path& d, time_t) { TempDataFolder::writeFile(d / "save/P0/B0/I1/NomInstrument", "n2"); },
          "Mine(u)[Bass{m1,n2}][Lead{l1}];All(f)[Bass{m1,n2}][Lead{l1}];" },
        { "a name file given to the folder past the end",
          [](const fs::path& d, time_t) { TempDataFolder::writeFile(d / "save/P0/B0/I2/NomInstrument", "m3"); },
          "Mine(u)[Bass{m1,m2,m3}][Lead{l1}];All(f)[Bass{m1,m2,m3}][Lead{l1}];" },
        { "a sub-bank added",
          [](const fs::path& d, time_t) {
              TempDataFolder::writeFile(d / "save/P0/B2/I0/NomInstrument", "p1");
              TempDataFolder::writeFile(d / "save/P0/B2/NomBanque", "Pad");
          },
          "Mine(u)[Bass{m1,m2}][Lead{l1}][Pad{p1}];All(f)[Bass{m1,m2}][Lead{l1}][Pad{p1}];" },
        { "a sub-bank removed", [](const fs::path& d, time_t) { fs::remove_all(d / "save/P0/B1"); },
          "Mine(u)[Bass{m1,m2}];All(f)[Bass{m1,m2}];" },
        { "a bank's kind changed",
          [](const fs::path& d, time_t) { TempDataFolder::writeFile(d / "save/P0/NomPreset", "Mine FACTORY"); },
          "Mine(f)[Bass{m1,m2}][Lead{l1}];All(f)[Bass{m1,m2}][Lead{l1}];" },
        { "the cache's date not in whole seconds",
          [](const fs::path& d, time_t date) { dateFile(d / "ambt.dat", date, 500000000); }, fromFolders },
        { "the cache dated after now", [](const fs::path& d, time_t date) { dateFile(d / "ambt.dat", date + 3600, 0); },
          fromFolders },
        { "the quit marker",
          [](const fs::path& d, time_t) {
              TempDataFolder::writeFile(d / "save/P0/B0/I1/NomInstrument", "n2");
              TempDataFolder::writeFile(d / "session.dat", "");
          },
          fromCache },
    };
    // Each case has a data folder of its own, all made before one wait for the next second, the
    // cache's date.
    std::vector<std::unique_ptr<TempDataFolder>> homes;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // The folders are built before the cache is dated, and I2 is there from the start. Giving
        // I2 a name file later changes a folder just past the listed presets, which the start has
        // to look at as well.
        homes.push_back(std::make_unique<TempDataFolder>());
        const fs::path d = homes.back()->dataFolder();
        TempDataFolder::writeFile(d / "save/P0/NomPreset", "Mine");
        TempDataFolder::writeFile(d / "save/P0/B0/NomBanque", "Bass");
        TempDataFolder::writeFile(d / "save/P0/B0/I0/NomInstrument", "m1");
        TempDataFolder::writeFile(d / "save/P0/B0/I1/NomInstrument", "m2");
        fs::create_directories(d / "save/P0/B0/I2"); // a leftover without its name file
        TempDataFolder::writeFile(d / "save/P0/B1/NomBanque", "Lead");
        TempDataFolder::writeFile(d / "save/P0/B1/I0/NomInstrument", "l1");
        TempDataFolder::writeFile(d / "ambt.dat", cached);
    }
    const time_t date = nextSecond();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ::setenv("KLEO_HOME", homes[i]->root().c_str(), 1);
        const fs::path d = homes[i]->dataFolder();
        // The date comes before the change, so whatever the change writes is as late as the cache
        // or later. With the cache at 101, a name file written at 101.2 is not older than the
        // cache, and the folders are read.
        ASSERT_TRUE(dateFile(d / "ambt.dat", date, 0));
        c.after(d, date);
        // The tree lives for one round, so it closes while KLEO_HOME still names the home it was
        // started in.
        auto tree = makeTree();
        EXPECT_EQ(describe(*tree), c.tree);
    }
    ::setenv("KLEO_HOME", temp.root().c_str(), 1);
}

// A cache whose contents changed while its file time survived (a copy that keeps times, touch -r,
// bit rot) is not believed: only the bytes the writer wrote, up to its checksum, stand in for the
// folders. Each shape keeps the checksum of the cache as written.
TEST_F(PresetTreeTest, ADamagedCacheIsNotBelievedWhateverItsDate)
{
    namespace fs = std::filesystem;
    // The folders: Mine [Bass{m1,m2}][Lead{l1}] and Zeta [Pad{z1}]. The caches have their shape
    // with other preset names, so the tree tells which of the two the start read.
    auto records = [](const std::string& banks, const std::string& mineKind, const std::string& first,
                      const std::string& bassPresets) {
        // Builds the same two banks each time and lets the caller alter one value: the bank count,
        // Mine's kind, the first preset's name or Bass's preset count. The records after a lowered
        // count are left in, so the bytes no longer agree with the count.
        return record("KLEO", "0000") + record("NBBK", banks) + record("BANK", "Mine") + record("TYPE", mineKind)
             + record("NBSB", "02") + record("SBNK", "Bass") + record("NBPR", bassPresets) + record("PRST", first)
             + record("PRST", "c2") + record("SBNK", "Lead") + record("NBPR", "01") + record("PRST", "k1")
             + record("BANK", "Zeta") + record("TYPE", "USER") + record("NBSB", "01") + record("SBNK", "Pad")
             + record("NBPR", "01") + record("PRST", "y1");
    };
    const std::string written = records("02", "USER", "c1", "02");
    // Computed once from the records as written and then joined to altered ones. Changing "c1" to
    // "x1" keeps every length and count intact, so that cache reads as well formed and just the
    // checksum gives it away.
    const std::string checksum = PresetTree::CacheChecksumRecord(written);
    const char* const fromCache = "Mine(u)[Bass{c1,c2}][Lead{k1}];Zeta(u)[Pad{y1}];All(f)[Bass{c1,c2}][Lead{k1}][Pad{y1}];";
    const char* const fromFolders =
        "Mine(u)[Bass{m1,m2}][Lead{l1}];Zeta(u)[Pad{z1}];All(f)[Bass{m1,m2}][Lead{l1}][Pad{z1}];";
    struct Case
    {
        const char* name;
        std::string cache;
        const char* tree;
    };
    const Case cases[] = {
        { "as written", written + checksum, fromCache },
        { "a preset count lowered", records("02", "USER", "c1", "01") + checksum, fromFolders },
        { "a bank count lowered", records("01", "USER", "c1", "02") + checksum, fromFolders },
        { "a name changed", records("02", "USER", "x1", "02") + checksum, fromFolders },
        { "a user bank made a factory bank", records("02", "FACTORY", "c1", "02") + checksum, fromFolders },
        { "no checksum, as an older writer left it", written, fromFolders },
        { "a byte after the checksum", written + checksum + "\n", fromFolders },
        { "the checksum itself changed", written + PresetTree::CacheChecksumRecord(written + "x"), fromFolders },
    };
    std::vector<std::unique_ptr<TempDataFolder>> homes;
    for (const Case& c : cases)
    {
        homes.push_back(std::make_unique<TempDataFolder>());
        const fs::path d = homes.back()->dataFolder();
        TempDataFolder::writeFile(d / "save/P0/NomPreset", "Mine");
        TempDataFolder::writeFile(d / "save/P0/B0/NomBanque", "Bass");
        TempDataFolder::writeFile(d / "save/P0/B0/I0/NomInstrument", "m1");
        TempDataFolder::writeFile(d / "save/P0/B0/I1/NomInstrument", "m2");
        TempDataFolder::writeFile(d / "save/P0/B1/NomBanque", "Lead");
        TempDataFolder::writeFile(d / "save/P0/B1/I0/NomInstrument", "l1");
        TempDataFolder::writeFile(d / "save/P1/NomPreset", "Zeta");
        TempDataFolder::writeFile(d / "save/P1/B0/NomBanque", "Pad");
        TempDataFolder::writeFile(d / "save/P1/B0/I0/NomInstrument", "z1");
        TempDataFolder::writeFile(d / "ambt.dat", c.cache);
    }
    // Every cache dated after the folders, in whole seconds, as a walk dates the cache it wrote.
    const time_t date = nextSecond();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ::setenv("KLEO_HOME", homes[i]->root().c_str(), 1);
        // All the caches get the date that would make them believable, so a start that turns to
        // the folders does so because of the contents and not because of the time.
        ASSERT_TRUE(dateFile(homes[i]->dataFolder() / "ambt.dat", date, 0));
        auto tree = makeTree();
        EXPECT_EQ(describe(*tree), c.tree);
        // The factory case would make this false if the altered record were believed, and the user
        // could then no longer edit the bank.
        EXPECT_TRUE(tree->IsBankWritable(0)) << "Mine is the user's";
    }
    ::setenv("KLEO_HOME", temp.root().c_str(), 1);
}

// A preset whose name file did not open at the walk ends its sub-bank in the cache. When only that
// file is mended later (the file a link leads to made, its mode given back), neither its folder
// nor the sub-bank's changes: the next start still sees it and lists it with the presets after it.
TEST_F(PresetTreeTest, ANameFileMendedAfterTheWalkIsListedAtTheNextStart)
{
    namespace fs = std::filesystem;
    // One way to make a name file unreadable and the way to mend it. Both avoid touching the
    // preset folder between walk and mend: the link's target is made elsewhere, and a change of
    // mode leaves the modification times as they are.
    struct Case
    {
        const char* name;
        void (*damage)(const fs::path& nameFile, const fs::path& elsewhere);
        void (*mend)(const fs::path& nameFile, const fs::path& elsewhere);
        bool needsPermissions; // root reads a file of mode 000
    };
    const Case cases[] = {
        { "a link to a file that is not there",
          [](const fs::path& nameFile, const fs::path& elsewhere) {
              fs::create_directories(elsewhere);
              fs::create_symlink(elsewhere / "name", nameFile);
          },
          [](const fs::path&, const fs::path& elsewhere) { TempDataFolder::writeFile(elsewhere / "name", "m2"); }, false },
        { "a file nobody may read",
          [](const fs::path& nameFile, const fs::path&) {
              TempDataFolder::writeFile(nameFile, "m2");
              fs::permissions(nameFile, fs::perms::none);
          },
          [](const fs::path& nameFile, const fs::path&) {
              fs::permissions(nameFile, fs::perms::owner_read | fs::perms::owner_write);
          },
          true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Root can read a file whatever its mode, so the damage would have no effect and the first
        // expectation would fail. This case is passed over, the other still runs.
        if (c.needsPermissions && ::geteuid() == 0)
        {
            std::printf("[ SKIPPED  ] %s: root reads a file of mode 000\n", c.name);
            continue;
        }
        TempDataFolder home;
        const fs::path d = home.dataFolder();
        const fs::path elsewhere = home.root() / "elsewhere";
        TempDataFolder::writeFile(d / "save/P0/NomPreset", "Mine");
        TempDataFolder::writeFile(d / "save/P0/B0/NomBanque", "Bass");
        TempDataFolder::writeFile(d / "save/P0/B0/I0/NomInstrument", "m1");
        fs::create_directories(d / "save/P0/B0/I1");
        c.damage(d / "save/P0/B0/I1/NomInstrument", elsewhere);
        // A readable preset behind the damaged one. The listing ends at I1, so m3 is missing too
        // until I1 is mended, and both come back together.
        TempDataFolder::writeFile(d / "save/P0/B0/I2/NomInstrument", "m3");
        // The wait comes after the folders are made and before the cache is written. The date is
        // then later than the folders and already reached by the clock, two things the start needs
        // in order to believe the cache.
        const time_t date = nextSecond();
        makeTree().reset();
        ASSERT_TRUE(dateFile(d / "ambt.dat", date, 0));
        // The cache is believed while nothing changed.
        EXPECT_EQ(describe(*makeTree()), "Mine(u)[Bass{m1}];All(f)[Bass{m1}];");
        c.mend(d / "save/P0/B0/I1/NomInstrument", elsewhere);
        EXPECT_EQ(describe(*makeTree()), "Mine(u)[Bass{m1,m2,m3}];All(f)[Bass{m1,m2,m3}];");
    }
    ::setenv("KLEO_HOME", temp.root().c_str(), 1);
}

// A large library's check shares the sub-banks among a few threads: it still finds a change in
// the last preset of the last sub-bank, and leaves the cache alone when nothing changed.
TEST_F(PresetTreeTest, ALargeLibraryIsCheckedToItsLastPreset)
{
    constexpr int kSubBanks = 3;
    constexpr int kPresets = 1000;
    // Keeps the library large enough for at least two lookup threads. Here 3 times 1000 presets
    // must be no fewer than twice the number given to one thread; if that number is raised, this
    // stops compiling instead of quietly testing a single thread.
    static_assert(kSubBanks * kPresets >= 2 * PresetTree::kPresetsPerLookupThread);
    write("save/P0/NomPreset", "Big");
    for (int j = 0; j < kSubBanks; ++j)
    {
        const std::string sub = "save/P0/B" + std::to_string(j);
        write(sub + "/NomBanque", "S" + std::to_string(j));
        for (int k = 0; k < kPresets; ++k)
            write(sub + "/I" + std::to_string(k) + "/NomInstrument", "p" + std::to_string(k));
    }
    makeTree().reset();
    const time_t date = nextSecond();
    ASSERT_TRUE(dateFile(data() / "ambt.dat", date, 0));

    // Taken after the date was set, since setting it changes the identity. The same value must
    // hold after the next start and again after its close.
    const FileIdentity dated = identityOf(data() / "ambt.dat");
    {
        auto tree = makeTree();
        EXPECT_EQ(tree->GetNbrInstrument(0, kSubBanks - 1), kPresets);
        EXPECT_EQ(identityOf(data() / "ambt.dat"), dated) << "read, not written again";
    }
    EXPECT_EQ(identityOf(data() / "ambt.dat"), dated);

    // B2 and I999 are the last sub-bank and the last preset, so a check that stopped early or lost
    // a thread's final share would miss this file.
    write("save/P0/B2/I999/NomInstrument", "changed");
    auto tree = makeTree();
    // The start keeps the presets in folder order. By name "changed" would come before "p0", yet
    // it is still found at index 999, the number of its folder.
    EXPECT_EQ(tree->lectureNomInstrument(0, 2, 999), "changed");
    EXPECT_FALSE(identityOf(data() / "ambt.dat") == dated);
}

// The walk of the folders reads a whole level at once; it gives what a folder check and a read of
// the name file per entry give, on whatever the folders hold.
TEST_F(PresetTreeTest, ReadingALevelAtOnceGivesWhatOneEntryAtATimeGives)
{
    namespace fs = std::filesystem;
    using Make = void (*)(const fs::path& level, const fs::path& fifo);
    // One arrangement of a folder holding X0, X1 and so on, each with a file called Name. The test
    // states no expected names; it requires the two ways of reading to agree, whatever the
    // arrangement gives.
    struct Level
    {
        const char* name;
        Make make;
    };
    const Level levels[] = {
        { "plain names",
          [](const fs::path& d, const fs::path&) {
              TempDataFolder::writeFile(d / "X0/Name", "One");
              TempDataFolder::writeFile(d / "X1/Name", "Two FACTORY");
              TempDataFolder::writeFile(d / "X2/Name", "  \n\tThree  more words");
          } },
        { "zero bytes, bytes outside the names, long names",
          [](const fs::path& d, const fs::path&) {
              // The length is given because the text starts with a zero byte, and a plain literal
              // would be taken as empty. The next file has its zero in the middle, where the name
              // would otherwise end before FACTORY.
              TempDataFolder::writeFile(d / "X0/Name", std::string("\0Strings FACTORY", 16));
              TempDataFolder::writeFile(d / "X1/Name", std::string("Strings\0FACTORY", 15));
              TempDataFolder::writeFile(d / "X2/Name", "caf\xc3\xa9 {x}|~");
              TempDataFolder::writeFile(d / "X3/Name", "");
              // 700 letters, a space and 9000 more make 9701 bytes. Reading at once and reading
              // singly must cut or split such a text at the same point.
              TempDataFolder::writeFile(d / "X4/Name", std::string(700, 'L') + " " + std::string(9000, 'M'));
          } },
        { "a gap",
          [](const fs::path& d, const fs::path&) {
              TempDataFolder::writeFile(d / "X0/Name", "A");
              TempDataFolder::writeFile(d / "X2/Name", "C");
          } },
        { "a folder without its name file",
          [](const fs::path& d, const fs::path&) {
              TempDataFolder::writeFile(d / "X0/Name", "A");
              fs::create_directories(d / "X1");
              TempDataFolder::writeFile(d / "X2/Name", "C");
          } },
        { "a linked folder",
          [](const fs::path& d, const fs::path&) {
              TempDataFolder::writeFile(d / "X0/Name", "A");
              TempDataFolder::writeFile(d / "elsewhere/Name", "B");
              fs::create_directory_symlink(d / "elsewhere", d / "X1");
          } },
        { "a linked name file",
          [](const fs::path& d, const fs::path&) {
              TempDataFolder::writeFile(d / "X0/Name", "A");
              TempDataFolder::writeFile(d / "text", "B");
              fs::create_directories(d / "X1");
              fs::create_symlink(d / "text", d / "X1/Name");
          } },
        { "name files that are no regular files",
          [](const fs::path& d, const fs::path& fifo) {
              TempDataFolder::writeFile(d / "X0/Name", "A");
              fs::create_directories(d / "X1");
              // Opening a FIFO without a writer blocks and /dev/zero has no end, so both readers
              // have to recognise these through the link without reading them as names.
              fs::create_symlink(fifo, d / "X1/Name");
              fs::create_directories(d / "X2");
              fs::create_symlink("/dev/zero", d / "X2/Name");
          } },
        { "a numbered file",
          [](const fs::path& d, const fs::path&) {
              TempDataFolder::writeFile(d / "X0/Name", "A");
              TempDataFolder::writeFile(d / "X1", "B");
          } },
        { "a name file that is a folder",
          [](const fs::path& d, const fs::path&) {
              TempDataFolder::writeFile(d / "X0/Name", "A");
              fs::create_directories(d / "X1/Name");
          } },
        { "no folder", nullptr },
    };
    ASSERT_EQ(::mkfifo((data() / "fifo").c_str(), 0600), 0);
    for (size_t level = 0; level < std::size(levels); ++level)
    {
        SCOPED_TRACE(levels[level].name);
        const std::string rel = "lib/" + std::to_string(level);
        // A null make leaves the level's folder uncreated, which compares the two readers on a
        // path that does not exist.
        if (levels[level].make != nullptr)
        {
            fs::create_directories(data() / rel);
            levels[level].make(data() / rel, data() / "fifo");
        }
        // Both values of the flag and two limits are tried on every level. The limit 1000 is above
        // what any level holds, while 2 cuts off levels such as the first, which has three
        // entries.
        for (bool second : { false, true })
            for (int maximum : { 1000, 2 })
            {
                std::vector<CCPFileIO::NumberedName> atOnce, oneByOne;
                auto a = io(), b = io();
                const int n = a->ReadNumberedNames(rel, 'X', "Name", second, maximum, atOnce);
                // The qualified name switches off virtual dispatch, so this runs the base class's
                // own version, whereas the call above runs whatever the object from io() provides.
                // Without the qualifier both calls would run the same code and the comparison
                // would prove nothing.
                const int m = b->CCPFileIO::ReadNumberedNames(rel, 'X', "Name", second, maximum, oneByOne);
                EXPECT_EQ(n, m);
                // The sizes have to match before the loop, which uses one index for both lists.
                ASSERT_EQ(atOnce.size(), oneByOne.size());
                for (size_t i = 0; i < atOnce.size(); ++i)
                {
                    EXPECT_EQ(atOnce[i].first, oneByOne[i].first) << i;
                    EXPECT_EQ(atOnce[i].second, oneByOne[i].second) << i;
                }
            }
    }
}
} // namespace
