#pragma once

#include <string>
#include <vector>

class KleoVarnVPresets;

// Imports the auto-load folder's new bank files into the preset tree. Its body runs on the
// caller's thread, inside the plug-in's constructor: a small bank is imported there; a large one
// is handed to the instance's background import unread, so that construction takes no longer
// with it than without it (KleoVarnVPresets::loadNewBanksIfNeeded).
class BankAutoLoader
{
public:
    struct File
    {
        std::string path;  // absolute
        std::string name;  // without folder
        std::string stem;  // without folder and extension
    };
    using Files = std::vector<File>;

    BankAutoLoader(KleoVarnVPresets& plugin, Files files, int count);

    // Each listed file that is still new is imported, at once or in the background; a file that
    // cannot be opened is left for the next start.
    void run();

    // A file is new while no bank bears its name, neither the record of imported files nor, when
    // that record cannot be written, the process's memory holds it, and no other instance of the
    // process is importing it: a bank whose own name differs from its file's is still imported
    // only once.
    static bool isNew(const KleoVarnVPresets& plugin, const File& file);

    // A file name as one line of the record of imported files.
    static std::string recordLine(std::string name);

    // The library holds the file's bank already (compared by names, see holdsImportOf).
    static bool importedBefore(KleoVarnVPresets& plugin, const File& file);

    const char* getThreadName() const { return "autoload"; }
    int getCount() const { return m_count; }

private:
    enum class Size
    {
        unreadable,
        small,
        large
    };
    // Small enough to be imported inside construction: a short file of few presets (a file of
    // many small presets costs as many folders and files as one of large ones).
    Size measure(const File& file) const;

    KleoVarnVPresets& m_plugin;
    Files m_files;
    int m_count;
};
