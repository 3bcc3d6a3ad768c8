/*
 * Gives the preset code its access to the disk, through JUCE streams for one open file at a time
 * and through direct system calls for the bulk work on banks. Relative paths pass through resolve,
 * which builds them under the product's data folder, while the dialogs hand absolute paths to
 * OpenAbsolute. OpenAbsolute fills either in_ or out_ and sets state_; reads, scans and writes
 * then use that stream until Close ends it. Written data goes to a temporary file that becomes the
 * target only in Close. Listing, deleting, renaming and WriteNewFile need no open file and leave
 * the streams alone.
 */
#include "CJuceFileIO.h"

#include "KleoDiskText.h"

#include "NameToken.h"
#include "PluginDataDirectory.h"
#include "PluginSpecific.h"
#include "UserDialogs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileIOStatus;

namespace
{
// Accepts a name that stands for one entry directly inside a folder. JUCE's getChildFile would
// interpret a slash or ".." and leave that folder, so names are checked here before they are
// joined to it.
bool isPlainComponent(const char* name)
{
    return name != nullptr && *name != '\0' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0
        && std::strchr(name, '/') == nullptr && kleo::disk::isValidUtf8(name);
}

std::filesystem::path toPath(const juce::File& f)
{
    return std::filesystem::path(f.getFullPathName().toStdString());
}

// Looks at the entry itself, not at what a link points to: a link whose target is gone still
// counts as existing. An entry that cannot be examined counts as absent.
bool existsNoFollow(const juce::File& f)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(toPath(f), ec));
}

// The bytes of an open file descriptor up to a bound, through a small buffer.
class BoundedFileBytes
{
public:
    BoundedFileBytes(int fd, off_t bound) : fd_(fd), left_(bound) {}
    // Hands out the next byte, refilling the buffer when it is used up. It answers false at the
    // bound, at the end of the file and after a read error alike.
    bool operator()(unsigned char& c)
    {
        if (at_ == filled_)
        {
            if (left_ <= 0)
                return false;
            ssize_t n;
            // A read interrupted by a signal has delivered nothing and is simply repeated.
            do
                n = ::read(fd_, buffer_, static_cast<size_t>(std::min<off_t>(left_, sizeof buffer_)));
            while (n < 0 && errno == EINTR);
            if (n <= 0)
            {
                // With nothing left to read, later calls answer false without another system call.
                left_ = 0;
                return false;
            }
            left_ -= n;
            filled_ = static_cast<size_t>(n);
            at_ = 0;
        }
        c = buffer_[at_++];
        return true;
    }

private:
    int fd_;
    off_t left_;
    unsigned char buffer_[512];
    size_t filled_ = 0;
    size_t at_ = 0;
};
} // namespace

// The factory lives beside the implementation it makes, so that code built without the GUI
// library (the fuzz targets) can bring a file access of its own.
CCPFileIO* CCPFileIO::GetFileIO(PluginSpecific* product)
{
    // The caller owns the object and deletes it, as FileExists does with its probe.
    return new CJuceFileIO(product);
}

CJuceFileIO::CJuceFileIO(PluginSpecific* product) : CCPFileIO(product) {}

CJuceFileIO::~CJuceFileIO()
{
    // An object dropped while writing still finishes its file: Close moves the temporary to the
    // target unless a write failed.
    if (state_ == kOpen)
        Close();
}

juce::File CJuceFileIO::dataFolder() const
{
    // The empty File is what resolve tests for, so without a product relative paths are refused.
    if (product_ == nullptr)
        return {};
    return PluginDataDirectory::getDataFolder(juce::String::fromUTF8(product_->productFolder.c_str()));
}

// Builds the path component by component below the data folder. Empty parts and "." are skipped,
// so "save//P1/." gives save/P1, and ".." is refused wherever it stands. An empty path or "."
// gives the data folder itself, which is why methods that open or remove something compare the
// result with dataFolder().
bool CJuceFileIO::resolve(const char* relativePath, juce::File& out) const
{
    // Names reach here from files and listings: one that is not UTF-8 names nothing.
    if (relativePath == nullptr || relativePath[0] == '/' || !kleo::disk::isValidUtf8(relativePath))
        return false;
    const auto root = dataFolder();
    if (root == juce::File())
        return false;
    juce::File f = root;
    const std::string rel(relativePath);
    size_t start = 0;
    while (start <= rel.size())
    {
        // find answers npos for the last part; min brings that back to the length, so start
        // becomes size + 1 and the loop ends.
        const size_t end = std::min(rel.find('/', start), rel.size());
        const std::string part = rel.substr(start, end - start);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            f = f.getChildFile(juce::String::fromUTF8(part.c_str()));
        start = end + 1;
    }
    // Set only on success; after a refusal the caller's File is unchanged.
    out = f;
    return true;
}

// Turns an extension into a dialog filter. An ending in "2" also admits the same extension without
// it: ".abc2" becomes "*.abc2;*.abc".
juce::String CJuceFileIO::makeOpenWildcard(const juce::String& extension)
{
    juce::String wildcard = extension;
    if (wildcard.startsWithChar('.'))
        wildcard = "*" + wildcard;
    if (wildcard.endsWithChar('2'))
    {
        const auto withoutTwo = wildcard.dropLastCharacters(1);
        wildcard << ";" << withoutTwo;
    }
    return wildcard;
}

int CJuceFileIO::OpenWithFileDialog(void*, char*, char*, char*)
{
    const auto ext = product_ != nullptr ? juce::String::fromUTF8(product_->extension.c_str()) : juce::String();
    const auto chosen = UserDialogs::get().chooseFileToOpen("Please select the file you want to import...",
                                                            juce::File::getSpecialLocation(juce::File::userHomeDirectory),
                                                            makeOpenWildcard(ext));
    // An empty File means that nothing was chosen, and nothing is opened.
    if (chosen == juce::File())
        return kNotAllowed;
    return OpenAbsolute(chosen.getFullPathName().toRawUTF8(), "r");
}

int CJuceFileIO::NewWithFileDialog(const char* proposedName, const char* extension, char*)
{
    // A given extension wins, even an empty one; only a null pointer falls back to the product's.
    juce::String ext = extension != nullptr ? juce::String::fromUTF8(extension)
                                            : (product_ != nullptr ? juce::String::fromUTF8(product_->extension.c_str())
                                                                   : juce::String());
    // The dialog proposes the name in the home folder; a name is never a path.
    juce::File start = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const juce::String proposed =
        juce::File::createLegalFileName(proposedName != nullptr ? juce::String::fromUTF8(proposedName) : juce::String());
    // "." and ".." would turn the proposal into a folder, so the dialog then starts in the home
    // folder without a name. The extension may come with or without its dot: "Lead" with ".abc" or
    // "abc" gives "Lead.abc".
    if (proposed.isNotEmpty() && proposed != "." && proposed != "..")
        start = start.getChildFile(ext.isEmpty() ? proposed : proposed + "." + ext.trimCharactersAtStart("."));
    const auto chosen = UserDialogs::get().chooseFileToSave("Please select the file you want to export...", start,
                                                            makeOpenWildcard(ext));
    if (chosen == juce::File())
        return kNotAllowed;
    // Setting the extension can change the chosen name, so the question about replacing must be
    // asked for this final name and not for the one the dialog returned.
    const auto file = chosen.withFileExtension(ext);
    if (existsNoFollow(file))
    {
        const bool replace = UserDialogs::get().askOkCancel(
            file.getFileName() + " already exists. Do you want to replace it ?",
            "A file or folder with the same name already exists. Replacing it will overwrite its contents.", "Replace",
            "Cancel");
        if (!replace)
            return kNotAllowed;
    }
    return OpenAbsolute(file.getFullPathName().toRawUTF8(), "wb");
}

int CJuceFileIO::Open(const char* relativePath, const char* mode)
{
    juce::File f;
    // A path that comes out as the data folder itself names no file.
    if (!resolve(relativePath, f) || f == dataFolder())
        return kBadArgument;
    return OpenAbsolute(f.getFullPathName().toRawUTF8(), mode);
}

// Opens one file by its full path. The object must be closed first, or the stream in use would be
// lost. A mode containing "w" starts a new file; any other mode opens for reading.
int CJuceFileIO::OpenAbsolute(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr || state_ == kOpen || !kleo::disk::isValidUtf8(path)
        || !juce::File::isAbsolutePath(juce::String::fromUTF8(path)))
        return kBadArgument;
    const juce::File file(juce::String::fromUTF8(path));

    if (std::strchr(mode, 'w') != nullptr)
    {
        // The target's folder must already exist; it is not created here.
        if (file.isDirectory() || !file.getParentDirectory().isDirectory())
            return kBadArgument;
        // A hidden sibling in the same folder, so that the final move is a rename on one file system.
        auto temp = file.getSiblingFile("." + file.getFileName() + ".kleotmp").getNonexistentSibling(false);
        auto stream = std::make_unique<juce::FileOutputStream>(temp, 32768);
        if (!stream->openedOk())
        {
            stream.reset();
            temp.deleteFile();
            return kBadArgument;
        }
        // The members change only once the stream is open, so a failed open leaves the object
        // closed and ready for another try.
        out_ = std::move(stream);
        target_ = file;
        temporary_ = temp;
        writeFailed_ = false;
        state_ = kOpen;
        return kOk;
    }

    // Regular files only, asked before anything is opened: opening a FIFO blocks until someone
    // writes into it, and a device such as /dev/zero never ends.
    if (!kleo::disk::isRegularFile(toPath(file)))
        return kBadArgument;
    auto fileStream = std::make_unique<juce::FileInputStream>(file);
    if (!fileStream->openedOk())
        return kBadArgument;
    // Every reader ends at the size the file had when it was opened, whatever it is meanwhile.
    const juce::int64 size = fileStream->getTotalLength();
    // Each stream owns the one it wraps, so resetting in_ closes the file as well. The size is
    // held at 0 or more because SubregionStream takes a negative length as no limit at all.
    auto bounded = std::make_unique<juce::SubregionStream>(fileStream.release(), 0, std::max<juce::int64>(size, 0), true);
    in_ = std::make_unique<juce::BufferedInputStream>(bounded.release(), 4096, true);
    state_ = kOpen;
    return kOk;
}

// Gives up the file being written and leaves the target as it was. The stream goes first, so that
// the temporary is closed before it is deleted. state_ is left to the caller.
void CJuceFileIO::discardOutput()
{
    out_.reset();
    if (temporary_ != juce::File())
        temporary_.deleteFile();
    temporary_ = juce::File();
    target_ = juce::File();
}

// Ends the open file. For a written one this is the step that makes it real, so its status must be
// checked: after a failure the temporary is deleted and an earlier target file keeps its contents.
// The object counts as closed either way and can be opened again.
int CJuceFileIO::Close()
{
    int result = kOk;
    if (out_ != nullptr)
    {
        out_->flush();
        // The stream reports a short write while emptying its buffer (a full disk, a size limit)
        // nowhere but in the file's size.
        const bool ok = !writeFailed_ && out_->getStatus().wasOk() && temporary_.getSize() == out_->getPosition();
        // The size check above needs the stream's position, so the stream can be released only
        // now, before the file is renamed or deleted.
        out_.reset();
        if (!ok)
        {
            discardOutput();
            result = kWriteRefused;
        }
        else
        {
            std::error_code ec;
            // Replaces an existing target in one step, so a reader finds either the old file or
            // the complete new one.
            std::filesystem::rename(toPath(temporary_), toPath(target_), ec);
            if (ec)
            {
                discardOutput();
                result = kNotAllowed;
            }
            temporary_ = juce::File();
            target_ = juce::File();
        }
    }
    else if (in_ != nullptr)
    {
        in_.reset();
    }
    else
    {
        return kNothingToClose;
    }
    state_ = kClosed;
    return result;
}

// Answers kOk for success, unlike Read, which answers the count.
int CJuceFileIO::Write(const void* data, int size, int count)
{
    if (out_ == nullptr)
        return kNotAllowed;
    if (size < 0 || count < 0)
        return kBadArgument;
    // Multiplied in 64 bits, as two int factors can overflow: 65536 times 65536 is 2^32.
    const int64_t total = int64_t(size) * int64_t(count);
    if (total == 0)
        return kOk;
    if (data == nullptr)
        return kBadArgument;
    if (!out_->write(data, static_cast<size_t>(total)) || !out_->getStatus().wasOk())
    {
        // Remembered until Close, which then discards the whole file even if later writes succeed.
        writeFailed_ = true;
        return kWriteRefused;
    }
    return kOk;
}

// All or nothing: answers count when every byte arrived, else kEndOfData. The bytes of a partial
// read are consumed all the same, and the position is not set back.
int CJuceFileIO::Read(void* buffer, int size, int count)
{
    if (in_ == nullptr)
        return kNoInput;
    if (size < 0 || count < 0)
        return kBadArgument;
    const int64_t total = int64_t(size) * int64_t(count);
    if (total == 0)
        return count;
    if (buffer == nullptr)
        return kNoInput;
    // The stream's read takes its length as an int.
    if (total > std::numeric_limits<int>::max())
        return kBadArgument;
    const int got = in_->read(buffer, static_cast<int>(total));
    return got == total ? count : kEndOfData;
}

bool CJuceFileIO::IsEof()
{
    // Without an input there is nothing to read, so a loop running until the end stops at once.
    return in_ == nullptr || in_->isExhausted();
}

int CJuceFileIO::Delete(const char* relativePath)
{
    juce::File f;
    if (!resolve(relativePath, f) || f == dataFolder())
        return kNotAllowed;
    // What is already absent counts as deleted, so a clean-up can be repeated.
    if (!existsNoFollow(f))
        return kOk;
    // isDirectory follows links, hence the second test: a link to a folder may be deleted here,
    // and only the link goes. Real folders are left to Rmdir.
    if (f.isDirectory() && !f.isSymbolicLink())
        return kNotAllowed;
    std::error_code ec;
    std::filesystem::remove(toPath(f), ec);
    return ec ? kNotAllowed : kOk;
}

int CJuceFileIO::Mkdir(const char* relativeParent, const char* name)
{
    juce::File parent;
    if (!resolve(relativeParent, parent) || !isPlainComponent(name))
        return kNotAllowed;
    // createDirectory also makes missing parent folders and succeeds when the folder already
    // exists, so kOk does not prove that the folder is new.
    return parent.getChildFile(juce::String::fromUTF8(name)).createDirectory().wasOk() ? kOk : kNotAllowed;
}

int CJuceFileIO::Rmdir(const char* relativePath)
{
    juce::File f;
    // Without the comparison an empty path would remove the whole data folder with everything in
    // it.
    if (!resolve(relativePath, f) || f == dataFolder())
        return kNotAllowed;
    if (!existsNoFollow(f))
        return kOk;
    std::error_code ec;
    // remove_all never follows a symbolic link: a link is removed, its target left alone.
    std::filesystem::remove_all(toPath(f), ec);
    return ec ? kNotAllowed : kOk;
}

int CJuceFileIO::Rename(const char* relativeFolder, const char* oldName, const char* newName)
{
    juce::File folder;
    // Both names must be plain components, so an entry can change its name but not its folder.
    if (!resolve(relativeFolder, folder) || !isPlainComponent(oldName) || !isPlainComponent(newName))
        return kNotAllowed;
    const auto from = folder.getChildFile(juce::String::fromUTF8(oldName));
    const auto to = folder.getChildFile(juce::String::fromUTF8(newName));
    // Never replaces what is there: a rename onto an existing name fails instead of destroying it.
    if (!existsNoFollow(from) || existsNoFollow(to))
        return kNotAllowed;
    std::error_code ec;
    std::filesystem::rename(toPath(from), toPath(to), ec);
    return ec ? kNotAllowed : kOk;
}

// Takes one line, ended by "\n", "\r" or "\r\n", and returns at most keep characters of it; the
// rest is consumed and dropped. An empty line and the end of the input look the same, as both give
// an empty text. The caller must have checked in_.
std::string CJuceFileIO::readLine(size_t keep)
{
    std::string line;
    char c = 0;
    while (in_->read(&c, 1) == 1)
    {
        if (c == '\n')
            break;
        if (c == '\r')
        {
            const auto pos = in_->getPosition();
            char next = 0;
            // A lone "\r" also ends a line, so a following character that is not "\n" belongs to
            // the next line and is given back.
            if (in_->read(&next, 1) == 1 && next != '\n')
                in_->setPosition(pos);
            break;
        }
        if (line.size() < keep)
            line.push_back(c);
    }
    return line;
}

int CJuceFileIO::Gets(int, char* buffer)
{
    if (in_ == nullptr || buffer == nullptr)
        return kNoInput;
    readLine(0);
    return kOk;
}

// Goes through ScanInt, so the result stays within the range of an int even where long is wider. A
// null value still consumes the line.
int CJuceFileIO::ScanLong(long* value)
{
    int v = 0;
    const int r = ScanInt(&v);
    if (r == kOk && value != nullptr)
        *value = v;
    return r;
}

// Reads a number from the start of the next line and consumes the whole line. Text after the
// digits is ignored, so "-12 abc" gives -12, and a line without a number gives 0. An empty line is
// answered with kEndOfData, like the end of the file.
int CJuceFileIO::ScanInt(int* value)
{
    if (state_ != kOpen || value == nullptr || in_ == nullptr)
        return kNotAllowed;
    // Only the leading number matters; the rest of the line is consumed but not kept.
    const std::string line = readLine(64);
    if (line.empty())
        return kEndOfData;
    size_t i = 0;
    // The range from "\t" to "\r" covers tab, line feed, vertical tab, form feed and carriage
    // return.
    while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < line.size() && line[i] == '-')
    {
        negative = true;
        ++i;
    }
    int64_t v = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
    {
        v = v * 10 + (line[i] - '0');
        // Stops growing at 2147483648, one above the largest int, so that v times 10 stays far
        // within 64 bits. The extra one lets "-2147483648" through exactly, while "99999999999"
        // ends as 2147483647 in the clamp below.
        if (v > int64_t(std::numeric_limits<int>::max()) + 1)
            v = int64_t(std::numeric_limits<int>::max()) + 1;
        ++i;
    }
    if (negative)
        v = -v;
    *value = static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return kOk;
}

// Uses the same token reader as ReadNumberedNames, so a name is split in the same way whichever of
// the two reads it. The lambda answers false at the end of the input.
int CJuceFileIO::scanToken(char* buffer, size_t bufferSize)
{
    return scanTokenFrom([this](unsigned char& c) { return in_->read(&c, 1) == 1; }, buffer, bufferSize);
}

int CJuceFileIO::ScanString(char* buffer, size_t bufferSize)
{
    if (state_ != kOpen || buffer == nullptr || bufferSize == 0 || in_ == nullptr)
        return kNotAllowed;
    const int r = scanToken(buffer, bufferSize);
    // A last token that runs up to the end of the file still counts; kEndOfData is answered only
    // when no character was found.
    if (buffer[0] != '\0')
        return kOk;
    return r == kEndOfData ? kEndOfData : kOk;
}

int CJuceFileIO::ScanFloat(float* value)
{
    if (state_ != kOpen || value == nullptr || in_ == nullptr)
        return kNotAllowed;
    char token[512];
    const int r = scanToken(token, sizeof token);
    // *value keeps what it held before.
    if (r == kEndOfData)
        return kEndOfData;
    *value = velmont_atof(token);
    return kOk;
}

int CJuceFileIO::GetPos(long* position)
{
    // Positions exist for reading only; a file open for writing is refused, here and in SetPos.
    if (in_ == nullptr || position == nullptr)
        return kNotAllowed;
    const auto p = in_->getPosition();
    if (p < 0)
        return kNotAllowed;
    *position = static_cast<long>(p);
    return kOk;
}

int CJuceFileIO::SetPos(long position)
{
    if (in_ == nullptr || position < 0)
        return kNotAllowed;
    return in_->setPosition(position) ? kOk : kNotAllowed;
}

void CJuceFileIO::Flush()
{
    // Pushes the buffered bytes into the temporary file; the target does not change before Close.
    if (out_ != nullptr)
        out_->flush();
}

// The common base of the listing and counting methods. A folder that does not exist gives an empty
// list and 0, while a path that resolve refuses gives kNotAllowed. names is emptied first, so no
// old entries survive a failure.
int CJuceFileIO::listNames(const char* relativeFolder, int what, std::vector<std::string>& names)
{
    names.clear();
    juce::File folder;
    if (!resolve(relativeFolder, folder))
        return kNotAllowed;
    if (!folder.isDirectory())
        return 0;
    // Listed as bytes and checked before any becomes a name: one that is not UTF-8 is left out.
    const auto entries = what == juce::File::findFiles         ? kleo::disk::Entries::files
                         : what == juce::File::findDirectories ? kleo::disk::Entries::folders
                                                               : kleo::disk::Entries::filesAndFolders;
    names = kleo::disk::listNames(toPath(folder), entries);
    return static_cast<int>(names.size());
}

int CJuceFileIO::GetNameList(const char* relativeFolder, ListKind kind, std::vector<std::string>& names)
{
    return listNames(relativeFolder, kind == ListKind::files ? juce::File::findFiles : juce::File::findDirectories, names);
}

bool CJuceFileIO::IsSymbolicLink(const char* relativePath)
{
    juce::File f;
    if (!resolve(relativePath, f))
        return false;
    std::error_code ec;
    // Asks about the link itself, so one whose target is missing is still reported as a link.
    return std::filesystem::is_symlink(std::filesystem::symlink_status(toPath(f), ec));
}

int CJuceFileIO::GetNbFiles(const char* relativeFolder)
{
    std::vector<std::string> names;
    return listNames(relativeFolder, juce::File::findFiles, names);
}

int CJuceFileIO::GetNbDir(const char* relativeFolder)
{
    std::vector<std::string> names;
    return listNames(relativeFolder, juce::File::findDirectories, names);
}

// Copies names into the caller's buffers, each of which must hold kNameBufferSize bytes. The
// answer is the number found, not the number copied: with a maximum of 4 and 10 entries, 4 are
// copied and 10 is answered, which tells the caller that the list was cut.
int CJuceFileIO::copyList(const char* relativeFolder, int what, int maximum, char** names)
{
    if (names == nullptr)
        return kNoInput;
    std::vector<std::string> found;
    const int n = listNames(relativeFolder, what, found);
    if (n < 0)
        return n;
    const int copies = std::min(std::max(maximum, 0), n);
    for (int i = 0; i < copies; ++i)
    {
        // A null entry skips its name; the following names keep their positions.
        if (names[i] == nullptr)
            continue;
        const size_t len = std::min(found[size_t(i)].size(), kNameBufferSize - 1);
        std::memcpy(names[i], found[size_t(i)].data(), len);
        names[i][len] = '\0';
    }
    return n;
}

int CJuceFileIO::GetFileList(const char* relativeFolder, int maximum, char** names)
{
    return copyList(relativeFolder, juce::File::findFiles, maximum, names);
}

int CJuceFileIO::GetDirList(const char* relativeFolder, int maximum, char** names)
{
    return copyList(relativeFolder, juce::File::findDirectories, maximum, names);
}

int CJuceFileIO::GetAllList(const char* relativeFolder, int maximum, char** names)
{
    return copyList(relativeFolder, juce::File::findFilesAndDirectories, maximum, names);
}

void CJuceFileIO::GetSavePath(std::string& out)
{
    // Without a product this is an empty text.
    out = dataFolder().getFullPathName().toStdString();
}

// The files of an imported bank: one write each, no flush to the disk per file (ten thousand
// presets took ten thousand waits for it), and SyncFolder on the bank's folder before the bank's
// name file, written and flushed last, makes the bank visible.
int CJuceFileIO::WriteNewFile(const std::string& relativePath, const std::string& bytes)
{
    juce::File f;
    if (!resolve(relativePath.c_str(), f) || f == dataFolder())
        return kNotAllowed;
    const std::string path = f.getFullPathName().toStdString();
    // O_EXCL makes the call fail when the name is taken, even by a link, so an existing file is
    // never overwritten. The data goes straight to its final name, without the temporary that
    // OpenAbsolute uses.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return kBadArgument;
    size_t done = 0;
    while (done < bytes.size())
    {
        // write may take only part of the data, so the loop goes on from done. A signal before the
        // first byte repeats the call; any other failure leaves done short of the size, which is
        // tested below.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only on close, so its result counts too.
    const bool closed = ::close(fd) == 0;
    if (done != bytes.size() || !closed)
    {
        // The caller may tell the user why (a full disk): the clean-up keeps the write's errno.
        const int error = errno;
        ::unlink(path.c_str());
        errno = error;
        return kWriteRefused;
    }
    return kOk;
}

int CJuceFileIO::SyncFolder(const char* relativeFolder)
{
    juce::File f;
    if (!resolve(relativeFolder, f))
        return kNotAllowed;
    // O_DIRECTORY refuses anything but a folder, and reading rights are enough for fsync.
    const int fd = ::open(f.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return kNotAllowed;
    // The folder's own entries only: a sync of the whole file system (syncfs) waited here for
    // every other program's writes, seconds on a busy disk. The bank's files are a copy of an
    // exchange file the user still has.
    const int r = ::fsync(fd);
    ::close(fd);
    return r == 0 ? kOk : kNotAllowed;
}

// Reads the names of the folders numbered from 0 upwards and stops at the first one that is
// missing or has no usable name file, so names[k] belongs to number k. With letter 'P' and folders
// P0, P1 and P3 the answer is 2. A bad argument or a missing folder gives 0 and an empty list.
int CJuceFileIO::ReadNumberedNames(const std::string& relativeFolder, char letter, const char* nameFile,
                                   bool secondToken, int maximum, std::vector<NumberedName>& names)
{
    names.clear();
    juce::File folder;
    if (nameFile == nullptr || !isPlainComponent(nameFile) || !resolve(relativeFolder.c_str(), folder))
        return 0;
    // The folder is opened once and each entry is looked up relative to it, which spares resolving
    // the full path again for every number.
    const int dir = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    // Room for the letter, the ten digits of the largest int and the closing zero.
    char entry[32];
    std::string nameFilePath;
    for (int k = 0; k < maximum; ++k)
    {
        std::snprintf(entry, sizeof entry, "%c%d", letter, k);
        struct stat st{};
        // The numbered folder itself is never followed when it is a link; the name file is read
        // only when it is a regular file (the open of a FIFO would wait, a device never end).
        if (::fstatat(dir, entry, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode))
            break;
        nameFilePath.assign(entry).append("/").append(nameFile);
        if (::fstatat(dir, nameFilePath.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))
            break;
        // The entry may have changed since it was looked at: with O_NONBLOCK the open of a FIFO
        // returns at once, and O_NOCTTY keeps a terminal from becoming the controlling one.
        const int fd = ::openat(dir, nameFilePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            break;
        // As every reader here, it ends at the size the file had when it was looked at.
        BoundedFileBytes bytes(fd, st.st_size);
        char token[513];
        NumberedName name;
        // The status is not used: a name file without a token still adds its entry, or the later
        // names would move to wrong numbers.
        scanTokenFrom(bytes, token, sizeof token);
        name.first = token;
        if (secondToken)
        {
            // Continues in the same bytes, right after the first token.
            scanTokenFrom(bytes, token, sizeof token);
            name.second = token;
        }
        ::close(fd);
        names.push_back(std::move(name));
    }
    ::close(dir);
    return static_cast<int>(names.size());
}
