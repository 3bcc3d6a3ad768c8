/*
 * Keeps a folder tree in two static containers and serves file access calls from it. MemoryFileIO
 * works on its own copy of one file: OpenAbsolute loads the bytes or starts an empty buffer, the
 * reading and writing calls act on that buffer, and Close stores what was written under the path.
 * Written data therefore reaches other readers only after Close. The folder and listing calls, and
 * Delete, need no open file and work straight on the shared tree.
 */
#include "MemoryFileIO.h"

#include "NameToken.h"

#include <cstring>

namespace
{
// Strictly below: a folder is not under itself. The slash test keeps out a sibling with the same
// beginning: "a/x" is under "a", "ab/x" is not. An empty folder stands for the root and holds
// every path.
bool under(const std::string& path, const std::string& folder)
{
    return folder.empty() ? true : path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                                       && path[folder.size()] == '/';
}

// The name directly inside folder on the way to path, or "" when path is not below it.
std::string childOf(const std::string& path, const std::string& folder)
{
    if (!under(path, folder))
        return {};
    const std::string rest = folder.empty() ? path : path.substr(folder.size() + 1);
    return rest.substr(0, rest.find('/'));
}
} // namespace

std::map<std::string, std::string>& MemoryDisk::files()
{
    static std::map<std::string, std::string> f;
    return f;
}

std::set<std::string>& MemoryDisk::folders()
{
    static std::set<std::string> d;
    return d;
}

void MemoryDisk::clear()
{
    files().clear();
    folders().clear();
}

// Defines the base class's factory, so code that asks CCPFileIO for a file access gets the memory
// one. It comes from new, and deleting it also closes it.
CCPFileIO* CCPFileIO::GetFileIO(PluginSpecific* product)
{
    return new MemoryFileIO(product);
}

int MemoryFileIO::OpenAbsolute(const char* path, const char* mode)
{
    // State 0 means open: an object holds one file at a time and must be closed before the next
    // open.
    if (path == nullptr || mode == nullptr || state_ == 0)
        return -1;
    path_ = path;
    if (std::strchr(mode, 'w') != nullptr)
    {
        writing_ = true;
        data_.clear();
    }
    else
    {
        const auto it = MemoryDisk::files().find(path_);
        if (it == MemoryDisk::files().end())
            return -1;
        // A copy, so later changes to the tree do not reach a file already being read.
        data_ = it->second;
        pos_ = 0;
        reading_ = true;
    }
    state_ = 0;
    return 0;
}

int MemoryFileIO::Close()
{
    if (writing_)
        MemoryDisk::files()[path_] = data_;
    else if (!reading_)
        return -20;
    writing_ = reading_ = false;
    data_.clear();
    state_ = 2;
    return 0;
}

int MemoryFileIO::Write(const void* data, int size, int count)
{
    if (!writing_)
        return -21;
    if (size < 0 || count < 0)
        return -1;
    data_.append(static_cast<const char*>(data), size_t(size) * size_t(count));
    return 0;
}

int MemoryFileIO::Read(void* buffer, int size, int count)
{
    if (!reading_)
        return -14;
    if (size < 0 || count < 0)
        return -1;
    const size_t total = size_t(size) * size_t(count);
    if (total == 0)
        return count;
    // pos_ never exceeds data_.size() while reading, so the subtraction cannot wrap. With 10 bytes
    // left and 16 asked for, the 10 are copied, pos_ moves to the end and the call returns -27.
    const size_t n = std::min(total, data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n == total ? count : -27;
}

int MemoryFileIO::Delete(const char* path)
{
    MemoryDisk::files().erase(path);
    return 0;
}

int MemoryFileIO::Mkdir(const char* parent, const char* name)
{
    std::string p = std::string(parent) + (*parent ? "/" : "") + name;
    // Records the parents too: "a/b" with "c" inserts "a", "a/b" and "a/b/c".
    for (size_t i = 0; i <= p.size(); ++i)
        if (i == p.size() || p[i] == '/')
            MemoryDisk::folders().insert(p.substr(0, i));
    return 0;
}

int MemoryFileIO::Rmdir(const char* path)
{
    const std::string p = path;
    for (auto it = MemoryDisk::files().begin(); it != MemoryDisk::files().end();)
        it = under(it->first, p) ? MemoryDisk::files().erase(it) : std::next(it);
    for (auto it = MemoryDisk::folders().begin(); it != MemoryDisk::folders().end();)
        it = (*it == p || under(*it, p)) ? MemoryDisk::folders().erase(it) : std::next(it);
    return 0;
}

int MemoryFileIO::Rename(const char* folder, const char* oldName, const char* newName)
{
    const std::string from = std::string(folder) + "/" + oldName;
    const std::string to = std::string(folder) + "/" + newName;
    if (MemoryDisk::folders().count(to) || MemoryDisk::files().count(to) || !MemoryDisk::folders().count(from))
        return -21;
    // Keys of a map or set cannot be changed in place, so both are rebuilt and then moved in.
    // Renaming "u/A" to "u/B" turns "u/A/x" into "u/B" plus "/x"; other paths keep their key.
    std::map<std::string, std::string> files;
    for (const auto& [k, v] : MemoryDisk::files())
        files[under(k, from) ? to + k.substr(from.size()) : k] = v;
    std::set<std::string> folders;
    for (const auto& d : MemoryDisk::folders())
        folders.insert((d == from || under(d, from)) ? to + d.substr(from.size()) : d);
    MemoryDisk::files() = std::move(files);
    MemoryDisk::folders() = std::move(folders);
    return 0;
}

int MemoryFileIO::next(unsigned char& c)
{
    if (pos_ >= data_.size())
        return 0;
    c = static_cast<unsigned char>(data_[pos_++]);
    return 1;
}

// Ends at "\n", "\r\n" or a lone "\r" and consumes that ending. An empty line and the end of the
// data both give "", which ScanInt reports as -27.
std::string MemoryFileIO::readLine()
{
    std::string line;
    unsigned char c = 0;
    while (next(c))
    {
        if (c == '\n')
            break;
        if (c == '\r')
        {
            if (pos_ < data_.size() && data_[pos_] == '\n')
                ++pos_;
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    return line;
}

int MemoryFileIO::Gets(int, char* buffer)
{
    if (!reading_ || buffer == nullptr)
        return -14;
    readLine();
    return 0;
}

int MemoryFileIO::ScanInt(int* value)
{
    if (!reading_ || value == nullptr)
        return -21;
    const std::string line = readLine();
    if (line.empty())
        return -27;
    *value = std::atoi(line.c_str());
    return 0;
}

int MemoryFileIO::ScanLong(long* value)
{
    int v = 0;
    const int r = ScanInt(&v);
    if (r == 0)
        *value = v;
    return r;
}

int MemoryFileIO::scanToken(char* buffer, size_t size)
{
    return scanTokenFrom([this](unsigned char& c) { return next(c); }, buffer, size);
}

int MemoryFileIO::ScanString(char* buffer, size_t size)
{
    if (!reading_ || buffer == nullptr || size == 0)
        return -21;
    const int r = scanToken(buffer, size);
    // A token that was read counts even when scanToken reports -27; only an empty buffer with -27
    // is passed on as a failure.
    return buffer[0] != '\0' ? 0 : (r == -27 ? -27 : 0);
}

int MemoryFileIO::ScanFloat(float* value)
{
    if (!reading_ || value == nullptr)
        return -21;
    char token[512];
    if (scanToken(token, sizeof token) == -27)
        return -27;
    *value = velmont_atof(token);
    return 0;
}

int MemoryFileIO::GetPos(long* position)
{
    if (!reading_)
        return -21;
    *position = static_cast<long>(pos_);
    return 0;
}

int MemoryFileIO::SetPos(long position)
{
    // A position equal to the size is allowed: it is the end, where the next read finds nothing.
    if (!reading_ || position < 0 || size_t(position) > data_.size())
        return -21;
    pos_ = size_t(position);
    return 0;
}

int MemoryFileIO::GetNameList(const char* folder, ListKind kind, std::vector<std::string>& names)
{
    names.clear();
    // The set sorts the names and drops the duplicates that several files in one folder give.
    std::set<std::string> found;
    const std::string f = folder;
    if (kind == ListKind::files)
    {
        for (const auto& [k, v] : MemoryDisk::files())
            if (under(k, f) && k.find('/', f.empty() ? 0 : f.size() + 1) == std::string::npos)
                found.insert(childOf(k, f));
    }
    else
    {
        for (const auto& d : MemoryDisk::folders())
            if (auto c = childOf(d, f); !c.empty())
                found.insert(c);
        // A folder needs no Mkdir to be listed: a file deeper down implies it. The length test
        // tells folders from files: in "u", "u/A/x" has 5 characters, more than 2 + 1 for "A", so
        // "A" is a folder; "u/x" has just 3.
        for (const auto& [k, v] : MemoryDisk::files())
            if (auto c = childOf(k, f); !c.empty() && k.size() > (f.empty() ? 0 : f.size() + 1) + c.size())
                found.insert(c);
    }
    names.assign(found.begin(), found.end());
    return static_cast<int>(names.size());
}

int MemoryFileIO::copyList(const char* folder, ListKind kind, int maximum, char** names)
{
    if (names == nullptr)
        return -14;
    std::vector<std::string> found;
    GetNameList(folder, kind, found);
    for (int i = 0; i < maximum && i < static_cast<int>(found.size()); ++i)
    {
        std::strncpy(names[i], found[size_t(i)].c_str(), kNameBufferSize - 1);
        names[i][kNameBufferSize - 1] = '\0';
    }
    // The number found, not the number copied, so a result above maximum tells the caller that the
    // list was cut.
    return static_cast<int>(found.size());
}

int MemoryFileIO::GetNbFiles(const char* folder)
{
    std::vector<std::string> n;
    return GetNameList(folder, ListKind::files, n);
}

int MemoryFileIO::GetNbDir(const char* folder)
{
    std::vector<std::string> n;
    return GetNameList(folder, ListKind::folders, n);
}

int MemoryFileIO::GetFileList(const char* folder, int maximum, char** names)
{
    return copyList(folder, ListKind::files, maximum, names);
}

int MemoryFileIO::GetDirList(const char* folder, int maximum, char** names)
{
    return copyList(folder, ListKind::folders, maximum, names);
}

int MemoryFileIO::GetAllList(const char* folder, int maximum, char** names)
{
    const int files = copyList(folder, ListKind::files, maximum, names);
    return files + GetNbDir(folder);
}
