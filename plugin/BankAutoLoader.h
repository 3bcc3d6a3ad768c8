#pragma once

#include <string>
#include <vector>

class KleoVarnVPresets;

// Imports the auto-load folder's new bank files into the preset tree. Its body runs on the
// caller's thread, inside the plug-in's constructor; a bank too large to be written there is
// handed to the instance's background import (KleoVarnVPresets::loadNewBanksIfNeeded).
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

    // Each listed file that is still new is opened, imported and recorded as tried (imported or
    // not); a file that cannot be opened is left for the next start. A large bank is read here
    // and written in the background.
    void run();

    // A file is new while no bank bears its name and neither the record of imported files nor,
    // when that record cannot be written, the process's memory holds it: a bank whose own name
    // differs from its file's is still imported only once.
    static bool isNew(const KleoVarnVPresets& plugin, const File& file);

    // A file name as one line of the record of imported files.
    static std::string recordLine(std::string name);

    const char* getThreadName() const { return "autoload"; }
    int getCount() const { return m_count; }

private:
    // The library holds the file's bank already (compared by names, see holdsImportOf).
    bool importedBefore(const File& file) const;

    KleoVarnVPresets& m_plugin;
    Files m_files;
    int m_count;
};
