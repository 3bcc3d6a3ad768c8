/*
 * Checks the preset containers first as plain objects, then against real folders. The early tests
 * build presets and sub-banks directly, with a null product and empty paths, and look at text
 * limits, range checks and who owns what. The later ones run on the storage fixture: they add
 * presets with the last argument true, which creates numbered folders below save/P0/B0, then read
 * the files back to see that memory and disk agree. In both groups AddPreset takes over the raw
 * pointer it is given.
 */
#include "CSubBank.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using kleo::test::StorageTest;

TEST(PresetModelTest, ConsiderAttributSplitsAtTheFirstEquals)
{
    struct Case
    {
        const char* text;
        int result;
        const char* name;
        const char* value;
    };
    // Values may have up to 135 characters: edgeValue has exactly that and is taken, while
    // longValue with 136 is refused. These strings must outlive the table below, which keeps only
    // pointers into them.
    const std::string longName = std::string(136, 'n') + "=1";
    const std::string longValue = "n=" + std::string(136, 'v');
    const std::string edgeValue = "n=" + std::string(135, 'v');
    // A null name marks a text that must be refused. For "a=b=c" the split gives "a" and "b=c", as
    // later equals signs belong to the value; an empty name or value is accepted. The + 2 skips
    // "n=".
    const Case cases[] = {
        { "a=b=c", 0, "a", "b=c" }, { "a=", 0, "a", "" },       { "=x", 0, "", "x" },
        { "abc", -1, nullptr, nullptr }, { longName.c_str(), -1, nullptr, nullptr },
        { longValue.c_str(), -1, nullptr, nullptr }, { edgeValue.c_str(), 0, "n", edgeValue.c_str() + 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CPreset p;
        EXPECT_EQ(p.ConsiderAttribut(c.text), c.result);
        if (c.name == nullptr)
        {
            EXPECT_EQ(p.GetNbAttributs(), 0);
            continue;
        }
        // This stops the test on a wrong count, since the next lines dereference the first
        // attribute.
        ASSERT_EQ(p.GetNbAttributs(), 1);
        EXPECT_STREQ(p.GetAttributAt(0)->GetAttr(), c.name);
        EXPECT_STREQ(p.GetAttributAt(0)->GetValue(), c.value);
    }
}

TEST(PresetModelTest, FirstAttributeValueWinsAndSetAttrValueReplaces)
{
    CPreset p;
    EXPECT_EQ(p.ConsiderAttribut("a=1"), 0);
    // A repeated name still returns 0, although its value is dropped.
    EXPECT_EQ(p.ConsiderAttribut("a=2"), 0);
    ASSERT_EQ(p.GetNbAttributs(), 1);
    EXPECT_STREQ(p.GetAttributAt(0)->GetValue(), "1");
    EXPECT_TRUE(p.IsAttrExisting("a"));
    EXPECT_FALSE(p.IsAttrExisting("A"));
    // An existing name has its value replaced in place; an unknown one is appended, so "b" lands
    // at position 1.
    p.SetAttrValue("a", "3");
    p.SetAttrValue("b", "4");
    ASSERT_EQ(p.GetNbAttributs(), 2);
    EXPECT_STREQ(p.GetAttributAt(0)->GetValue(), "3");
    EXPECT_STREQ(p.GetAttributAt(1)->GetAttr(), "b");
    CAttribut empty;
    EXPECT_EQ(empty.GetAttr(), nullptr);
}

TEST(PresetModelTest, ParamTextLimits)
{
    CParam p;
    EXPECT_EQ(p.SetID("old"), 0);
    // The limit is 255 characters. A refused text leaves the earlier one standing rather than
    // cutting the new one short.
    EXPECT_EQ(p.SetID(std::string(256, 'x').c_str()), -1);
    EXPECT_STREQ(p.GetID(), "old");
    EXPECT_EQ(p.SetID(std::string(255, 'x').c_str()), 0);
    EXPECT_EQ(p.SetValue(nullptr), -1);
    // One value that is too long empties both fields, even though "id" alone would fit.
    CParam both("id", std::string(256, 'v').c_str());
    EXPECT_STREQ(both.GetID(), "");
    EXPECT_STREQ(both.GetValue(), "");
}

TEST(PresetModelTest, ListsAnswerNullOutsideTheirRange)
{
    CSubBank sub(nullptr);
    sub.AddPreset(new CPreset(), "", 0, false);
    EXPECT_NE(sub.GetPresetAt(0), nullptr);
    EXPECT_EQ(sub.GetPresetAt(-1), nullptr);
    EXPECT_EQ(sub.GetPresetAt(1), nullptr);
    CPreset p;
    EXPECT_EQ(p.GetParamAt(0), nullptr);
    EXPECT_EQ(p.GetAttributAt(-1), nullptr);
    EXPECT_STREQ(p.GetName(), "Preset?");
    // A preset that was never added to a sub-bank has index -1.
    EXPECT_EQ(p.GetIndex(), -1);
    EXPECT_STREQ(sub.GetName(), "SubBank?");
}

TEST(PresetModelTest, CopiesAreDeepAndListingsNeverFreeTheirPresets)
{
    CSubBank owner(nullptr);
    auto* p = new CPreset();
    p->SetName("Lead");
    p->AddParam(new CParam("VOLUME", "1"));
    p->ConsiderAttribut("type=lead");
    p->SetOrigin(1, 2, 3);
    p->AddPatch(new CPatch());
    owner.AddPreset(p, "", 0, false);

    // The copy takes the name and clones the parameters, but starts without the origin and the
    // patches set above.
    CPreset copy(*p);
    EXPECT_STREQ(copy.GetName(), "Lead");
    EXPECT_EQ(copy.GetOriginBank(), -1);
    EXPECT_EQ(copy.GetNbPatchs(), 0);
    ASSERT_EQ(copy.GetNbParams(), 1);
    EXPECT_NE(copy.GetParamAt(0), p->GetParamAt(0));

    {
        CSubBank listing(nullptr, CSubBank::Role::listing);
        listing.AddPresetAll(p, "", 0);
        std::unique_ptr<CPreset> out;
        EXPECT_EQ(listing.RemovePresetAt("", 0, 0, &out), 0);
        EXPECT_EQ(out, nullptr); // a listing hands nothing over: it owns nothing
        // The removal emptied the listing, so the preset goes in again to make the destructor run
        // with an entry present.
        listing.AddPresetAll(p, "", 0);
    } // the listing goes; the preset stays with its owner (AddressSanitizer checks)
    EXPECT_STREQ(owner.GetPresetAt(0)->GetName(), "Lead");

    CSubBank deep(owner);
    EXPECT_NE(deep.GetPresetAt(0), owner.GetPresetAt(0));
    EXPECT_EQ(deep.GetPresetAt(0)->GetIndex(), 0);
}

using PresetFolderTest = StorageTest;

TEST_F(PresetFolderTest, CreatePresetFileWritesTheNameExactly)
{
    CSubBank sub(&product);
    auto* p = new CPreset();
    p->SetName("Bass 1");
    // The place is built from the path, the sub-bank number and the position: save/P0, then B0,
    // then I0.
    ASSERT_EQ(sub.AddPreset(p, "save/P0", 0, true), 0);
    EXPECT_EQ(read("save/P0/B0/I0/NomInstrument"), "Bass 1");
    EXPECT_EQ(read("save/P0/B0/I0/Parametres"), "");
}

TEST_F(PresetFolderTest, SortingRenumbersThePresetFolders)
{
    CSubBank sub(&product);
    // The two equal names show whether sorting keeps their order.
    for (const char* name : { "B", "A", "B" })
    {
        auto* p = new CPreset();
        p->SetName(name);
        ASSERT_EQ(sub.AddPreset(p, "save/P0", 0, true), 0);
    }
    // Tell the folders apart by their parameter files.
    write("save/P0/B0/I0/Parametres", "first B");
    write("save/P0/B0/I1/Parametres", "A");
    write("save/P0/B0/I2/Parametres", "second B");

    EXPECT_EQ(sub.Sort("save/P0", 0), 0);
    const char* names[] = { "A", "B", "B" };
    // A moves from I1 to I0 and the first B from I0 to I1, each with its parameter file; the
    // second B stays at I2.
    const char* files[] = { "A", "first B", "second B" };
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_STREQ(sub.GetPresetAt(k)->GetName(), names[k]);
        EXPECT_EQ(sub.GetPresetAt(k)->GetIndex(), k);
        EXPECT_EQ(read("save/P0/B0/I" + std::to_string(k) + "/Parametres"), files[k]);
        EXPECT_EQ(read("save/P0/B0/I" + std::to_string(k) + "/NomInstrument"), names[k]);
    }
    // No temporary folder may remain after the moves.
    EXPECT_EQ(entries("save/P0/B0"), (std::vector<std::string>{ "I0", "I1", "I2" }));
}

TEST_F(PresetFolderTest, AFailedRenumberingLeavesNoBareFolderAndIsReported)
{
    CSubBank sub(&product);
    for (const char* name : { "B", "A" })
    {
        auto* p = new CPreset();
        p->SetName(name);
        ASSERT_EQ(sub.AddPreset(p, "save/P0", 0, true), 0);
    }
    // A stray folder holding the temporary name of position 1 blocks one of the moves.
    std::filesystem::create_directories(data() / "save/P0/B0/1/keep");
    // The stray folder has a child because a POSIX rename can replace an empty directory but not a
    // filled one.
    EXPECT_NE(sub.Sort("save/P0", 0), 0);
    // Every preset folder still holds its own preset, under a numbered name its index gives.
    for (int k = 0; k < 2; ++k)
    {
        // The order in memory is left open after a failure; what must hold is that each index
        // leads to the folder with that preset's name.
        const CPreset* p = sub.GetPresetAt(k);
        EXPECT_EQ(read("save/P0/B0/I" + std::to_string(p->GetIndex()) + "/NomInstrument"), p->GetName());
    }
    EXPECT_EQ(entries("save/P0/B0"), (std::vector<std::string>{ "1", "I0", "I1" }));
    EXPECT_TRUE(exists("save/P0/B0/1/keep"));

    // Once the stray folder is gone, the next sort finishes the job.
    std::filesystem::remove_all(data() / "save/P0/B0/1");
    EXPECT_EQ(sub.Sort("save/P0", 0), 0);
    EXPECT_EQ(read("save/P0/B0/I0/NomInstrument"), "A");
    EXPECT_EQ(sub.GetPresetAt(0)->GetIndex(), 0);
}

TEST_F(PresetFolderTest, RemovingAPresetHandsItOverAndDeletesItsFolder)
{
    CSubBank sub(&product);
    for (const char* name : { "A", "B", "C" })
    {
        auto* p = new CPreset();
        p->SetName(name);
        ASSERT_EQ(sub.AddPreset(p, "save/P0", 0, true), 0);
    }
    std::unique_ptr<CPreset> removed;
    EXPECT_EQ(sub.RemovePresetAt("save/P0", 0, 1, &removed), 0);
    ASSERT_NE(removed, nullptr);
    EXPECT_STREQ(removed->GetName(), "B");
    EXPECT_FALSE(exists("save/P0/B0/I1"));
    // Removal leaves a gap at I1, and the sort closes it by moving C down from I2.
    EXPECT_EQ(sub.Sort("save/P0", 0), 0);
    EXPECT_EQ(read("save/P0/B0/I1/NomInstrument"), "C");
    EXPECT_EQ(sub.RemovePresetAt("save/P0", 0, 5), -1);
}

TEST_F(PresetFolderTest, APresetWhoseFolderCannotBeMadeIsNotKept)
{
    write("save/P0/B0", "a file where the sub-bank folder should be");
    CSubBank sub(&product);
    // The test keeps no pointer to the preset, so ownership passes even when the call fails.
    EXPECT_NE(sub.AddPreset(new CPreset(), "save/P0", 0, true), 0);
    EXPECT_EQ(sub.GetNbPresets(), 0);
}
} // namespace
