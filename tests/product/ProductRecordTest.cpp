/*
 * Checks the fixed record of product names and codes, and the places on disk worked out from it. A
 * record straight from the constructor still has its codes, registry key and file filter empty;
 * makeProductRecord fills them in, and the folder tests pass that finished record to the directory
 * functions. These run in the fixture's temporary folders, so expected paths are put together from
 * its roots.
 */
#include "PluginDataDirectory.h"
#include "PluginSpecific.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

namespace
{
using kleo::test::TempDataFolderTest;

TEST(PluginSpecificTest, ConstructorSetsOnlyTheFixedNames)
{
    PluginSpecific ps("kleovarn V", "KLEO");
    EXPECT_EQ(ps.productFolder, "kleovarn V");
    EXPECT_EQ(ps.typeTag, "KLEO");
    EXPECT_EQ(ps.presetRoot, "save");
    EXPECT_EQ(ps.defaultName, "default");
    EXPECT_EQ(ps.controlMidiPath, "save/controlMidi");
    EXPECT_EQ(ps.controlFolder, "control");
    EXPECT_EQ(ps.separator, "/");
    EXPECT_EQ(ps.treeCache, "ambt.dat");
    EXPECT_EQ(ps.sessionFile, "session.dat");
    EXPECT_EQ(ps.runningMarker, "running");
    EXPECT_EQ(ps.modifiedMarker, "modified");
    EXPECT_TRUE(ps.registryKey.empty());
    EXPECT_TRUE(ps.extension.empty());
    EXPECT_TRUE(ps.filter.empty());
    EXPECT_EQ(ps.firstFileCode, 0u);
    EXPECT_EQ(ps.secondFileCode, 0u);
    EXPECT_EQ(ps.thirdCode, 0u);
    EXPECT_EQ(ps.preferencesCode, 0u);
}

TEST(PluginSpecificTest, ProductRecordHasThePluginValues)
{
    const auto ps = PluginSpecific::makeProductRecord();
    EXPECT_EQ(ps.registryKey, "SOFTWARE\\Velmont\\kleovarn V");
    EXPECT_EQ(ps.firstFileCode, 0x566b766du); // 'Vkvm', first character in the high byte
    // Differs from the first code in the low byte alone, 0x62 against 0x6d, so a mix-up of the two
    // shows here.
    EXPECT_EQ(ps.secondFileCode, 0x566b7662u);
    EXPECT_EQ(ps.thirdCode, 0u);
    EXPECT_EQ(ps.extension, ".kleobank");
    EXPECT_EQ(ps.filter, "Kleovarn V Trelline Preset File (*.kleobank)|*.kleobank||");
    EXPECT_EQ(ps.preferencesCode, 0x70726566u);
    EXPECT_EQ(ps.productFolder, "kleovarn V");
    EXPECT_EQ(ps.typeTag, "KLEO");
}

using DataDirectoryTest = TempDataFolderTest;

TEST_F(DataDirectoryTest, CreatesTheDataFolderOnceAndAnswersItAgain)
{
    const auto ps = PluginSpecific::makeProductRecord();
    // The folder must be absent before the first call, or the check after it would pass without
    // anything having been created.
    ASSERT_FALSE(std::filesystem::exists(temp.dataFolder()));
    const auto first = getPluginDataDirectory(ps);
    EXPECT_TRUE(std::filesystem::is_directory(temp.dataFolder()));
    EXPECT_EQ(first.getFullPathName().toStdString(), temp.dataFolder().string());

    // A file left between the two calls proves that the second keeps the folder as it is: emptying
    // or recreating it would lose the file.
    kleo::test::TempDataFolder::writeFile(temp.dataFolder() / "keep", "x");
    const auto second = getPluginDataDirectory(ps);
    EXPECT_EQ(second, first);
    EXPECT_EQ(kleo::test::TempDataFolder::readFile(temp.dataFolder() / "keep"), "x");
}

TEST_F(DataDirectoryTest, FixedPlacesLieUnderTheRoots)
{
    const auto ps = PluginSpecific::makeProductRecord();
    EXPECT_EQ(PluginDataDirectory::getPreferencesFile().getFullPathName().toStdString(),
              (temp.configRoot() / "Kleovarn V" / "Kleovarn Trelline.prefs").string());
    EXPECT_EQ(PluginDataDirectory::getAutoLoadFolder(ps).getFullPathName().toStdString(),
              (temp.dataFolder() / "autoload").string());
    EXPECT_EQ(PluginDataDirectory::getPresetRootFile(ps, "mapBackground.png").getFullPathName().toStdString(),
              (temp.dataFolder() / "save" / "mapBackground.png").string());
}

TEST_F(DataDirectoryTest, NamesThatWouldLeaveTheDataRootAreRefused)
{
    // The empty name and the dot names stand for no child of the folder, the others contain a
    // separator. The backslash is refused too, though Linux allows it inside a file name.
    const char* bad[] = { "", ".", "..", "../x", "a/b", "/etc", "a\\b" };
    for (const char* name : bad)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(PluginDataDirectory::getPath(name, "", ""), juce::File());
        EXPECT_EQ(PluginDataDirectory::getPresetRootFile(PluginSpecific::makeProductRecord(), name), juce::File());
    }
    // An empty answer is not enough: the refused "../x" must not have created anything on the way
    // either.
    EXPECT_FALSE(std::filesystem::exists(temp.root() / "x"));
}
} // namespace
