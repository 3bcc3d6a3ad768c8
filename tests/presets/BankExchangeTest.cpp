/*
 * Drives bank export and import through real folders and files. Each test builds a numbered bank
 * tree under "save", or feeds record bytes to an import, then compares the exchange file, the
 * resulting folders or the returned status. The two fixture helpers create a new CBank per call,
 * so an export after an import goes through a different object from the one that was filled. An
 * import goes to the first free bank number, so tests that expect P0 after an earlier step remove
 * "save" first.
 */
#include "CBank.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace
{
using kleo::test::record;
using kleo::test::StorageTest;
using namespace FileIOStatus;

// The smallest full bank: one sub-bank, one preset, one parameter. A record is a four-byte id, a
// two-byte length with the high byte first, then the data, and each count record precedes the
// items it counts. The sizes add up as 10 + 10 + 8 + 12 + 8 + 9 + 8 + 12 + 18 = 95 bytes.
const std::string kExample = record("KLEO", "0000") + record("BANK", "Mine") + record("NBSB", "01")
                           + record("SBNK", "Basses") + record("NBPR", "01") + record("PRST", "Sub")
                           + record("NBPA", "01") + record("PARA", "VOLUME") + record("PARV", "5.000000e-01");

class BankExchangeTest : public StorageTest
{
protected:
    // The numbers i, j and k are the zero-based bank, sub-bank and preset. Without a status
    // pointer a nonzero result fails the test here; with one, the result goes to the caller, who
    // has to check it.
    std::string exportBank(int type, int i, int j, int k, int* status = nullptr)
    {
        // The same path serves each export, and "wb" truncates it, so an export that writes
        // nothing reads back as an empty string rather than as the previous bytes.
        const auto path = temp.root() / "out.kleobank";
        auto f = io();
        EXPECT_EQ(f->OpenAbsolute(path.c_str(), "wb"), 0);
        CBank bank(&product);
        const int r = bank.ExportBank(f.get(), type, "save", i, j, k);
        if (status != nullptr)
            *status = r;
        else
            EXPECT_EQ(r, 0);
        // The file is closed before it is read back, so the returned bytes are those of the
        // finished file.
        f->Close();
        return kleo::test::TempDataFolder::readFile(path);
    }

    // Returns the import status unchecked, because many callers expect a failure. The bank object
    // is handed over whatever that status is. Folders already under "save" are left alone, so two
    // successful calls in a row make two banks.
    int importBytes(const std::string& bytes, std::unique_ptr<CBank>* bankOut = nullptr)
    {
        const auto path = temp.root() / "in.kleobank";
        kleo::test::TempDataFolder::writeFile(path, bytes);
        auto f = io();
        EXPECT_EQ(f->OpenAbsolute(path.c_str(), "rb"), 0);
        auto bank = std::make_unique<CBank>(&product);
        const int r = bank->ImportBank("save", f.get());
        if (bankOut != nullptr)
            *bankOut = std::move(bank);
        return r;
    }
};

TEST_F(BankExchangeTest, ExportsTheExampleByteForByte)
{
    // The parameter line is split at its space into a PARA and a PARV record. The space and the
    // line feed are not stored; an import puts them back.
    makeBank(0, "Mine", { { "Basses", { { "Sub", "VOLUME 5.000000e-01\n" } } } });
    const auto bytes = exportBank(0, 0, 0, 0);
    EXPECT_EQ(bytes.size(), 95u);
    EXPECT_EQ(bytes, kExample);
}

TEST_F(BankExchangeTest, ImportThenExportGivesTheSameBytes)
{
    std::unique_ptr<CBank> bank;
    ASSERT_EQ(importBytes(kExample, &bank), 0);
    EXPECT_STREQ(bank->GetName(), "Mine");
    EXPECT_STREQ(bank->GetVersion(), "0000");
    // Each level keeps its name in its own file: P0 for the bank, B0 for the sub-bank, I0 for the
    // preset. Checking these files as well as the object shows that the import wrote the tree and
    // did not just fill memory.
    EXPECT_EQ(read("save/P0/NomPreset"), "Mine");
    EXPECT_EQ(read("save/P0/B0/NomBanque"), "Basses");
    EXPECT_EQ(read("save/P0/B0/I0/NomInstrument"), "Sub");
    EXPECT_EQ(read("save/P0/B0/I0/Parametres"), "VOLUME 5.000000e-01\n");
    EXPECT_EQ(exportBank(0, 0, 0, 0), kExample);
}

TEST_F(BankExchangeTest, ParametresFilesAreTakenAsTokenPairs)
{
    // The three "Nom" header lines and the "#" line are skipped. "@ATTR type=bass" counts as an
    // ordinary pair, a repeated id such as SECRET is kept twice in order, and the final "LONE" is
    // dropped because it has no value. That leaves four pairs, hence NBPA "04".
    const std::string parametres = "Nom du fichier      : Mine\n"
                                   "Nom de la banque    : Basses\n"
                                   "Nom de l'instrument : Sub\n"
                                   "#comment line\n"
                                   "@ATTR type=bass\n"
                                   "VOLUME 5.000000e-01\n"
                                   "SECRET 12\n"
                                   "SECRET 34\n"
                                   "LONE";
    makeBank(0, "Mine", { { "Basses", { { "Sub", parametres } } } });
    const auto bytes = exportBank(2, 0, 0, 0);
    const std::string expected = record("KLEO", "0000") + record("BANK", "Mine") + record("NBSB", "01")
                               + record("SBNK", "Basses") + record("NBPR", "01") + record("PRST", "Sub")
                               + record("NBPA", "04") + record("PARA", "@ATTR") + record("PARV", "type=bass")
                               + record("PARA", "VOLUME") + record("PARV", "5.000000e-01") + record("PARA", "SECRET")
                               + record("PARV", "12") + record("PARA", "SECRET") + record("PARV", "34");
    EXPECT_EQ(bytes, expected);

    // Each pair comes back as one line.
    std::filesystem::remove_all(data() / "save");
    ASSERT_EQ(importBytes(bytes), 0);
    EXPECT_EQ(read("save/P0/B0/I0/Parametres"), "@ATTR type=bass\nVOLUME 5.000000e-01\nSECRET 12\nSECRET 34\n");
}

TEST_F(BankExchangeTest, ExportTypes)
{
    makeBank(0, "Mine", { { "Basses", { { "B1", "A 1\n" }, { "B2", "" } } }, { "Leads", { { "L1", "X 2\n" } } } });
    const std::string head = record("KLEO", "0000") + record("BANK", "Mine");
    // Type 1 selects sub-bank 1 and has no use for k, so -1 is accepted. NBSB says "01" although
    // the bank has two sub-banks: the count describes what is in the file, not what is on disk.
    EXPECT_EQ(exportBank(1, 0, 1, -1), head + record("NBSB", "01") + record("SBNK", "Leads") + record("NBPR", "01")
                                           + record("PRST", "L1") + record("NBPA", "01") + record("PARA", "X")
                                           + record("PARV", "2"));
    // A preset without parameters, alone in its file.
    EXPECT_EQ(exportBank(2, 0, 0, 1), head + record("NBSB", "01") + record("SBNK", "Basses") + record("NBPR", "01")
                                          + record("PRST", "B2") + record("NBPA", "00"));
    // An unknown type is not an error: the status is still 0, which the helper checks, and not
    // even the KLEO record is written.
    EXPECT_EQ(exportBank(7, 0, 0, 0), "");
    int status = 0;
    // Indexes past the tree are refused: sub-bank 5 when the bank has two, then bank 3 when P0 is
    // the only bank.
    exportBank(2, 0, 5, 0, &status);
    EXPECT_EQ(status, kBadArgument);
    exportBank(0, 3, 0, 0, &status);
    EXPECT_EQ(status, kBadArgument);
}

// A whole factory bank keeps its kind through an exchange file, marked as its name file marks
// it; a sub-bank or a preset taken out of it, and any user bank, arrive as the user's own.
TEST_F(BankExchangeTest, AWholeFactoryBankArrivesAsAFactoryBank)
{
    struct Case
    {
        const char* name;
        const char* nameFile;  // save/P0/NomPreset
        int type;              // 0 whole bank, 1 sub-bank, 2 preset
        // Expected data of the BANK record, which carries the " FACTORY" suffix as part of the
        // text. The suffix is left out when the file holds just a part of the bank.
        const char* bankRecord;
        bool factoryAfter;
    };
    const Case cases[] = {
        {"whole factory bank", "Tones FACTORY", 0, "Tones FACTORY", true},
        {"sub-bank of a factory bank", "Tones FACTORY", 1, "Tones", false},
        {"preset of a factory bank", "Tones FACTORY", 2, "Tones", false},
        {"whole user bank", "Tones", 0, "Tones", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The bank has to land in P0 in each case, so the tree of the previous case goes first.
        // The same is done again before the import, otherwise the source bank would still hold P0.
        std::filesystem::remove_all(data() / "save");
        makeBank(0, "Tones", { { "Basses", { { "Sub", "VOLUME 5.000000e-01\n" } } } });
        kleo::test::TempDataFolder::writeFile(data() / "save" / "P0" / "NomPreset", c.nameFile);
        const std::string bytes = exportBank(c.type, 0, 0, 0);
        // The prefix is the ten-byte KLEO record, the six-byte BANK header and the name, so 16 + 5
        // = 21 bytes for "Tones". The length field lies inside the prefix, so "Tones FACTORY" (13)
        // cannot pass for "Tones" (5).
        EXPECT_EQ(bytes.substr(0, 16 + std::strlen(c.bankRecord)), record("KLEO", "0000") + record("BANK", c.bankRecord));

        std::filesystem::remove_all(data() / "save");
        std::unique_ptr<CBank> bank;
        ASSERT_EQ(importBytes(bytes, &bank), 0);
        EXPECT_STREQ(bank->GetName(), "Tones");
        EXPECT_EQ(bank->IsUser(), !c.factoryAfter);
        EXPECT_EQ(read("save/P0/NomPreset"), c.factoryAfter ? "Tones FACTORY" : "Tones");
    }
}

TEST_F(BankExchangeTest, CountsAbove99UseThreeDigits)
{
    std::vector<std::pair<std::string, std::string>> presets;
    // The presets are numbered from 0, so 101 of them end at folder I100. Counts below 100 are
    // padded to two digits; this one needs a third, and the import has to follow the record length
    // instead of assuming two.
    for (int k = 0; k < 101; ++k)
        presets.push_back({ "P" + std::to_string(k), "" });
    makeBank(0, "Big", { { "Many", presets } });
    const auto bytes = exportBank(0, 0, 0, 0);
    EXPECT_NE(bytes.find(record("NBPR", "101")), std::string::npos);
    std::filesystem::remove_all(data() / "save");
    std::unique_ptr<CBank> bank;
    ASSERT_EQ(importBytes(bytes, &bank), 0);
    EXPECT_EQ(bank->GetSubBankAt(0)->GetNbPresets(), 101);
    EXPECT_EQ(read("save/P0/B0/I100/NomInstrument"), "P100");
}

TEST_F(BankExchangeTest, MalformedFilesFailCleanly)
{
    const std::string head = record("KLEO", "0000") + record("BANK", "Mine");
    struct Case
    {
        const char* name;
        std::string bytes;
        int status;
        bool alert;
    };
    // Three kinds of failure are kept apart: data that ends early, a count that is zero, negative
    // or not a number, and a length above 512. A count of 99999999 is not refused as such; the
    // import fails when the records run out. The length bytes 02 01 mean 2 * 256 + 1 = 513, one
    // too many. In "cut inside a value" the length says 5 but three bytes follow. The alert
    // appears just in the two cases that return kBadArgument.
    const Case cases[] = {
        { "empty file", "", kShortRecord, false },
        { "second record not BANK", record("KLEO", "0000") + record("BNAK", "Mine") + record("NBSB", "01"), kBadArgument, true },
        { "wrong first id, cut inside BANK", record("XXXX", "0000") + "BA", kBadArgument, true },
        { "cut inside BANK", record("KLEO", "0000") + "BANK\x00", kShortRecord, false },
        { "no sub-bank count", head, kShortRecord, false },
        { "zero sub-banks", head + record("NBSB", "00"), kBadCount, false },
        { "count not a number", head + record("NBSB", "xx"), kBadCount, false },
        { "negative sub-banks", head + record("NBSB", "-3"), kBadCount, false },
        { "zero presets", head + record("NBSB", "01") + record("SBNK", "S") + record("NBPR", "00"), kBadCount, false },
        { "negative parameters",
          head + record("NBSB", "01") + record("SBNK", "S") + record("NBPR", "01") + record("PRST", "P") + record("NBPA", "-1"),
          kBadCount, false },
        { "huge counts, short file", head + record("NBSB", "99999999") + record("SBNK", "S"), kShortRecord, false },
        { "cut inside a value",
          head + record("NBSB", "01") + record("SBNK", "S") + record("NBPR", "01") + record("PRST", "P")
              + record("NBPA", "01") + record("PARA", "VOLUME") + std::string("PARV\x00\x05" "0.5", 9),
          kShortRecord, false },
        { "over-long bank name", record("KLEO", "0000") + std::string("BANK\x02\x01", 6) + std::string(513, 'n'), kTooLong, false },
        { "over-long value",
          head + record("NBSB", "01") + record("SBNK", "S") + record("NBPR", "01") + record("PRST", "P")
              + record("NBPA", "01") + record("PARA", "VOLUME") + std::string("PARV\xff\xff", 6) + "0.5",
          kTooLong, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The dialog log belongs to the fixture and would otherwise carry a warning from one case
        // into the next.
        dialogs.warnings.clear();
        EXPECT_EQ(importBytes(c.bytes), c.status);
        // Holds for late failures too, such as a cut in the last value, when the bank, sub-bank
        // and preset names have already been read.
        EXPECT_FALSE(exists("save")) << "a folder was left behind";
        if (c.alert)
            EXPECT_EQ(dialogs.warnings, std::vector<std::string>{ "Import failed|Your file seems to be corrupted !" });
        else
            EXPECT_TRUE(dialogs.warnings.empty());
    }
}

TEST_F(BankExchangeTest, ParameterRecordsCannotInjectLinesOrTokens)
{
    const std::string head = record("KLEO", "0000") + record("BANK", "Mine") + record("NBSB", "01") + record("SBNK", "S")
                           + record("NBPR", "01") + record("PRST", "P") + record("NBPA", "01");
    struct Case
    {
        const char* name;
        std::string id, value;
        int status;
    };
    // A pair is stored as one "id value" line, so white space or a zero byte in either part could
    // change how it reads back. The limit is 255 bytes for a value: 255 pass, 256 do not. The "#"
    // rule concerns the start of the id, and the "Nom" rule the whole id, so "VOL#UME" and
    // "Nominal" are accepted, and values are free to use both.
    const Case cases[] = {
        { "plain pair", "VOLUME", "0.5", 0 },
        { "line feed in value", "VOLUME", "0.5\nCUT_OFF 1", kBadArgument },
        { "space in value", "VOLUME", "0.5 9", kBadArgument },
        { "carriage return in id", "VOL\rUME", "0.5", kBadArgument },
        { "empty value", "VOLUME", "", kBadArgument },
        { "empty id", "", "0.5", kBadArgument },
        { "value of 256 bytes", "VOLUME", std::string(256, '1'), kBadArgument },
        { "value of 255 bytes", "VOLUME", std::string(255, '1'), 0 },
        { "zero byte in value", "VOLUME", std::string("0.5\0x", 5), kBadArgument },
        // The readers of "Parametres" skip a line that starts so: the bank would lose the pair.
        { "id that begins with #", "#VOLUME", "0.5", kBadArgument },
        { "id #", "#", "0.5", kBadArgument },
        { "id Nom", "Nom", "0.5", kBadArgument },
        { "id with # inside", "VOL#UME", "0.5", 0 },
        { "id that begins with Nom", "Nominal", "0.5", 0 },
        { "value that begins with #", "VOLUME", "#5", 0 },
        { "value Nom", "VOLUME", "Nom", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data() / "save");
        EXPECT_EQ(importBytes(head + record("PARA", c.id) + record("PARV", c.value)), c.status);
        if (c.status == 0)
        {
            EXPECT_EQ(read("save/P0/B0/I0/Parametres"), c.id + " " + c.value + "\n");
            // Export has to give back the exact input, which proves that an accepted pair survives
            // the text file in between.
            EXPECT_EQ(exportBank(0, 0, 0, 0), head + record("PARA", c.id) + record("PARV", c.value)) << "a round trip";
        }
        else
            EXPECT_FALSE(exists("save"));
    }
}

TEST_F(BankExchangeTest, AnyFirstIdAndAShortVersionAreAccepted)
{
    std::string bytes = kExample;
    // Just the id of the first record changes; its data is still used as the version.
    bytes.replace(0, 4, "ZZZZ");
    std::unique_ptr<CBank> bank;
    ASSERT_EQ(importBytes(bytes, &bank), 0);
    EXPECT_STREQ(bank->GetVersion(), "0000");
    std::filesystem::remove_all(data() / "save");
    // Skipping ten bytes of the example drops its KLEO record, and a shorter one takes its place.
    // A two-character version is filled up with zeros on the right, so "12" becomes "1200".
    ASSERT_EQ(importBytes(record("KLEO", "12") + kExample.substr(10), &bank), 0);
    EXPECT_STREQ(bank->GetVersion(), "1200");
}

TEST_F(BankExchangeTest, ImportTakesTheFirstFreeBankNumberAndKeepsWhatALeftOverHeld)
{
    // Banks P0 to P4 exist, so the first free number is 5.
    for (int i = 0; i < 5; ++i)
        makeBank(i, "B" + std::to_string(i), { { "S", { { "P", "VOLUME 0.2\n" } } } });
    ASSERT_EQ(importBytes(kExample), 0);
    EXPECT_EQ(read("save/P5/NomPreset"), "Mine");

    // P2 loses its name file: counting stops there, and the import writes into P2. What the
    // older bank left there (its presets, a second sub-bank, a stray file) is not the tree's to
    // delete nor to merge: it moves, whole, past the last numbered folder.
    std::filesystem::remove(data() / "save/P2/NomPreset");
    write("save/P2/B1/NomBanque", "Old");
    write("save/P2/stray", "x");
    ASSERT_EQ(importBytes(kExample), 0);
    EXPECT_EQ(read("save/P2/NomPreset"), "Mine");
    EXPECT_EQ(entries("save/P2"), (std::vector<std::string>{ "B0", "NomPreset" }));
    EXPECT_EQ(read("save/P2/B0/NomBanque"), "Basses");
    EXPECT_EQ(read("save/P3/NomPreset"), "B3"); // the banks after the gap are untouched
    // P5 was the last numbered folder, so the leftover becomes P6. It has no NomPreset, since that
    // file was removed before the move, and so it does not count as a bank.
    EXPECT_EQ(entries("save/P6"), (std::vector<std::string>{ "B0", "B1", "stray" }));
    EXPECT_EQ(read("save/P6/B0/I0/Parametres"), "VOLUME 0.2\n");
    EXPECT_EQ(read("save/P6/B1/NomBanque"), "Old");

    // An empty leftover folder holds nothing to keep: the import simply takes its place.
    std::filesystem::remove_all(data() / "save/P2");
    std::filesystem::create_directories(data() / "save/P2/B0");
    ASSERT_EQ(importBytes(kExample), 0);
    EXPECT_EQ(read("save/P2/B0/I0/Parametres"), "VOLUME 5.000000e-01\n");
    EXPECT_FALSE(exists("save/P7"));
}

TEST_F(BankExchangeTest, AFailedWriteLeavesNoHalfBank)
{
    // The preset root is a plain file: no bank folder can be made.
    write("save", "not a folder");
    // The exact status is left open; what matters is that the import reports a failure and leaves
    // the plain file as it was.
    EXPECT_NE(importBytes(kExample), 0);
    EXPECT_EQ(read("save"), "not a folder");
}

TEST_F(BankExchangeTest, ExportReportsAnUnopenedFile)
{
    makeBank(0, "Mine", { { "Basses", { { "Sub", "" } } } });
    CBank bank(&product);
    // A null file and a file object that was not opened give different statuses, and the second
    // holds for import as well.
    EXPECT_EQ(bank.ExportBank(nullptr, 0, "save", 0, 0, 0), kBadArgument);
    auto closed = io();
    EXPECT_EQ(bank.ExportBank(closed.get(), 0, "save", 0, 0, 0), kNotOpen);
    CBank other(&product);
    EXPECT_EQ(other.ImportBank("save", closed.get()), kNotOpen);
}

TEST_F(BankExchangeTest, FolderCounting)
{
    // Number 2 is left out on purpose. Counting stops at the first gap and gives 2, although P3
    // exists and is found when asked for directly. Bank "B" and sub-bank "S1" are empty but valid.
    makeBank(0, "A", { { "S0", { { "p", "" } } }, { "S1", {} } });
    makeBank(1, "B", {});
    makeBank(3, "D", {});
    EXPECT_EQ(CBank::GetNbBank(&product), 2);
    EXPECT_EQ(CBank::GetNbSubBankFile(&product, "save/P0"), 2);
    EXPECT_EQ(CBank::GetNbPrstFile(&product, "save/P0", 0), 1);
    EXPECT_EQ(CBank::GetNbPrstFile(&product, "save/P0", 1), 0);
    // The result is a status, not a boolean: 0 means the bank exists and -1 means it does not.
    EXPECT_EQ(CBank::IsBankExisting(&product, 3), 0);
    EXPECT_EQ(CBank::IsBankExisting(&product, 2), -1);
}
} // namespace
