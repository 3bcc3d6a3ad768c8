#pragma once

// Our reference-counted property list: dictionaries, arrays, strings, data, integers, reals and
// booleans, written and read as an XML property list. It carries a unit's class info (its saved
// state), its view record, names and preset arrays across the component entry.
//
// Every shared object that speaks to another (a host and the bridges it loads) links its own
// private copy of this code. So objects are plain records whose memory comes from the C library's
// allocator, never from a C++ container: one copy may read, change or free what another made.
// Counts are atomic; an object is otherwise not guarded, and one thread at a time may change it.
//
// Ownership follows the create rule: a function that makes or copies an object answers it with one
// reference, which the caller gives back with plistRelease. Getters answer borrowed objects.

#include "AUTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum class PlistType : std::uint32_t
{
    Dictionary = 1,
    Array,
    String,
    Data,
    Integer,
    Real,
    Boolean,
};

// ---- life -------------------------------------------------------------------------------------

PlistRef plistRetain(PlistRef object);         // null stays null
void plistRelease(PlistRef object);            // null is ignored
PlistType plistType(PlistRef object);
std::int32_t plistRetainCount(PlistRef object);

// ---- values (null when memory runs out) ---------------------------------------------------------

PlistRef plistNewString(const char* utf8);
PlistRef plistNewString(const char* bytes, std::size_t length);
PlistRef plistNewData(const void* bytes, std::size_t length);
PlistRef plistNewInteger(std::int64_t value);
PlistRef plistNewReal(double value);
PlistRef plistNewBoolean(bool value);

// Always terminated; "" for an object that is no string.
const char* plistString(PlistRef object);
std::size_t plistStringLength(PlistRef object);
// Null and 0 for an object that is no data.
const std::uint8_t* plistDataBytes(PlistRef object);
std::size_t plistDataLength(PlistRef object);
// An integer, real or boolean as a number; false for anything else.
bool plistNumber(PlistRef object, std::int64_t* value);
bool plistNumber(PlistRef object, double* value);

// ---- containers ---------------------------------------------------------------------------------

PlistRef plistNewDictionary();
PlistRef plistNewArray();

std::size_t plistCount(PlistRef container);       // entries of a dictionary or an array
// Retains the value; a key already present has its value replaced. False for a non-dictionary,
// a null key or value, or when memory runs out.
bool plistDictSet(PlistRef dict, const char* key, PlistRef value);
PlistRef plistDictGet(PlistRef dict, const char* key);
bool plistDictRemove(PlistRef dict, const char* key);
const char* plistDictKeyAt(PlistRef dict, std::size_t index);
PlistRef plistDictValueAt(PlistRef dict, std::size_t index);
bool plistArrayAppend(PlistRef array, PlistRef value);
PlistRef plistArrayAt(PlistRef array, std::size_t index);

// A deep copy (new containers, shared leaves are copied too).
PlistRef plistCopy(PlistRef object);
// Same type and value, containers compared entry by entry (dictionaries by key, in any order).
bool plistEqual(PlistRef a, PlistRef b);

// ---- XML ----------------------------------------------------------------------------------------

// The XML property list text of the object, with its header and document type.
std::string plistToXML(PlistRef object);

// Reads an XML property list. Null, with a reason in `error` when given, for text that is no
// property list of the kinds above, nests deeper than kPlistMaxDepth, or holds more than
// kPlistMaxObjects objects.
constexpr int kPlistMaxDepth = 64;
constexpr std::size_t kPlistMaxObjects = 1 << 20;
PlistRef plistFromXML(const char* text, std::size_t length, std::string* error = nullptr);

// Owns one reference; for code that builds or reads lists.
class PlistHolder
{
public:
    PlistHolder() = default;
    explicit PlistHolder(PlistRef owned) : object(owned) {}
    ~PlistHolder() { plistRelease(object); }
    PlistHolder(PlistHolder&& other) noexcept : object(other.release()) {}
    PlistHolder& operator=(PlistHolder&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    PlistHolder(const PlistHolder&) = delete;
    PlistHolder& operator=(const PlistHolder&) = delete;

    PlistRef get() const { return object; }
    PlistRef release()
    {
        PlistRef r = object;
        object = nullptr;
        return r;
    }
    void reset(PlistRef owned = nullptr)
    {
        plistRelease(object);
        object = owned;
    }
    explicit operator bool() const { return object != nullptr; }

private:
    PlistRef object = nullptr;
};
