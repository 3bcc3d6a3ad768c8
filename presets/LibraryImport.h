#pragma once

#include <memory>
#include <string>

class CBank;
class PluginSpecific;
class PresetTree;

// A bank read from an exchange file joining the library, as the user's import and the auto-load
// folder's both do it: under a name no other bank has, as the tree will read it back, and sorted
// into the tree. Also whether the library holds a bank that is such a file imported before.
// Main thread (they edit or walk the live tree).
class LibraryImport
{
public:
    // The longest name a name field holds (24 bytes with the NUL).
    static constexpr std::size_t kMaxName = 23;

    // The first token of a text as the tree reads a name file back (firstTokenOf, NameToken.h).
    static std::string FirstToken(const std::string& text);

    // The bank's own first word when it fits and no bank bears it; else that word (or "Default")
    // cut to fit with the first number after it that no bank bears.
    static std::string UniqueBankName(const PresetTree& tree, const std::string& requested);

    // Holds the library (PresetTree::WriteScope), writes the bank's folders (or moves writtenFolder,
    // a folder CBank wrote elsewhere in the data folder, into the library), names it uniquely and
    // adds it to the tree, which tells its listeners. 0, or 1 when nothing joined.
    static int AddBank(PresetTree& tree, PluginSpecific* product, std::unique_ptr<CBank> bank,
                       const std::string* writtenFolder = nullptr);

    // Whether the tree holds a bank that is this exchange file imported before: named as the
    // file's bank (or that name and a number, as an import names it), with the same sub-banks
    // holding presets of the same names (compared as sets: later edits sort them).
    static bool Holds(const PresetTree& tree, const CBank& parsed);
};
