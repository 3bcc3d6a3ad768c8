/*
 * Exercises a repository that keeps controller configurations as one XML file per name in a
 * control folder, beside an index file naming the default. Most tests write files by hand, call
 * init() on that folder, edit through the repository or through the objects get() returns, and
 * then look at the result. Destroying a repository writes what is still pending, so the inner
 * braces in many tests are steps of the scenario: the checks after them read the disk or a second
 * repository. An id is normally reserved with takeAvailableId() and then handed over with add(),
 * which keeps it or, on refusal, frees it.
 */
#include "ControlFolder.h"
#include "ControlMapAlreadyExists.h"
#include "ControlMapInvalidName.h"
#include "ControlMapNotFound.h"
#include "ControlMapRepository.h"
#include "ChildProcess.h"
#include "ControlMapTestSupport.h"
#include "RefCountedSingleton.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <filesystem>
#include <functional>

namespace
{
using T = ControlMapInterface;
using kleo::test::TempHome;
using kleo::test::writeText;

// idAttribute is pasted in as raw text straight after the closing quote of the name, so it must
// bring its own leading space, as in " id=\"0\"", while "" gives a file with no id at all. The
// defaults map parameter 1 to cc 7 over the range 0 to 1.
juce::String configXml(const char* name, const char* idAttribute, int cc = 7, int param = 1)
{
    return juce::String("<map name=\"") + name + "\"" + idAttribute + "><map name=\"map\"><control type=\"cc\" id=\""
           + juce::String(cc) + "\"><entry param=\"" + juce::String(param) + "\" min=\"0\" max=\"1\"/></control></map></map>";
}

// Neither builder escapes its arguments, so a name holding a quote, an ampersand or an angle
// bracket would produce broken XML.
juce::String propsXml(const char* defaultName)
{
    return juce::String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"default\" val=\"") + defaultName
           + "\"/>\n</PROPERTIES>\n";
}

// Member order matters here: members are initialised in declaration order, and getControlFolder()
// answers a path beneath the temporary home, so home has to exist before folder is computed.
class RepositoryTest : public ::testing::Test
{
protected:
    // Some tests call this right after deleting the folder, so they count on writeText to create
    // missing parent directories.
    void writeConfig(const char* fileName, const juce::String& xml) { writeText(folder.getChildFile(fileName), xml); }

    TempHome home;
    juce::File folder = kleo::controlmap::getControlFolder();
};

TEST_F(RepositoryTest, ControlFolderLiesInTheDataFolderUnderKleoHome)
{
    EXPECT_EQ(folder.getFullPathName(), home.file("data/kleovarn V/control").getFullPathName());
}

// A keeps 0. B also asks for 0 and gets 1, the smallest free id. C has no id and keeps -1, so D,
// which has none either, clashes with C and gets 2, because 0 and 1 are taken.
TEST_F(RepositoryTest, ClashingIdsAreReplacedByTheSmallestFreeOne)
{
    writeConfig("A.xml", configXml("A", " id=\"0\""));
    writeConfig("B.xml", configXml("B", " id=\"0\""));
    writeConfig("C.xml", configXml("C", ""));
    writeConfig("D.xml", configXml("D", ""));
    writeConfig("notes.txt", "not a configuration");
    // The extension is matched with its case: E.XML is not loaded, so it appears neither in the
    // names nor among the ids.
    writeConfig("E.XML", configXml("E", " id=\"9\""));

    ControlMapRepository repo;
    repo.init(folder);
    ASSERT_TRUE(repo.isInitialised());
    EXPECT_EQ(repo.getConfigNames(), juce::StringArray({"A", "B", "C", "D"}));
    EXPECT_EQ(repo.get("A")->getId(), 0);
    EXPECT_EQ(repo.get("B")->getId(), 1);
    EXPECT_EQ(repo.get("C")->getId(), -1) << "no id attribute keeps -1 while -1 is free";
    EXPECT_EQ(repo.get("D")->getId(), 2);
    EXPECT_EQ(repo.getConfigName(1), "B");
    EXPECT_EQ(repo.getConfigId(3), 2);
    // Four configurations occupy the indexes 0 to 3, so index 4 is out of range and answers -1.
    // That is also the id C really has, so -1 alone does not prove that an index is invalid.
    EXPECT_EQ(repo.getConfigId(4), -1);
}

TEST_F(RepositoryTest, FileNamesThatAreNotUtf8AreLeftOut)
{
    writeConfig("A.xml", configXml("A", " id=\"0\""));
    // These bytes are valid UTF-8 for an accented name, which shows that the filter drops
    // malformed names and not everything outside ASCII.
    writeConfig("\xc3\xa9t\xc3\xa9.xml", configXml("x", ""));
    const std::filesystem::path control = folder.getFullPathName().toStdString();
    // Three ways to be malformed: a lone byte that would need continuation bytes, two bytes that
    // cannot occur in UTF-8, and a three-byte sequence cut after its second byte.
    for (const std::string name : { "caf\xe9.xml", "\xff\xfe.xml", "cut\xe2\x82.xml" })
    {
        // The file is created under a plain name and renamed through std::filesystem, which passes
        // raw bytes to the system, whereas a juce::File path is held as text. The rename also
        // leaves no tmp.xml behind to be loaded.
        writeText(folder.getChildFile("tmp.xml"), configXml("bad", ""));
        std::filesystem::rename(control / "tmp.xml", control / name);
    }

    ControlMapRepository repo;
    repo.init(folder);
    ASSERT_TRUE(repo.isInitialised());
    juce::StringArray expected;
    expected.add("A");
    // juce::String's constructor from a plain char pointer expects ASCII, hence the explicit
    // fromUTF8.
    expected.add(juce::String::fromUTF8("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(repo.getConfigNames(), expected);
}

// The key is the file name without its extension: B.xml says "Inside" in its XML, yet it is found
// as "B" and reports "B" as its name.
TEST_F(RepositoryTest, NameComesFromTheFileAndDefaultFromTheIndexFile)
{
    struct Case
    {
        const char* name;
        const char* props; // nullptr: no index file
        const char* expectedDefault;
    };
    const Case cases[] = {
        {"named default", "B", "B"},
        {"unknown default falls to the first name", "Nope", "A"},
        {"no index file", nullptr, "A"},
        {"default named in another case is another name", "b", "A"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this, the "no index file" case would still find the index file written by the
        // case before it.
        folder.deleteRecursively();
        // B is written before A, so the fallback to A has to come from the order of the names and
        // not from the order in which the files were made.
        writeConfig("B.xml", configXml("Inside", " id=\"5\""));
        writeConfig("A.xml", configXml("A", " id=\"6\""));
        if (c.props != nullptr)
            writeConfig("configurations.props", propsXml(c.props));

        ControlMapRepository repo;
        repo.init(folder);
        EXPECT_EQ(repo.get("B")->getName(), "B");
        ASSERT_NE(repo.getDefault(), nullptr);
        EXPECT_EQ(repo.getDefault()->getName(), c.expectedDefault);
    }
}

TEST_F(RepositoryTest, IndexFileKeysMatchInAnyCase)
{
    writeConfig("A.xml", configXml("A", " id=\"0\""));
    writeConfig("B.xml", configXml("B", " id=\"1\""));
    // Element names, attribute names and the key "DEFAULT" all differ in case from what propsXml()
    // writes. Only the value, a configuration name, is compared with its case.
    writeConfig("configurations.props", "<properties><value NAME=\"DEFAULT\" VAL=\"B\"/></properties>");
    {
        ControlMapRepository repo;
        repo.init(folder);
        ASSERT_NE(repo.getDefault(), nullptr);
        EXPECT_EQ(repo.getDefault()->getName(), "B");
        // The closing brace writes the index file. The second repository must then read A, so the
        // rewrite may not leave the old upper-case entry in a place where it would still win.
        repo.setDefault("A");
    }
    ControlMapRepository again;
    again.init(folder);
    EXPECT_EQ(again.getDefault()->getName(), "A");
}

TEST_F(RepositoryTest, SaveAllThenLoadRoundTripsEveryConfiguration)
{
    const juce::String beta = juce::String::fromUTF8("Beta \xc3\xa9t\xc3\xa9");
    {
        ControlMapRepository repo;
        repo.init(folder);
        EXPECT_FALSE(folder.exists()) << "reading a missing folder creates nothing";
        // With an empty repository the first id handed out is 0 and the next is 1, which is what
        // the reloaded configurations are checked against.
        ControlMap a(repo.takeAvailableId(), "Alpha");
        a.addEntry(T::kCC, 74, 20);
        a.addEntry(T::kCC, 74, 21);
        a.setMin(T::kCC, 74, 21, 0.3f);
        a.addEntry(T::kNRPN, 428, 234);
        // A maximum below zero is legal and must come back as it was, so ranges may not be clamped
        // to 0..1 on the way to the file or back.
        a.setMax(T::kNRPN, 428, 234, -0.5f);
        repo.add("Alpha", a);
        ControlMap b(repo.takeAvailableId(), beta);
        repo.add(beta, b);
        repo.setDefault(beta);
    }
    // No save is called explicitly; the files come from the repository's work up to and including
    // its destruction at the brace above.
    EXPECT_TRUE(folder.isDirectory()) << "created when there was something to write";
    EXPECT_TRUE(folder.getChildFile("Alpha.xml").existsAsFile());
    EXPECT_TRUE(folder.getChildFile(beta + ".xml").existsAsFile());

    ControlMapRepository repo;
    repo.init(folder);
    juce::StringArray expected("Alpha");
    expected.add(beta);
    EXPECT_EQ(repo.getConfigNames(), expected);
    const auto a = repo.get("Alpha");
    EXPECT_EQ(a->getId(), 0);
    EXPECT_EQ(repo.get(beta)->getId(), 1);
    EXPECT_EQ(repo.getDefault()->getName(), beta);
    EXPECT_EQ(a->getContent().getEntryCount(), 3u);
    EXPECT_EQ(a->getControlId(21), 74);
    // Compared for exact equality: the text written for 0.3f needs enough digits to be read back
    // as the very same float.
    EXPECT_EQ(a->getMin(T::kCC, 74, 21), 0.3f);
    EXPECT_EQ(a->getMax(T::kNRPN, 428, 234), -0.5f);
    EXPECT_EQ(a->getControlType(234), T::kNRPN);
}

// Removing the default hands the role to the next name in order, and from the last name it wraps
// to the first: B gives C, and C gives A. Removing a configuration that is not the default leaves
// the choice alone.
TEST_F(RepositoryTest, RemovingTheDefaultMovesItAlongTheNames)
{
    struct Case
    {
        const char* name;
        const char* initialDefault;
        const char* removed;
        const char* expectedDefault; // "" for none
    };
    const Case cases[] = {
        {"middle default goes to the next", "B", "B", "C"},
        {"last-named default goes to the first", "C", "C", "A"},
        {"removing another keeps the default", "A", "B", "A"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // init() is not called, so these repositories have no save folder and the whole case plays
        // in memory.
        ControlMapRepository repo;
        for (const char* n : {"A", "B", "C"})
            repo.add(n, ControlMap(repo.takeAvailableId(), n));
        repo.setDefault(c.initialDefault);
        repo.remove(c.removed);
        EXPECT_FALSE(repo.exists(c.removed));
        ASSERT_NE(repo.getDefault(), nullptr);
        EXPECT_EQ(repo.getDefault()->getName(), c.expectedDefault);
    }

    ControlMapRepository single;
    single.add("Only", ControlMap(0, "Only"));
    single.setDefault("Only");
    single.remove("Only");
    // With no configuration left there is no default to move to, and getDefault() answers null.
    // Callers must check for that, unlike with get(), which has an empty configuration to fall
    // back on.
    EXPECT_EQ(single.getDefault(), nullptr);
}

TEST_F(RepositoryTest, RemovedFilesGoAtOnceAndARecreatedNameSurvives)
{
    writeConfig("Gone.xml", configXml("Gone", " id=\"0\""));
    writeConfig("Back.xml", configXml("Back", " id=\"1\""));
    writeConfig("Keep.xml", configXml("Keep", " id=\"2\""));
    {
        ControlMapRepository repo;
        repo.init(folder);
        repo.remove("Gone");
        EXPECT_FALSE(folder.getChildFile("Gone.xml").exists()) << "deleted at once";
        repo.remove("Back");
        EXPECT_FALSE(folder.getChildFile("Back.xml").exists());
        // Same name, new object: the earlier removal of "Back" must be forgotten, or a deletion
        // repeated at unload would take the new file with it.
        ControlMap fresh(repo.takeAvailableId(), "Back");
        fresh.addEntry(T::kNRPN, 200, 9);
        repo.add("Back", fresh);

        // A second repository reads the folder while the first is still alive, so what it sees was
        // written by add() itself and not by the destructor.
        ControlMapRepository reader;
        reader.init(folder);
        EXPECT_EQ(reader.getConfigNames(), juce::StringArray({"Back", "Keep"})) << "while the first one lives";
        EXPECT_EQ(reader.get("Back")->getControlType(9), T::kNRPN);
    }
    ControlMapRepository repo;
    repo.init(folder);
    EXPECT_EQ(repo.getConfigNames(), juce::StringArray({"Back", "Keep"}));
    EXPECT_EQ(repo.get("Back")->getControlType(9), T::kNRPN);
    // The original Back.xml mapped parameter 1 to cc 7. Finding nothing there proves that the new
    // file replaced the old content and was not merged with it.
    EXPECT_EQ(repo.get("Back")->getControlType(1), T::kNone);
}

TEST_F(RepositoryTest, IndexFileIsRewrittenOnlyWhenThereIsADefault)
{
    writeConfig("A.xml", configXml("A", " id=\"0\""));
    writeConfig("configurations.props", propsXml("A"));
    {
        ControlMapRepository repo;
        repo.init(folder);
        // The default is moved to Z before the scope ends, so the index file that named A has to
        // be rewritten.
        repo.add("Z", ControlMap(repo.takeAvailableId(), "Z"));
        repo.setDefault("Z");
    }
    EXPECT_TRUE(folder.getChildFile("configurations.props").loadFileAsString().contains("val=\"Z\""));
    {
        ControlMapRepository repo;
        repo.init(folder);
        // Z is the default loaded from the index file, so removing A changes nothing about it.
        // Removing Z then empties the repository, and the default becomes null.
        repo.remove("A");
        repo.remove("Z");
        EXPECT_EQ(repo.getDefault(), nullptr);
    }
    EXPECT_TRUE(folder.getChildFile("configurations.props").loadFileAsString().contains("val=\"Z\""))
        << "no default: the earlier content stays";
    EXPECT_FALSE(folder.getChildFile("A.xml").exists());
}

// At every unload the repository writes what changed, and only that: a file it read and nobody
// changed stays byte for byte, and a changed one keeps what the reading did not take (the name
// written inside, entries naming no parameter, attributes and elements it does not know). A file
// it could not read is never replaced, nor is the index file's choice of a default it could not
// find.
TEST_F(RepositoryTest, OnlyChangedConfigurationsAreWrittenAndKeepWhatWasNotRead)
{
    // Only parameter 5 is taken in. Parameter 900 is refused, and the author attribute and the
    // later, future and notes elements are unknown to the reader, so a rewrite that started from
    // the loaded data alone would lose them all.
    const juce::String alpha =
        R"(<map name="Alpha Inside" id="4" author="me"><map name="map"><control type="cc" id="7">)"
        R"(<entry param="5" min="0.3" max="1"/><entry param="900" min="0" max="1"/><later x="1"/></control>)"
        R"(<future kind="x"/></map><notes>by hand</notes></map>)";
    const juce::String beta = configXml("Beta", " id=\"1\"");
    const juce::String broken = "<map name=\"Broken\"><map name=\"map\">";
    // No configuration has this name. The repository falls back to Alpha in memory, but that
    // fallback is not a choice made by the user and must not reach the index file.
    const juce::String props = propsXml("Missing");
    // Both rounds start from the same files. The first proves that loading and unloading alone
    // writes nothing; the second changes one value and checks what else moves.
    for (const bool change : {false, true})
    {
        SCOPED_TRACE(change ? "Alpha changed" : "nothing changed");
        folder.deleteRecursively();
        writeConfig("Alpha.xml", alpha);
        writeConfig("Beta.xml", beta);
        writeConfig("Broken.xml", broken);
        writeConfig("configurations.props", props);
        auto onDisk = [&](const char* name) { return folder.getChildFile(name).loadFileAsString(); };
        // The reference texts are read back from disk instead of reusing the strings above, so
        // anything writeText does to the text cannot pass for a change made by the repository.
        const juce::String alphaBefore = onDisk("Alpha.xml"), betaBefore = onDisk("Beta.xml"),
                           brokenBefore = onDisk("Broken.xml"), propsBefore = onDisk("configurations.props");
        {
            ControlMapRepository repo;
            repo.init(folder);
            EXPECT_EQ(repo.getConfigNames(), juce::StringArray({"Alpha", "Beta"}));
            EXPECT_EQ(repo.getDefault()->getName(), "Alpha");
            // Broken.xml is not among the names, yet its name stays reserved. If add() accepted
            // it, saving would overwrite a file whose content the repository never understood.
            EXPECT_THROW(repo.add("Broken", ControlMap(repo.takeAvailableId(), "Broken")), ControlMapAlreadyExists)
                << "the name of a file that could not be read is taken";
            // The edit goes through the object from get(), with no call to update(). The
            // repository is not told, so it has to notice the difference by itself when it
            // unloads.
            if (change)
                repo.get("Alpha")->setMax(T::kCC, 7, 5, 0.5f);
        }
        EXPECT_EQ(onDisk("Beta.xml"), betaBefore);
        EXPECT_EQ(onDisk("Broken.xml"), brokenBefore);
        EXPECT_EQ(onDisk("configurations.props"), propsBefore) << "the default named is kept";
        const juce::String written = onDisk("Alpha.xml");
        if (!change)
        {
            EXPECT_EQ(written, alphaBefore);
            continue;
        }
        for (const char* kept : {"name=\"Alpha Inside\"", "author=\"me\"", "param=\"900\"", "<later x=\"1\"/>",
                                 "<future kind=\"x\"/>", "<notes>by hand</notes>", "max=\"0.5\""})
            EXPECT_TRUE(written.contains(kept)) << kept << " in " << written;

        ControlMapRepository again;
        again.init(folder);
        const auto a = again.get("Alpha");
        EXPECT_EQ(a->getId(), 4);
        // One entry is accepted and one refused, the same as before the rewrite: parameter 900 is
        // carried through the file without ever becoming a mapping.
        EXPECT_EQ(a->getContent().getEntryCount(), 1u);
        EXPECT_EQ(a->getMax(T::kCC, 7, 5), 0.5f);
        EXPECT_EQ(a->getRefusedEntryCount(), 1);
    }
}

// get() does not answer null for a name it lacks, so callers may use the result directly. To learn
// whether a name is known they need exists(), or a comparison with getEmptyMap().
TEST_F(RepositoryTest, GetOfAnUnknownNameAnswersTheSharedEmptyConfiguration)
{
    ControlMapRepository repo;
    repo.add("A", ControlMap(0, "A"));
    const auto empty = repo.get("nothing");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getId(), -1);
    // This compares identity and not content: unknown names lead to one common object, so an edit
    // made through it would show up wherever that object is used.
    EXPECT_EQ(empty, ControlMapRepository::getEmptyMap());
    EXPECT_NE(empty, repo.get("A"));
    EXPECT_EQ(repo.getConfigName(-1), "");
}

TEST_F(RepositoryTest, ErrorsKeepTheirWordingAndLeaveTheConfigurationsAlone)
{
    ControlMapRepository repo;
    ControlMap a(repo.takeAvailableId(), "A");
    a.addEntry(T::kCC, 7, 1);
    repo.add("A", a);

    // A holds id 0, so 1 is reserved here. The refused add() below has to give it back, otherwise
    // failed attempts would use up ids.
    const int reserved = repo.takeAvailableId();
    EXPECT_EQ(reserved, 1);
    // try and catch are used in place of EXPECT_THROW because the message text is checked too,
    // including its grammar as it stands.
    try
    {
        repo.add("A", ControlMap(reserved, "A"));
        FAIL() << "no exception";
    }
    catch (const ControlMapAlreadyExists& e)
    {
        EXPECT_STREQ(e.what(), "could not add configuration, already exists");
    }
    EXPECT_EQ(repo.takeAvailableId(), 1) << "the refused id is free again";

    try
    {
        repo.update("B", a);
        FAIL() << "no exception";
    }
    catch (const ControlMapNotFound& e)
    {
        EXPECT_STREQ(e.what(), "could not save configuration, does not exists");
    }
    try
    {
        repo.remove("B");
        FAIL() << "no exception";
    }
    catch (const ControlMapNotFound& e)
    {
        EXPECT_STREQ(e.what(), "could not remove configuration, does not exists");
    }
    EXPECT_EQ(repo.getConfigCount(), 1);
    EXPECT_EQ(repo.get("A")->getControlId(1), 7);

    // update() replaces the whole content: the old mapping of parameter 1 to cc 7 disappears,
    // although the new configuration says nothing about parameter 1.
    ControlMap changed(0, "A");
    changed.addEntry(T::kNRPN, 300, 2);
    repo.update("A", changed);
    EXPECT_EQ(repo.get("A")->getControlType(1), T::kNone);
    EXPECT_EQ(repo.get("A")->getControlId(2), 300);
}

TEST_F(RepositoryTest, NamesThatCouldLeaveTheControlFolderAreRefused)
{
    // The list covers the empty name, dot names, both kinds of slash, a double dot anywhere,
    // control characters including 0x7f and 0x85, and a name one character too long.
    const juce::String refused[] = {
        "", "..", ".", "../escape", "a/b", "/abs", "a\\b", "..\\up", "x..y", "tab\there", "new\nline",
        juce::String::charToString(0x7f), juce::String::charToString(0x85), juce::String::repeatedString("n", 252),
    };
    {
        ControlMapRepository repo;
        repo.init(folder);
        for (const juce::String& name : refused)
        {
            SCOPED_TRACE(name.toStdString());
            EXPECT_FALSE(ControlMapRepository::isValidName(name));
            const int id = repo.takeAvailableId();
            EXPECT_THROW(repo.add(name, ControlMap(id, name)), ControlMapInvalidName);
            EXPECT_FALSE(repo.exists(name));
            // This check reserves the id again and keeps it, so the next round starts one higher:
            // 0 in the first round, 1 in the second.
            EXPECT_EQ(repo.takeAvailableId(), id) << "the id is released";
        }
        for (const char* ok : {"Live", "a.b", "été ß", "-dash", " spaced "})
        {
            SCOPED_TRACE(ok);
            EXPECT_TRUE(ControlMapRepository::isValidName(juce::CharPointer_UTF8(ok)));
        }
        // 251 characters plus the four of ".xml" make 255, the usual limit for a file name, so 251
        // passes and 252 is refused.
        EXPECT_TRUE(ControlMapRepository::isValidName(juce::String::repeatedString("n", 251)));

        // A configuration whose own name points outside is still written under its checked key.
        repo.add("Safe", ControlMap(repo.takeAvailableId(), "../../escaped"));
        // Removing and adding again sends both the deletion and the write through the key "Safe",
        // so neither may build its path from the configuration's own name.
        repo.remove("Safe");
        repo.add("Safe", ControlMap(repo.takeAvailableId(), "../../escaped"));
    }
    // The walk covers the whole temporary home, so a file that landed a level or two above the
    // control folder would be found as well.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.root()))
    {
        SCOPED_TRACE(entry.path().string());
        if (entry.is_regular_file())
        {
            EXPECT_EQ(entry.path().parent_path(), std::filesystem::path(folder.getFullPathName().toStdString()));
        }
    }
    EXPECT_TRUE(folder.getChildFile("Safe.xml").existsAsFile());
}

TEST_F(RepositoryTest, BadFilesAreSkippedReportedAndLeftOnDisk)
{
    const juce::String broken = "<map name=\"Broken\" id=\"0\"><map name=\"map\"><control";
    writeConfig("Broken.xml", broken);
    writeConfig("Empty.xml", "");
    writeConfig("Good.xml", configXml("Good", " id=\"0\""));
    // Wide is readable and is loaded, but its only entry names parameter 900. It therefore shows
    // up in both lists: among the names, with no entries, and among the problems.
    writeConfig("Wide.xml", configXml("Wide", " id=\"3\"", 7, 900));
    // Without its extension this file name leaves just ".", which is not a valid name. The problem
    // is therefore listed under the full file name.
    writeConfig("..xml", configXml("Dots", " id=\"4\""));
    // A directory can end in .xml as well; it must not turn up as a configuration.
    folder.getChildFile("Folder.xml").createDirectory();
    writeConfig("configurations.props", "<PROPERTIES><VALUE name=\"default\"");
    {
        ControlMapRepository repo;
        repo.init(folder);
        EXPECT_EQ(repo.getConfigNames(), juce::StringArray({"Good", "Wide"}));
        EXPECT_EQ(repo.getDefault()->getName(), "Good") << "an unreadable index file names no default";
        EXPECT_EQ(repo.get("Wide")->getContent().getEntryCount(), 0u) << "parameter 900 never reaches the plug-in";

        const juce::StringArray problems = repo.getLoadProblems();
        auto mentions = [&](const char* what) {
            for (const juce::String& p : problems)
                if (p.startsWith(what))
                    return true;
            return false;
        };
        EXPECT_TRUE(mentions("Broken:"));
        EXPECT_TRUE(mentions("Empty:"));
        EXPECT_TRUE(mentions("Wide:"));
        EXPECT_TRUE(mentions("..xml:"));
        // Searched without the colon, so a message starting with "Good" in whatever form would
        // fail the test.
        EXPECT_FALSE(mentions("Good"));
    }
    EXPECT_EQ(folder.getChildFile("Broken.xml").loadFileAsString(), broken) << "a skipped file is not overwritten";
    EXPECT_TRUE(folder.getChildFile("..xml").existsAsFile());
}

// A host may build its plug-ins on a thread with a small stack. Deeply nested configuration and
// index files (a few thousand levels in a few kilobytes) are refused there too, as unreadable
// files are: skipped, reported, left on disk. Run in a child process, so a crash fails the test.
TEST_F(RepositoryTest, DeeplyNestedFilesAreRefusedOnASmallStack)
{
    const juce::String deep = juce::String::repeatedString("<a>", 40000);
    // Hidden.xml begins like a proper configuration and nests only further in, so checking just
    // the first elements of a file would not be enough.
    const juce::String deepInside = juce::String::repeatedString("<control>", 5000);
    writeConfig("Deep.xml", deep);
    writeConfig("Hidden.xml", "<map name=\"Hidden\" id=\"1\"><map name=\"map\">" + deepInside);
    writeConfig("Good.xml", configXml("Good", " id=\"0\""));
    writeConfig("Next.xml", configXml("Next", " id=\"2\""));
    // The default is spelled out before the nesting starts. If the reader took it anyway, the
    // answer would be Next; since the file is refused as a whole, the first name, Good, is used.
    writeConfig("configurations.props", "<PROPERTIES><VALUE name=\"default\" val=\"Next\">" + deepInside);

    // The child hands its findings back as one string, because objects changed in the child
    // process are not visible in the parent. No value means that the child did not finish
    // normally.
    const auto answer = kleo::test::runInChild([this] {
        std::string seen;
        std::function<void()> load = [&] {
            ControlMapRepository repo;
            repo.init(folder);
            seen = repo.getConfigNames().joinIntoString(",").toStdString() + " default "
                 + repo.getDefault()->getName().toStdString() + " problems "
                 + std::to_string(repo.getLoadProblems().size());
        };
        // std::thread offers no way to choose a stack size, so POSIX threads are used directly,
        // with 1 << 20 bytes, that is 1 MiB.
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, 1 << 20);
        pthread_t thread;
        // pthread_create takes a plain function and one pointer. The lambda captures nothing so
        // that it can convert to a function pointer, and the real work travels as the address of
        // load.
        if (pthread_create(&thread, &attributes, [](void* f) -> void* { (*static_cast<std::function<void()>*>(f))(); return nullptr; }, &load) != 0)
            return std::string("no thread");
        // load and seen live on this stack and are used by the thread, so the join must come
        // before seen is returned.
        pthread_join(thread, nullptr);
        return seen;
    });
    ASSERT_TRUE(answer.has_value()) << "loading crashed";
    // Deep.xml and Hidden.xml account for the two problems, so the refused index file does not add
    // one of its own.
    EXPECT_EQ(*answer, "Good,Next default Good problems 2") << "the nested index file names no default";
    EXPECT_EQ(folder.getChildFile("Deep.xml").loadFileAsString(), deep);
}

TEST_F(RepositoryTest, AFolderPathThatIsAFileIsNeitherReadNorWritten)
{
    writeText(folder, "a file where the folder should be");
    {
        ControlMapRepository repo;
        repo.init(folder);
        EXPECT_FALSE(repo.isInitialised());
        // Without a usable folder the repository still works in memory: add() succeeds, and only
        // saveAll() reports that the configuration could not be written.
        repo.add("A", ControlMap(0, "A"));
        EXPECT_FALSE(repo.saveAll());
    }
    EXPECT_EQ(folder.loadFileAsString(), "a file where the folder should be");

    ControlMapRepository never;
    never.add("A", ControlMap(0, "A"));
    EXPECT_FALSE(never.saveAll()) << "no save folder: nothing can be written, and nothing is";
}

TEST_F(RepositoryTest, NothingToWriteCreatesNoFolder)
{
    {
        ControlMapRepository repo;
        repo.init(folder);
        // Success with nothing to do. The false in the test above means that something was waiting
        // and could not be written.
        EXPECT_TRUE(repo.saveAll());
    }
    EXPECT_FALSE(folder.exists());
}

TEST_F(RepositoryTest, InitActsOnce)
{
    writeConfig("A.xml", configXml("A", " id=\"0\""));
    ControlMapRepository repo;
    repo.init(folder);
    const juce::File other = home.file("elsewhere");
    writeText(other.getChildFile("B.xml"), configXml("B", " id=\"0\""));
    // The second init() is ignored entirely: the save directory stays the first one and B is not
    // loaded. To read another folder, a new repository is needed.
    repo.init(other);
    EXPECT_EQ(repo.getSaveDirectory(), folder);
    EXPECT_EQ(repo.getConfigNames(), juce::StringArray({"A"}));
}

using Singleton = RefCountedSingleton<ControlMapRepository>;

TEST_F(RepositoryTest, SingletonLivesWhileReferencedAndWritesWhenTheLastReferenceGoes)
{
    // The count is shared by the whole process, so this holds only if no earlier test in the same
    // run still keeps a reference.
    EXPECT_FALSE(Singleton::hasInstance());
    {
        Singleton::Ptr first = Singleton::getInstance();
        ASSERT_NE(first, nullptr);
        first->init(folder);
        Singleton::Ptr second = Singleton::getInstance();
        EXPECT_EQ(first.get(), second.get());
        EXPECT_EQ(first->getReferenceCount(), 2);
        first->add("Kept", ControlMap(first->takeAvailableId(), "Kept"));
        // A change made on the object a client holds, which no learn wrote.
        first->get("Kept")->addEntry(T::kCC, 9, 3);
        // One of two references goes. The repository lives on through second, so the pending
        // change to Kept must not be on disk yet.
        first = nullptr;
        EXPECT_TRUE(Singleton::hasInstance());
        EXPECT_FALSE(folder.getChildFile("Kept.xml").loadFileAsString().contains("id=\"9\""));
    }
    EXPECT_FALSE(Singleton::hasInstance());
    // The last reference went at the brace above, which destroyed the repository and wrote the
    // entry that had been added behind its back.
    EXPECT_TRUE(folder.getChildFile("Kept.xml").loadFileAsString().contains("id=\"9\""));

    Singleton::Ptr next = Singleton::getInstance();
    EXPECT_FALSE(next->isInitialised()) << "a new repository, not the old one revived";
    next->init(folder);
    EXPECT_EQ(next->get("Kept")->getControlId(3), 9);
}
} // namespace
