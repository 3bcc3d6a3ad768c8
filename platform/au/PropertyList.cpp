/*
 * Builds, reads and changes reference-counted property list values, and converts them to and from
 * XML. Each value is one tagged record: constructors hand it out with a count of one, containers
 * take their own reference to what is put in them, and the last release destroys a container's
 * contents in turn. The writer walks a value recursively and appends to a single string. The
 * reader is a recursive descent parser whose methods share one cursor into the caller's text and
 * one error slot; it builds its result through the same constructors and append functions. Lookups
 * lend out pointers without retaining them.
 */
#include "PropertyList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

// The record every copy of this code agrees on; its memory and everything it points to come from
// malloc, so that whichever copy drops the last reference can free it.
struct PlistObject
{
    // Must equal kMagic for the record to count as live; the type checks in is(), plistRelease,
    // plistCopy and the XML writer test it before going near the union.
    std::uint32_t magic;
    PlistType type;
    // Set to 1 by make and from then on touched only through the atomic builtins, because
    // references may be taken and dropped on different threads.
    std::int32_t refCount;
    std::uint32_t reserved;
    // `type` decides which member may be read. make zeroes the record, so a fresh container starts
    // with null pointers, a zero count and a zero capacity, which is what the grow functions
    // expect.
    union
    {
        struct
        {
            char* bytes;                 // terminated; `length` excludes the terminator
            std::size_t length;
        } string;
        struct
        {
            // Null when `length` is 0, so code that passes this pointer on has to check the length
            // first.
            std::uint8_t* bytes;
            std::size_t length;
        } data;
        std::int64_t integer;
        double real;
        bool boolean;
        struct
        {
            // Holds one reference per slot below `count`; slots from `count` up to `capacity` are
            // uninitialised.
            PlistRef* items;
            std::size_t count;
            std::size_t capacity;
        } array;
        struct
        {
            // Runs parallel to `values`: keys[i] names values[i], and both share one count and one
            // capacity. Keys are malloc'd terminated strings with no stored length, so a key
            // cannot contain a zero byte.
            char** keys;
            PlistRef* values;
            std::size_t count;
            std::size_t capacity;
        } dict;
    } u;
};

namespace
{
constexpr std::uint32_t kMagic = 0x6B706C73;   // "kpls"

// The caller receives the single initial reference. calloc matters here: the container
// constructors add nothing to the zeroed union, and plistNewData leaves `bytes` null for empty
// data.
PlistObject* make(PlistType type)
{
    auto* o = static_cast<PlistObject*>(std::calloc(1, sizeof(PlistObject)));
    if (o == nullptr)
        return nullptr;
    o->magic = kMagic;
    o->type = type;
    o->refCount = 1;
    return o;
}

// Accepts null, so the public accessors can use it as their only guard before reading the union
// member that belongs to `type`.
bool is(PlistRef o, PlistType type)
{
    return o != nullptr && o->magic == kMagic && o->type == type;
}

// Copies `length` bytes and adds a terminator, so zero bytes inside the text survive while the
// result still works as a C string. The result is malloc'd and belongs to the caller.
char* duplicate(const char* bytes, std::size_t length)
{
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr)
        return nullptr;
    if (length > 0)
        std::memcpy(copy, bytes, length);
    copy[length] = 0;
    return copy;
}

// Runs once the count has reached zero. Children are released rather than freed, since others may
// still hold them; a child whose last reference was here is destroyed recursively.
void destroy(PlistObject* o)
{
    switch (o->type)
    {
    case PlistType::String: std::free(o->u.string.bytes); break;
    case PlistType::Data: std::free(o->u.data.bytes); break;
    case PlistType::Array:
        for (std::size_t i = 0; i < o->u.array.count; ++i)
            plistRelease(o->u.array.items[i]);
        std::free(o->u.array.items);
        break;
    case PlistType::Dictionary:
        for (std::size_t i = 0; i < o->u.dict.count; ++i)
        {
            std::free(o->u.dict.keys[i]);
            plistRelease(o->u.dict.values[i]);
        }
        std::free(o->u.dict.keys);
        std::free(o->u.dict.values);
        break;
    default: break;
    }
    o->magic = 0;
    std::free(o);
}

// Makes room for at least one more item, doubling from 4 to 8 to 16 and so on. If realloc fails,
// the old block and capacity stay as they were and the array remains usable.
bool growArray(PlistObject* a)
{
    if (a->u.array.count < a->u.array.capacity)
        return true;
    const std::size_t capacity = a->u.array.capacity ? a->u.array.capacity * 2 : 4;
    auto* items = static_cast<PlistRef*>(std::realloc(a->u.array.items, capacity * sizeof(PlistRef)));
    if (items == nullptr)
        return false;
    a->u.array.items = items;
    a->u.array.capacity = capacity;
    return true;
}

bool growDict(PlistObject* d)
{
    if (d->u.dict.count < d->u.dict.capacity)
        return true;
    const std::size_t capacity = d->u.dict.capacity ? d->u.dict.capacity * 2 : 4;
    auto* keys = static_cast<char**>(std::realloc(d->u.dict.keys, capacity * sizeof(char*)));
    if (keys == nullptr)
        return false;
    // Stored at once because realloc may already have freed the old block. If growing `values`
    // then fails, `capacity` keeps its old figure, so the larger key block does no harm and the
    // next call simply tries both again.
    d->u.dict.keys = keys;
    auto* values = static_cast<PlistRef*>(std::realloc(d->u.dict.values, capacity * sizeof(PlistRef)));
    if (values == nullptr)
        return false;
    d->u.dict.values = values;
    d->u.dict.capacity = capacity;
    return true;
}

// Appends without looking for the key; the reader settles duplicates itself.
bool dictAppend(PlistObject* d, const char* key, std::size_t keyLength, PlistRef value)
{
    // Both steps that can fail come before the dictionary is changed, so a false return leaves the
    // entries and the count as they were and takes no reference to `value`.
    if (!growDict(d))
        return false;
    char* k = duplicate(key, keyLength);
    if (k == nullptr)
        return false;
    d->u.dict.keys[d->u.dict.count] = k;
    d->u.dict.values[d->u.dict.count] = plistRetain(value);
    ++d->u.dict.count;
    return true;
}

// Linear search by strcmp; gives the index, or -1 when the key is absent. The caller must already
// have checked that `d` is a dictionary and `key` is not null.
long findKey(PlistRef d, const char* key)
{
    for (std::size_t i = 0; i < d->u.dict.count; ++i)
        if (std::strcmp(d->u.dict.keys[i], key) == 0)
            return static_cast<long>(i);
    return -1;
}
} // namespace

// ---- life ------------------------------------------------------------------------------------------

PlistRef plistRetain(PlistRef object)
{
    // Relaxed order is enough: whoever retains already holds a reference, so the record cannot
    // vanish meanwhile and nothing else is published by the increment.
    if (object != nullptr)
        __atomic_add_fetch(&object->refCount, 1, __ATOMIC_RELAXED);
    return object;
}

void plistRelease(PlistRef object)
{
    // Null and records without the magic number are ignored.
    if (object == nullptr || object->magic != kMagic)
        return;
    // Acquire-release order makes everything other threads did to the record before dropping their
    // references visible to the thread that destroys it.
    if (__atomic_sub_fetch(&object->refCount, 1, __ATOMIC_ACQ_REL) == 0)
        destroy(object);
}

PlistType plistType(PlistRef object)
{
    // Null gives the zero value of PlistType, so a caller who must tell null from a real type has
    // to test for it separately.
    return object != nullptr ? object->type : PlistType{};
}

// A snapshot only: another thread may change the count before the caller looks at the result. Null
// reports 0.
std::int32_t plistRetainCount(PlistRef object)
{
    return object != nullptr ? __atomic_load_n(&object->refCount, __ATOMIC_RELAXED) : 0;
}

// ---- values ------------------------------------------------------------------------------------------

PlistRef plistNewString(const char* utf8)
{
    return plistNewString(utf8, utf8 != nullptr ? std::strlen(utf8) : 0);
}

// Null `bytes` gives an empty string whatever `length` says. With a pointer, exactly `length`
// bytes are taken, zero bytes included, and the input needs no terminator.
PlistRef plistNewString(const char* bytes, std::size_t length)
{
    PlistObject* o = make(PlistType::String);
    if (o == nullptr)
        return nullptr;
    o->u.string.bytes = duplicate(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
    o->u.string.length = bytes != nullptr ? length : 0;
    if (o->u.string.bytes == nullptr)
    {
        // A plain free is enough, as the record owns nothing yet and nobody else has seen it.
        std::free(o);
        return nullptr;
    }
    return o;
}

PlistRef plistNewData(const void* bytes, std::size_t length)
{
    PlistObject* o = make(PlistType::Data);
    if (o == nullptr)
        return nullptr;
    // Zero length skips the allocation, because malloc(0) may return null and would then look like
    // a failure.
    if (length > 0)
    {
        o->u.data.bytes = static_cast<std::uint8_t*>(std::malloc(length));
        if (o->u.data.bytes == nullptr)
        {
            std::free(o);
            return nullptr;
        }
        // A null source with a non-zero length asks for a zero-filled buffer of that size.
        if (bytes != nullptr)
            std::memcpy(o->u.data.bytes, bytes, length);
        else
            std::memset(o->u.data.bytes, 0, length);
    }
    o->u.data.length = length;
    return o;
}

PlistRef plistNewInteger(std::int64_t value)
{
    PlistObject* o = make(PlistType::Integer);
    if (o != nullptr)
        o->u.integer = value;
    return o;
}

PlistRef plistNewReal(double value)
{
    PlistObject* o = make(PlistType::Real);
    if (o != nullptr)
        o->u.real = value;
    return o;
}

PlistRef plistNewBoolean(bool value)
{
    PlistObject* o = make(PlistType::Boolean);
    if (o != nullptr)
        o->u.boolean = value;
    return o;
}

// The pointer belongs to the object and is good only while the object lives. Null or another type
// gives an empty string rather than null, so the result can be used without a check; use
// plistStringLength if the text may hold zero bytes.
const char* plistString(PlistRef object)
{
    return is(object, PlistType::String) ? object->u.string.bytes : "";
}

std::size_t plistStringLength(PlistRef object)
{
    return is(object, PlistType::String) ? object->u.string.length : 0;
}

const std::uint8_t* plistDataBytes(PlistRef object)
{
    return is(object, PlistType::Data) ? object->u.data.bytes : nullptr;
}

std::size_t plistDataLength(PlistRef object)
{
    return is(object, PlistType::Data) ? object->u.data.length : 0;
}

// Converts integers, booleans (1 or 0) and reals, and leaves *value alone when it returns false.
// Reals lose their fraction toward zero, so -2.9 becomes -2. The 9.2e18 bound lies just under
// 2^63, about 9.223e18, and together with the finite test keeps the cast inside the range where it
// is defined.
bool plistNumber(PlistRef object, std::int64_t* value)
{
    if (value == nullptr)
        return false;
    if (is(object, PlistType::Integer))
        *value = object->u.integer;
    else if (is(object, PlistType::Boolean))
        *value = object->u.boolean ? 1 : 0;
    else if (is(object, PlistType::Real) && std::isfinite(object->u.real) &&
             std::fabs(object->u.real) < 9.2e18)
        *value = static_cast<std::int64_t>(object->u.real);
    else
        return false;
    return true;
}

// Takes the same three types but, unlike the integer overload, passes NaN and infinities through.
// Integers beyond 2^53 may be rounded to the nearest double.
bool plistNumber(PlistRef object, double* value)
{
    if (value == nullptr)
        return false;
    if (is(object, PlistType::Real))
        *value = object->u.real;
    else if (is(object, PlistType::Integer))
        *value = static_cast<double>(object->u.integer);
    else if (is(object, PlistType::Boolean))
        *value = object->u.boolean ? 1.0 : 0.0;
    else
        return false;
    return true;
}

// ---- containers ----------------------------------------------------------------------------------------

PlistRef plistNewDictionary()
{
    return make(PlistType::Dictionary);
}

PlistRef plistNewArray()
{
    return make(PlistType::Array);
}

std::size_t plistCount(PlistRef container)
{
    if (is(container, PlistType::Dictionary))
        return container->u.dict.count;
    if (is(container, PlistType::Array))
        return container->u.array.count;
    return 0;
}

// Adds or replaces an entry. The dictionary takes its own reference, so the caller still has to
// release the one it holds. A null value is refused; plistDictRemove is the way to delete a key.
bool plistDictSet(PlistRef dict, const char* key, PlistRef value)
{
    if (!is(dict, PlistType::Dictionary) || key == nullptr || value == nullptr)
        return false;
    const long at = findKey(dict, key);
    if (at >= 0)
    {
        // Retain before release: if the same value is set again and the dictionary holds its only
        // reference, releasing first would destroy it before it was stored back.
        plistRetain(value);
        plistRelease(dict->u.dict.values[at]);
        dict->u.dict.values[at] = value;
        return true;
    }
    return dictAppend(dict, key, std::strlen(key), value);
}

// The result is borrowed: it is not retained and stays valid only as long as the dictionary holds
// it, so retain it before replacing or removing the entry. Null means that the key is absent or
// the arguments do not fit.
PlistRef plistDictGet(PlistRef dict, const char* key)
{
    if (!is(dict, PlistType::Dictionary) || key == nullptr)
        return nullptr;
    const long at = findKey(dict, key);
    return at >= 0 ? dict->u.dict.values[at] : nullptr;
}

bool plistDictRemove(PlistRef dict, const char* key)
{
    if (!is(dict, PlistType::Dictionary) || key == nullptr)
        return false;
    const long at = findKey(dict, key);
    if (at < 0)
        return false;
    // `key` is not read after the lookup, so a pointer obtained from plistDictKeyAt on this same
    // dictionary may be passed in.
    std::free(dict->u.dict.keys[at]);
    plistRelease(dict->u.dict.values[at]);
    // Number of entries behind the removed one: with 5 entries and `at` 1, the 3 from index 2 on
    // move down by one. The ranges overlap, hence memmove, and both arrays must shift alike to
    // keep keys and values paired. The order of the rest is kept.
    const std::size_t tail = dict->u.dict.count - static_cast<std::size_t>(at) - 1;
    std::memmove(dict->u.dict.keys + at, dict->u.dict.keys + at + 1, tail * sizeof(char*));
    std::memmove(dict->u.dict.values + at, dict->u.dict.values + at + 1, tail * sizeof(PlistRef));
    --dict->u.dict.count;
    return true;
}

// For walking a dictionary by index, together with plistDictValueAt. Indexes follow insertion
// order and shift down after a removal; the returned key belongs to the dictionary.
const char* plistDictKeyAt(PlistRef dict, std::size_t index)
{
    return is(dict, PlistType::Dictionary) && index < dict->u.dict.count ? dict->u.dict.keys[index] : nullptr;
}

PlistRef plistDictValueAt(PlistRef dict, std::size_t index)
{
    return is(dict, PlistType::Dictionary) && index < dict->u.dict.count ? dict->u.dict.values[index] : nullptr;
}

bool plistArrayAppend(PlistRef array, PlistRef value)
{
    // growArray comes last in the condition, so bad arguments never cause an allocation, and the
    // value is retained only once a slot is certain.
    if (!is(array, PlistType::Array) || value == nullptr || !growArray(array))
        return false;
    array->u.array.items[array->u.array.count++] = plistRetain(value);
    return true;
}

PlistRef plistArrayAt(PlistRef array, std::size_t index)
{
    return is(array, PlistType::Array) && index < array->u.array.count ? array->u.array.items[index] : nullptr;
}

// Deep copy: the result shares no records with the source, and the caller owns one reference to
// it. If any part cannot be copied, the whole copy fails with null rather than coming back
// incomplete.
PlistRef plistCopy(PlistRef o)
{
    if (o == nullptr || o->magic != kMagic)
        return nullptr;
    switch (o->type)
    {
    case PlistType::String: return plistNewString(o->u.string.bytes, o->u.string.length);
    case PlistType::Data: return plistNewData(o->u.data.bytes, o->u.data.length);
    case PlistType::Integer: return plistNewInteger(o->u.integer);
    case PlistType::Real: return plistNewReal(o->u.real);
    case PlistType::Boolean: return plistNewBoolean(o->u.boolean);
    case PlistType::Array:
    {
        PlistHolder copy(plistNewArray());
        // Testing `copy` in the loop condition covers a failed allocation: the loop is skipped and
        // release() hands back null.
        for (std::size_t i = 0; copy && i < o->u.array.count; ++i)
        {
            PlistHolder item(plistCopy(o->u.array.items[i]));
            if (!item || !plistArrayAppend(copy.get(), item.get()))
                return nullptr;
        }
        return copy.release();
    }
    case PlistType::Dictionary:
    {
        PlistHolder copy(plistNewDictionary());
        for (std::size_t i = 0; copy && i < o->u.dict.count; ++i)
        {
            PlistHolder item(plistCopy(o->u.dict.values[i]));
            const char* key = o->u.dict.keys[i];
            // dictAppend's lack of a key search is fine here, as the keys come from a dictionary
            // that already has each of them once; going through plistDictSet would search the
            // growing copy for every entry.
            if (!item || !dictAppend(copy.get(), key, std::strlen(key), item.get()))
                return nullptr;
        }
        return copy.release();
    }
    }
    return nullptr;
}

// Compares by content. Types must match exactly, so the integer 1 and the real 1.0 differ. Two
// null references are equal; null and an object are not.
bool plistEqual(PlistRef a, PlistRef b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->type != b->type)
        return false;
    switch (a->type)
    {
    case PlistType::String:
        return a->u.string.length == b->u.string.length &&
               std::memcmp(a->u.string.bytes, b->u.string.bytes, a->u.string.length) == 0;
    case PlistType::Data:
        // Empty data has null pointers, which must not reach memcmp even with a length of 0.
        return a->u.data.length == b->u.data.length &&
               (a->u.data.length == 0 || std::memcmp(a->u.data.bytes, b->u.data.bytes, a->u.data.length) == 0);
    case PlistType::Integer: return a->u.integer == b->u.integer;
    case PlistType::Real:
        // NaN never equals itself under ==, so it is matched explicitly; otherwise a copy of a
        // list holding NaN would not equal its source.
        return a->u.real == b->u.real || (std::isnan(a->u.real) && std::isnan(b->u.real));
    case PlistType::Boolean: return a->u.boolean == b->u.boolean;
    case PlistType::Array:
        if (a->u.array.count != b->u.array.count)
            return false;
        for (std::size_t i = 0; i < a->u.array.count; ++i)
            if (!plistEqual(a->u.array.items[i], b->u.array.items[i]))
                return false;
        return true;
    case PlistType::Dictionary:
        if (a->u.dict.count != b->u.dict.count)
            return false;
        // Order does not matter, as each key of `a` is looked up in `b`. With equal counts and no
        // repeated keys, one direction is enough. A key missing from `b` gives null, which never
        // equals a stored value.
        for (std::size_t i = 0; i < a->u.dict.count; ++i)
            if (!plistEqual(a->u.dict.values[i], plistDictGet(b, a->u.dict.keys[i])))
                return false;
        return true;
    }
    return false;
}

// ---- XML writing -----------------------------------------------------------------------------------

namespace
{
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Used for element content only, never for attributes, which is why quotes pass through unescaped.
void escaped(std::string& out, const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            // Tab and newline are legal and stable in XML text and go out as they are. The longest
            // reference made here, such as &#31;, takes 5 characters and a terminator, which fits
            // the 8-byte buffer.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            {
                // Control characters (and the zero byte) survive as numeric references, which
                // our reader takes back; text is otherwise written as the UTF-8 it holds.
                char ref[8];
                std::snprintf(ref, sizeof ref, "&#%u;", static_cast<unsigned>(c));
                out += ref;
            }
            else if (c == '\r')
                out += "&#13;";
            else
                out += static_cast<char>(c);
        }
    }
}

void indent(std::string& out, int depth)
{
    out.append(static_cast<std::size_t>(depth), '\t');
}

void writeValue(std::string& out, PlistRef o, int depth)
{
    indent(out, depth);
    // Something has to be written even for an unusable value, since a key without a value after it
    // would make the enclosing dictionary malformed.
    if (o == nullptr || o->magic != kMagic)
    {
        out += "<string></string>\n";
        return;
    }
    switch (o->type)
    {
    case PlistType::String:
        out += "<string>";
        escaped(out, o->u.string.bytes, o->u.string.length);
        out += "</string>\n";
        break;
    case PlistType::Integer:
        out += "<integer>" + std::to_string(o->u.integer) + "</integer>\n";
        break;
    case PlistType::Real:
    {
        char text[64];
        const double v = o->u.real;
        // The non-finite spellings are ones that Reader::real accepts, so these values survive a
        // round trip.
        if (std::isnan(v))
            std::strcpy(text, "nan");
        else if (std::isinf(v))
            std::strcpy(text, v > 0 ? "+infinity" : "-infinity");
        else
        {
            // to_chars gives the shortest digits that read back as the same double, and it ignores
            // the locale, so the decimal point is never a comma. It writes no terminator; the last
            // byte of the buffer is held back for one.
            const auto r = std::to_chars(text, text + sizeof text - 1, v);
            *r.ptr = 0;
        }
        out += "<real>";
        out += text;
        out += "</real>\n";
        break;
    }
    case PlistType::Boolean:
        out += o->u.boolean ? "<true/>\n" : "<false/>\n";
        break;
    case PlistType::Data:
    {
        out += "<data>\n";
        const std::uint8_t* p = o->u.data.bytes;
        const std::size_t n = o->u.data.length;
        std::string line;
        for (std::size_t i = 0; i < n; i += 3)
        {
            const std::uint32_t b0 = p[i];
            const std::uint32_t b1 = i + 1 < n ? p[i + 1] : 0;
            const std::uint32_t b2 = i + 2 < n ? p[i + 2] : 0;
            // Packs three bytes into 24 bits and cuts them into four 6-bit indexes. The bytes 4D
            // 61 give w = 0x4D6100 and the indexes 19, 22 and 4, written as TWE; the missing third
            // byte becomes an equals sign.
            const std::uint32_t w = (b0 << 16) | (b1 << 8) | b2;
            line += kBase64[(w >> 18) & 63];
            line += kBase64[(w >> 12) & 63];
            line += i + 1 < n ? kBase64[(w >> 6) & 63] : '=';
            line += i + 2 < n ? kBase64[w & 63] : '=';
            // Breaks after 17 groups, that is 68 characters or 51 bytes, and flushes whatever is
            // left with the last group. 100 bytes make 34 groups, so two full lines.
            if (line.size() >= 68 || i + 3 >= n)
            {
                indent(out, depth);
                out += line;
                out += '\n';
                line.clear();
            }
        }
        indent(out, depth);
        out += "</data>\n";
        break;
    }
    case PlistType::Array:
        if (o->u.array.count == 0)
        {
            out += "<array/>\n";
            break;
        }
        out += "<array>\n";
        for (std::size_t i = 0; i < o->u.array.count; ++i)
            writeValue(out, o->u.array.items[i], depth + 1);
        indent(out, depth);
        out += "</array>\n";
        break;
    case PlistType::Dictionary:
        if (o->u.dict.count == 0)
        {
            out += "<dict/>\n";
            break;
        }
        out += "<dict>\n";
        for (std::size_t i = 0; i < o->u.dict.count; ++i)
        {
            indent(out, depth + 1);
            out += "<key>";
            escaped(out, o->u.dict.keys[i], std::strlen(o->u.dict.keys[i]));
            out += "</key>\n";
            writeValue(out, o->u.dict.values[i], depth + 1);
        }
        indent(out, depth);
        out += "</dict>\n";
        break;
    }
}
} // namespace

// Wraps the value in the XML header and plist element that Reader::read understands. A null object
// still gives a well-formed document, holding one empty string.
std::string plistToXML(PlistRef object)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    writeValue(out, object, 0);
    out += "</plist>\n";
    return out;
}

// ---- XML reading -----------------------------------------------------------------------------------

namespace
{
// A reader for the XML that property lists use: elements, attributes (skipped), character data
// with the five named entities, numeric references and CDATA, comments, processing instructions
// and a document type (skipped). Recursion is bounded by kPlistMaxDepth.
class Reader
{
public:
    // The text is referenced, not copied, so it must outlive the reader. It needs no terminator;
    // `end` bounds the reading.
    Reader(const char* text, std::size_t length) : p(text), end(text + length) {}

    // Accepts one value, either inside a plist element or standing alone as the root, with an
    // optional UTF-8 byte order mark in front. Returns a reference the caller owns, or null with
    // `error` filled in.
    PlistRef read(std::string& error)
    {
        if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3;
        PlistHolder root;
        if (!skipMisc())
            return fail(error);
        Tag tag;
        if (!openTag(tag))
            return fail(error);
        if (tag.name == "plist")
        {
            if (tag.empty)
                return fail(error, "empty plist");
            if (!skipMisc())
                return fail(error);
            Tag inner;
            if (!openTag(inner))
                return fail(error);
            root.reset(value(inner, 1));
            if (!root || !skipMisc() || !closeTag("plist"))
                return fail(error);
        }
        else
        {
            root.reset(value(tag, 1));
            if (!root)
                return fail(error);
        }
        // Only whitespace and skippable markup may follow the root. If skipMisc itself failed, its
        // more precise reason is already recorded and this one is dropped.
        if (!skipMisc() || p != end)
            return fail(error, "text after the property list");
        return root.release();
    }

private:
    struct Tag
    {
        // A view into the input text, not a copy.
        std::string_view name;
        bool empty = false;
    };

    // Ends read() with the first recorded problem; `reason` counts only if nothing was recorded
    // earlier. The null it returns lets read() leave in one statement.
    PlistRef fail(std::string& error, const char* reason = nullptr)
    {
        if (reason != nullptr && problem.empty())
            problem = reason;
        error = problem.empty() ? "malformed property list" : problem;
        return nullptr;
    }

    // Keeps the first reason, which lies closest to the cause, while callers further up may add
    // their own on the way out. It returns false so that a parsing step can report and fail at
    // once.
    bool bad(const char* reason)
    {
        if (problem.empty())
            problem = reason;
        return false;
    }

    bool startsWith(const char* s) const
    {
        const std::size_t n = std::strlen(s);
        return static_cast<std::size_t>(end - p) >= n && std::memcmp(p, s, n) == 0;
    }

    static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void skipSpace()
    {
        while (p < end && space(*p))
            ++p;
    }

    // Leaves the cursor just behind the terminator; text() relies on this to work out where a
    // CDATA section ended.
    bool skipPast(const char* terminator)
    {
        const std::size_t n = std::strlen(terminator);
        for (; end - p >= static_cast<std::ptrdiff_t>(n); ++p)
            if (std::memcmp(p, terminator, n) == 0)
            {
                p += n;
                return true;
            }
        return bad("unterminated markup");
    }

    // Whitespace, comments, processing instructions and a document type.
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();
            if (startsWith("<!--"))
            {
                p += 4;
                if (!skipPast("-->"))
                    return false;
            }
            else if (startsWith("<?"))
            {
                p += 2;
                if (!skipPast("?>"))
                    return false;
            }
            else if (startsWith("<!DOCTYPE"))
            {
                // Brackets are counted because an internal subset contains its own closing angle
                // brackets. In <!DOCTYPE plist [<!ELEMENT a ANY>]> the one after ANY is met with
                // brackets at 1 and passed over; the last, at 0, ends the declaration.
                int brackets = 0;
                for (p += 9; p < end; ++p)
                {
                    if (*p == '[')
                        ++brackets;
                    else if (*p == ']')
                        --brackets;
                    else if (*p == '>' && brackets <= 0)
                        break;
                }
                if (p >= end)
                    return bad("unterminated document type");
                ++p;
            }
            else
                return true;
        }
    }

    static bool nameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.' || c == ':';
    }

    // Reads a start tag or an empty element and leaves the cursor right after it. When `tag.empty`
    // is set there is no closing tag to come, so callers must not look for content. A closing tag
    // fails here, as the slash is not a name character.
    bool openTag(Tag& tag)
    {
        if (p >= end || *p != '<')
            return bad("element expected");
        ++p;
        const char* start = p;
        while (p < end && nameChar(*p))
            ++p;
        if (p == start)
            return bad("element name expected");
        tag.name = std::string_view(start, static_cast<std::size_t>(p - start));
        // Attributes: name="value" or name='value', skipped.
        for (;;)
        {
            skipSpace();
            if (p >= end)
                return bad("unterminated element");
            if (*p == '>')
            {
                ++p;
                tag.empty = false;
                return true;
            }
            if (*p == '/')
            {
                if (end - p < 2 || p[1] != '>')
                    return bad("malformed empty element");
                p += 2;
                tag.empty = true;
                return true;
            }
            const char* attr = p;
            while (p < end && nameChar(*p))
                ++p;
            if (p == attr)
                return bad("malformed attribute");
            skipSpace();
            if (p >= end || *p != '=')
                return bad("malformed attribute");
            ++p;
            skipSpace();
            if (p >= end || (*p != '"' && *p != '\''))
                return bad("malformed attribute");
            const char quote = *p++;
            while (p < end && *p != quote)
                ++p;
            if (p >= end)
                return bad("unterminated attribute");
            ++p;
        }
    }

    // Consumes the closing tag, which must start exactly at the cursor and carry exactly this
    // name.
    bool closeTag(std::string_view name)
    {
        if (end - p < 2 || p[0] != '<' || p[1] != '/')
            return bad("closing tag expected");
        p += 2;
        const char* start = p;
        while (p < end && nameChar(*p))
            ++p;
        if (std::string_view(start, static_cast<std::size_t>(p - start)) != name)
            return bad("mismatched closing tag");
        skipSpace();
        if (p >= end || *p != '>')
            return bad("malformed closing tag");
        ++p;
        return true;
    }

    // Encodes one code point in one to four bytes: 0x20AC becomes E2 82 AC. It does no checking of
    // its own; entity() has already refused surrogates and anything above 0x10FFFF.
    static void appendUtf8(std::string& out, std::uint32_t cp)
    {
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else if (cp < 0x800)
        {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Decodes one reference, appends the result and moves past the semicolon. The search for the
    // semicolon covers at most 12 bytes, cut short at the end of the text, so a stray ampersand
    // does not scan the whole document. The longest plain form, &#x10FFFF;, takes 10.
    bool entity(std::string& out)
    {
        // p is at '&'.
        const char* semi = static_cast<const char*>(std::memchr(p, ';', static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - p, 12))));
        if (semi == nullptr)
            return bad("malformed entity");
        const std::string_view name(p + 1, static_cast<std::size_t>(semi - p - 1));
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() >= 2 && name[0] == '#')
        {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            // For &#x41; the name is #x41 and the digits are 41, read in base 16 as 65, the letter
            // A; for &#65; only the # is dropped. The from_chars result must end at the last
            // digit, so trailing characters are refused.
            const std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t cp = 0;
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            if (digits.empty() || r.ec != std::errc{} || r.ptr != digits.data() + digits.size() || cp > 0x10FFFF ||
                (cp >= 0xD800 && cp <= 0xDFFF))
                return bad("malformed character reference");
            appendUtf8(out, cp);
        }
        else
            return bad("unknown entity");
        p = semi + 1;
        return true;
    }

    // Character data up to the closing tag of `name`, which it consumes.
    bool text(std::string_view name, std::string& out)
    {
        for (;;)
        {
            if (p >= end)
                return bad("unterminated text");
            if (*p == '&')
            {
                if (!entity(out))
                    return false;
            }
            else if (*p == '<')
            {
                if (startsWith("<![CDATA["))
                {
                    p += 9;
                    const char* start = p;
                    if (!skipPast("]]>"))
                        return false;
                    // The cursor is already past the three-character terminator, so the content
                    // ends 3 bytes back. It is appended as it stands, without decoding entities.
                    out.append(start, static_cast<std::size_t>(p - 3 - start));
                }
                else if (startsWith("<!--"))
                {
                    p += 4;
                    if (!skipPast("-->"))
                        return false;
                }
                else
                    return closeTag(name);
            }
            else
                out += *p++;
        }
    }

    // The view points into `s`, which must stay alive while it is used. Applied to numbers and to
    // the text inside booleans; strings keep their surrounding whitespace.
    static std::string_view trimmed(const std::string& s)
    {
        std::size_t a = 0, b = s.size();
        while (a < b && space(s[a]))
            ++a;
        while (b > a && space(s[b - 1]))
            --b;
        return std::string_view(s).substr(a, b - a);
    }

    // Objects made while parsing pass through here, which turns a failed allocation into an error
    // and caps how many one document can create. It takes over the reference: past the limit the
    // object is released and null returned.
    PlistRef counted(PlistRef o)
    {
        if (o == nullptr)
        {
            bad("out of memory");
            return nullptr;
        }
        if (++objects > kPlistMaxObjects)
        {
            plistRelease(o);
            bad("too many objects");
            return nullptr;
        }
        return o;
    }

    // Parses the element whose start tag has just been read, through its closing tag. The root has
    // depth 1 and each container passes depth + 1 to its children, so the check bounds the
    // recursion, and with it the stack, before anything is built.
    PlistRef value(const Tag& tag, int depth)
    {
        if (depth > kPlistMaxDepth)
        {
            bad("nested too deeply");
            return nullptr;
        }
        const std::string_view n = tag.name;
        if (n == "true" || n == "false")
        {
            if (!tag.empty)
            {
                std::string ignored;
                // bad() returns a bool, so the comma expression records the reason and then yields
                // null; the same form is used in the parsers below. If text() failed, its own
                // reason stands.
                if (!text(n, ignored) || !trimmed(ignored).empty())
                    return bad("text in a boolean"), nullptr;
            }
            return counted(plistNewBoolean(n == "true"));
        }
        if (n == "dict")
            return dictionary(tag, depth);
        if (n == "array")
            return array(tag, depth);
        if (n != "string" && n != "integer" && n != "real" && n != "data")
        {
            bad("unsupported element");
            return nullptr;
        }
        std::string content;
        // An empty element leaves `content` empty: that is a valid empty string or empty data, but
        // integer and real refuse it as malformed.
        if (!tag.empty && !text(n, content))
            return nullptr;
        if (n == "string")
            return counted(plistNewString(content.data(), content.size()));
        if (n == "integer")
            return integer(trimmed(content));
        if (n == "real")
            return real(trimmed(content));
        return data(content);
    }

    // Takes an optional sign, then decimal or 0x hexadecimal digits, so -0x10 gives -16. The sign
    // and prefix are removed by hand because from_chars accepts neither for an unsigned value. A
    // bare 0x stays in base 10 and is refused at the x.
    PlistRef integer(std::string_view s)
    {
        bool negative = false;
        if (!s.empty() && (s[0] == '-' || s[0] == '+'))
        {
            negative = s[0] == '-';
            s.remove_prefix(1);
        }
        int base = 10;
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        {
            base = 16;
            s.remove_prefix(2);
        }
        std::uint64_t magnitude = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
        if (s.empty() || r.ec != std::errc{} || r.ptr != s.data() + s.size())
            return bad("malformed integer"), nullptr;
        std::int64_t v = 0;
        if (negative)
        {
            // A negative magnitude may reach 2^63, one more than INT64_MAX. That one value is
            // mapped straight to INT64_MIN, since it does not fit an int64_t to be negated.
            if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1)
                return bad("integer out of range"), nullptr;
            v = magnitude == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
        }
        else
        {
            // Unsigned 64-bit values are kept by their bit pattern.
            v = static_cast<std::int64_t>(magnitude);
        }
        return counted(plistNewInteger(v));
    }

    PlistRef real(std::string_view s)
    {
        std::string lower(s);
        for (char& c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower == "nan")
            return counted(plistNewReal(std::nan("")));
        if (lower == "inf" || lower == "+inf" || lower == "infinity" || lower == "+infinity")
            return counted(plistNewReal(HUGE_VAL));
        if (lower == "-inf" || lower == "-infinity")
            return counted(plistNewReal(-HUGE_VAL));
        // from_chars does not accept a leading plus sign, though it is allowed here.
        if (!s.empty() && s[0] == '+')
            s.remove_prefix(1);
        double v = 0.0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (s.empty() || r.ec != std::errc{} || r.ptr != s.data() + s.size())
            return bad("malformed real"), nullptr;
        return counted(plistNewReal(v));
    }

    PlistRef data(const std::string& content)
    {
        std::vector<std::uint8_t> bytes;
        // Four characters carry three bytes, so this covers the result; whitespace and padding
        // only make it a little generous.
        bytes.reserve(content.size() * 3 / 4);
        std::uint32_t acc = 0;
        int bits = 0;
        bool padding = false;
        for (const char c : content)
        {
            if (space(c))
                continue;
            int v = -1;
            if (c >= 'A' && c <= 'Z')
                v = c - 'A';
            else if (c >= 'a' && c <= 'z')
                v = c - 'a' + 26;
            else if (c >= '0' && c <= '9')
                v = c - '0' + 52;
            else if (c == '+')
                v = 62;
            else if (c == '/')
                v = 63;
            else if (c == '=')
            {
                // Once padding has begun, only whitespace and more padding may follow; another
                // digit is refused below.
                padding = true;
                continue;
            }
            if (v < 0 || padding)
                return bad("malformed data"), nullptr;
            // Each character adds 6 bits and a byte leaves whenever 8 or more are waiting. For
            // TWE=, T and W give 12 bits, so 0x4D goes out and 4 stay; E makes 10, so 0x61 goes
            // out and 2 are dropped at the end. Older bits shifted out of `acc` have already been
            // written.
            acc = (acc << 6) | static_cast<std::uint32_t>(v);
            bits += 6;
            if (bits >= 8)
            {
                bits -= 8;
                bytes.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
            }
        }
        return counted(plistNewData(bytes.data(), bytes.size()));
    }

    PlistRef array(const Tag& tag, int depth)
    {
        PlistHolder out(counted(plistNewArray()));
        // Covers two cases at once: release() gives null if the array could not be made, and the
        // finished empty array for <array/>.
        if (!out || tag.empty)
            return out.release();
        for (;;)
        {
            if (!skipMisc())
                return nullptr;
            if (startsWith("</"))
                return closeTag("array") ? out.release() : nullptr;
            Tag item;
            if (!openTag(item))
                return nullptr;
            PlistHolder v(value(item, depth + 1));
            if (!v)
                return nullptr;
            // The append takes a reference of its own, separate from the one `v` holds. With a
            // valid array and value, running out of memory is the only way it can fail.
            if (!plistArrayAppend(out.get(), v.get()))
                return bad("out of memory"), nullptr;
        }
    }

    PlistRef dictionary(const Tag& tag, int depth)
    {
        PlistHolder out(counted(plistNewDictionary()));
        if (!out || tag.empty)
            return out.release();
        // Entries are gathered first and settled at the end: a key given twice keeps its last
        // value, and a large dictionary costs n log n rather than a search per key.
        std::vector<std::pair<std::string, PlistHolder>> entries;
        for (;;)
        {
            if (!skipMisc())
                return nullptr;
            if (startsWith("</"))
            {
                if (!closeTag("dict"))
                    return nullptr;
                break;
            }
            Tag key;
            if (!openTag(key))
                return nullptr;
            if (key.name != "key")
                return bad("key expected"), nullptr;
            std::string name;
            if (!key.empty && !text("key", name))
                return nullptr;
            // A reference such as &#0; can put a zero byte here, but keys are stored as terminated
            // strings: a key of a, zero, b would be cut to a and might clash with a real one.
            if (name.find('\0') != std::string::npos)
                return bad("zero byte in a key"), nullptr;
            if (!skipMisc())
                return nullptr;
            Tag item;
            if (!openTag(item))
                return nullptr;
            PlistHolder v(value(item, depth + 1));
            if (!v)
                return nullptr;
            entries.emplace_back(std::move(name), std::move(v));
        }
        std::vector<std::size_t> order(entries.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Sorts indexes rather than entries, so the document order stays available for the final
        // pass. Stability puts equal keys in document order. Keys b, a, b give the order 1, 0, 2;
        // entries 0 and 2 then meet as neighbours and entry 0 is dropped.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return entries[a].first < entries[b].first; });
        std::vector<bool> keep(entries.size(), true);
        for (std::size_t i = 0; i + 1 < order.size(); ++i)
            if (entries[order[i]].first == entries[order[i + 1]].first)
                keep[order[i]] = false;   // a later one with the same key follows in the stable order
        // Survivors are appended in document order, not sorted order. Their keys are now unique,
        // which dictAppend needs because it does not check.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (keep[i] && !dictAppend(out.get(), entries[i].first.data(), entries[i].first.size(),
                                       entries[i].second.get()))
                return bad("out of memory"), nullptr;
        return out.release();
    }

    // The shared cursor: each parsing step starts here and leaves it behind what it consumed.
    // After a failure its position means nothing, and parsing does not resume.
    const char* p;
    const char* end;
    // Runs over the whole document, not per container, and never goes down.
    std::size_t objects = 0;
    std::string problem;
};
} // namespace

// Parses `length` bytes, which need no terminator. On success the caller owns one reference to the
// result and *error is left untouched; on failure the result is null and *error, if given, holds
// the reason.
PlistRef plistFromXML(const char* text, std::size_t length, std::string* error)
{
    std::string reason;
    if (text == nullptr)
    {
        if (error != nullptr)
            *error = "no text";
        return nullptr;
    }
    // The strings and vectors used while parsing report exhausted memory by throwing, whereas the
    // plist constructors return null. Catching it here gives callers one form of failure for both.
    try
    {
        Reader reader(text, length);
        PlistRef result = reader.read(reason);
        if (result == nullptr && error != nullptr)
            *error = reason;
        return result;
    }
    catch (const std::bad_alloc&)
    {
        if (error != nullptr)
            *error = "out of memory";
        return nullptr;
    }
}
