#include "MessageLoop.h"
#include "TempDataFolder.h"
#include "juce_kleoPreferencesManagerImplementation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace
{
using kleo::test::pumpMessagesUntil;
using kleo::test::TempDataFolder;
using Prefs = juce_kleoPreferencesManagerImplementation;

// Bytes that hold no UTF-8 character and no line end (continuation bytes and bytes never used).
std::string binaryJunk(std::size_t size)
{
    std::string junk(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        junk[i] = static_cast<char>(i % 3 == 0 ? 0xf8 + i % 8 : 0x80 + (i * 37) % 64);
    return junk;
}

// Collects log lines instead of printing them.
class CapturingLogger : public juce::Logger
{
public:
    CapturingLogger() { juce::Logger::setCurrentLogger(this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger(nullptr); }
    void logMessage(const juce::String& message) override { lines.add(message); }
    juce::StringArray lines;
};

// This test thread is the library's message thread; the store's timer fires while it pumps.
class PreferencesTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    TempDataFolder temp;
    std::filesystem::path path = temp.configRoot() / "Kleovarn V" / "Kleovarn Trelline.prefs";
    juce::File file{ juce::String(path.string()) };

    void pumpFor(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }
    std::string content() const { return TempDataFolder::readFile(path); }
};

TEST_F(PreferencesTest, FileFormatWhenLoading)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::pair<const char*, const char*>> expected;
        int size;
    };
    const Case cases[] = {
        { "colons after the first belong to the value", "skin:2\ncolour:a:b\n", { { "skin", "2" }, { "colour", "a:b" } }, 2 },
        { "later line wins, keys ignore case", "Skin:3\nskin:1\n", { { "skin", "1" } }, 1 },
        { "no colon, empty line, empty key", "flag\n\n:x\nlast:1", { { "flag", "" }, { "last", "1" } }, 2 },
        { "every kind of line end", "a:1\r\nb:2\rc:3\n", { { "a", "1" }, { "b", "2" }, { "c", "3" } }, 3 },
        { "utf-8 values", "name:caf\xc3\xa9\n", { { "name", "caf\xc3\xa9" } }, 1 },
        // A damaged file: lines that are not UTF-8 are left out, the others load.
        { "a broken character between good lines", "a:1\nb:caf\xe9\nc:\xe2\x82\nd:4", { { "a", "1" }, { "d", "4" } }, 2 },
        { "a binary file of 1,000 bytes, then a good line", binaryJunk(1000) + "\nskin:4\n", { { "skin", "4" } }, 1 },
        { "a NUL inside a line", std::string("a:1\0b\nc:2\n", 10), { { "c", "2" } }, 1 },
        { "a file above the size limit loads nothing", "skin:5\n" + std::string(Prefs::kMaxFileBytes, 'x'), {}, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDataFolder::writeFile(path, c.text);
        Prefs prefs;
        prefs.setPreferenceFile(file);
        EXPECT_FALSE(prefs.isSavePending()); // loading is not a change
        EXPECT_FALSE(prefs.isTimerRunning());
        EXPECT_EQ(prefs.getAllProperties().size(), c.size);
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ(prefs.getPrefValueIfExists(key, "unused"), juce::String::fromUTF8(value));
    }
}

TEST_F(PreferencesTest, AMissingFileIsCreatedAndAnAbsentKeyStoresItsDefault)
{
    Prefs prefs;
    prefs.setPreferenceFile(file);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(content(), "");
    EXPECT_EQ(prefs.getPrefValueIfExists("skin", "7"), "");
    EXPECT_FALSE(prefs.isSavePending());
    EXPECT_EQ(prefs.getPrefIntValue("skin", 0), 0);
    EXPECT_TRUE(prefs.isTimerRunning());
    EXPECT_TRUE(pumpMessagesUntil([&] { return content() == "skin:0\n"; }));
    EXPECT_FALSE(prefs.isSavePending());
}

TEST_F(PreferencesTest, SeveralQuickChangesGiveOneSave)
{
    TempDataFolder::writeFile(path, "skin:0\n");
    Prefs prefs;
    prefs.setPreferenceFile(file);

    prefs.setPrefValue("skin", "0"); // the same text: no change
    EXPECT_FALSE(prefs.isTimerRunning());

    prefs.setPrefIntValue("skin", 1);
    prefs.setPrefValue("SKIN", "2");
    prefs.setPrefValue("other", "x");
    EXPECT_TRUE(prefs.isTimerRunning());
    EXPECT_EQ(content(), "skin:0\n"); // nothing written until the delay has passed

    EXPECT_TRUE(pumpMessagesUntil([&] { return content() != "skin:0\n"; }));
    EXPECT_EQ(content(), "skin:2\nother:x\n");
    EXPECT_FALSE(prefs.isTimerRunning());

    // No second save follows: a file changed behind the store's back stays as it is.
    TempDataFolder::writeFile(path, "marker");
    pumpFor(3 * Prefs::kSaveDelayMs);
    EXPECT_EQ(content(), "marker");
}

TEST_F(PreferencesTest, DestructionSavesAPendingChange)
{
    {
        Prefs prefs;
        prefs.setPreferenceFile(file);
        prefs.setPrefValue("skin", "3");
    }
    EXPECT_EQ(content(), "skin:3\n");
}

class RefusingMovePrefs : public Prefs
{
protected:
    bool replaceFile(const juce::File&, const juce::File&) override { return false; }
};

TEST_F(PreferencesTest, AFailedMoveKeepsTheOldFileAndIsLogged)
{
    TempDataFolder::writeFile(path, "skin:1\n");
    CapturingLogger log;
    RefusingMovePrefs prefs;
    prefs.setPreferenceFile(file);
    prefs.setPrefValue("skin", "2");
    prefs.timerCallback();
    EXPECT_EQ(content(), "skin:1\n");
    EXPECT_EQ(log.lines, juce::StringArray("Cannot save preferences file"));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path.parent_path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{ "Kleovarn Trelline.prefs" }); // the written sibling is gone
    EXPECT_FALSE(prefs.isSavePending()); // the next change tries again
    EXPECT_TRUE(prefs.ensureWrittenToFile());
}

// A file the store could not read whole (too large, or with lines that are not UTF-8) is the
// user's: a default the store fills in never reaches it, and a setting changed here replaces only
// its own line (or is added), every other byte staying as it was; a log line says why.
TEST_F(PreferencesTest, AFileNotReadWholeKeepsEverythingButTheSettingChanged)
{
    std::string large;
    for (int i = 0; large.size() < Prefs::kMaxFileBytes + 200 * 1024; ++i)
        large += "note" + std::to_string(i) + ":" + std::string(40, 'x') + "\n";
    struct Case
    {
        const char* name;
        std::string before;
        int skinSeen;       // what the store reads for "skin" (0: the default)
        std::string after;  // the file once skin is set to 2
    };
    const Case cases[] = {
        {"larger than the store reads", "colour:blue\r\n" + large + "skin:3\nSkin:5\n", 0,
         "colour:blue\r\n" + large + "skin:2\n"},
        {"lines that are not UTF-8", "skin:1\nname:caf\xe9\nother:x\r\n", 1, "skin:2\nname:caf\xe9\nother:x\r\n"},
        {"no skin line, no final line end", "name:caf\xe9", 0, "name:caf\xe9\nskin:2\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDataFolder::writeFile(path, c.before);
        CapturingLogger log;
        Prefs prefs;
        prefs.setPreferenceFile(file);
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines[0].contains("was not read whole")) << log.lines[0];

        EXPECT_EQ(prefs.getPrefIntValue("skin", 0), c.skinSeen);
        EXPECT_TRUE(pumpMessagesUntil([&] { return !prefs.isSavePending(); }));
        EXPECT_EQ(content(), c.before) << "a default is not written over the user's file";

        prefs.setPrefIntValue("skin", 2);
        EXPECT_TRUE(pumpMessagesUntil([&] { return !prefs.isSavePending(); }));
        EXPECT_EQ(content(), c.after);
    }
}

// A preferences file kept among the user's dotfiles is a link: a save writes the file the link
// leads to (through a chain of links, relative ones read from the link's own folder, and to a
// file not made yet), and the link stays where it was. Links that go round in a loop lead to no
// file: nothing is written in place of the link, and the failed save is logged.
TEST_F(PreferencesTest, ASaveWritesThroughALinkAndKeepsIt)
{
    const auto dotfiles = temp.configRoot() / "dotfiles";
    std::filesystem::create_directories(dotfiles / "kleo");
    std::filesystem::create_directories(path.parent_path());
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::filesystem::path, std::filesystem::path>> links;  // link, its text
        std::filesystem::path target;  // where the value goes; empty: nowhere
        bool readWhole = true;
    };
    const Case cases[] = {
        {"an absolute link", {{path, dotfiles / "kleo" / "prefs"}}, dotfiles / "kleo" / "prefs"},
        {"a relative link with ..", {{path, "../dotfiles/kleo/prefs"}}, dotfiles / "kleo" / "prefs"},
        {"a chain of two links", {{path, dotfiles / "link"}, {dotfiles / "link", "kleo/prefs"}},
         dotfiles / "kleo" / "prefs"},
        {"a link to a file not made yet", {{path, dotfiles / "kleo" / "new.prefs"}}, dotfiles / "kleo" / "new.prefs"},
        {"a link to a file not read whole", {{path, dotfiles / "kleo" / "prefs"}}, dotfiles / "kleo" / "prefs", false},
        {"a loop", {{path, dotfiles / "a"}, {dotfiles / "a", path}}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(dotfiles);
        std::filesystem::create_directories(dotfiles / "kleo");
        const std::string before = c.readWhole ? "skin:1\nother:x\n" : "skin:1\nname:caf\xe9\n";
        TempDataFolder::writeFile(dotfiles / "kleo" / "prefs", before);
        for (const auto& [link, text] : c.links)
            std::filesystem::create_symlink(text, link);

        CapturingLogger log;
        Prefs prefs;
        prefs.setPreferenceFile(file);
        prefs.setPrefIntValue("skin", 2);
        EXPECT_EQ(prefs.ensureWrittenToFile(), !c.target.empty());

        std::error_code ec;
        for (const auto& [link, text] : c.links)
        {
            EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link, ec))) << link;
            EXPECT_EQ(std::filesystem::read_symlink(link, ec), text);
        }
        if (c.target.empty())
        {
            EXPECT_TRUE(log.lines.joinIntoString("\n").contains("leads nowhere")) << log.lines.joinIntoString("\n");
            continue;
        }
        const std::string written = TempDataFolder::readFile(c.target);
        EXPECT_NE(written.find("skin:2"), std::string::npos) << written;
        if (!c.readWhole)
            EXPECT_EQ(written, "skin:2\nname:caf\xe9\n");
        // No written sibling left beside the target or the link.
        auto names = [](const std::filesystem::path& folder) {
            std::set<std::string> out;
            for (const auto& e : std::filesystem::directory_iterator(folder))
                out.insert(e.path().filename().string());
            return out;
        };
        EXPECT_EQ(names(c.target.parent_path()), (std::set<std::string>{"prefs", c.target.filename().string()}));
        EXPECT_EQ(names(path.parent_path()), std::set<std::string>{"Kleovarn Trelline.prefs"});
    }
}

TEST_F(PreferencesTest, SingletonCreatesOneStoreForConcurrentCallers)
{
    using S = Singleton<Prefs>;
    std::atomic<Prefs*> seen[8];
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back([&s] { s = S::getInstance(); });
    for (auto& t : threads)
        t.join();
    for (auto& s : seen)
        EXPECT_EQ(s.load(), seen[0].load());
    S::getInstance()->setPreferenceFile(file);
    setPrefValue("skin", "4");
    EXPECT_EQ(S::getInstance()->getPrefValue("skin", "0"), "4");
    S::deleteInstance(); // saves the pending change
    EXPECT_EQ(S::theInstance_.load(), nullptr);
    EXPECT_EQ(content(), "skin:4\n");
    EXPECT_NE(S::getInstance(), nullptr);
    S::deleteInstance();
}
} // namespace
