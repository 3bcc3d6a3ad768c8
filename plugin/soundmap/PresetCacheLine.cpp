#include "PresetCacheLine.h"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace
{
// A reader over one line, taking numbers as scanf's "%d" and "%e" take them (blanks skipped, a
// sign allowed) and checking the comma after each.
class FieldReader
{
public:
    explicit FieldReader(std::string_view line) : m_text(line) {}

    template <class T>
    bool number(T& out)
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\v'
                                         || m_text[m_at] == '\f' || m_text[m_at] == '\r'))
            ++m_at;
        if (m_at < m_text.size() && m_text[m_at] == '+')
            ++m_at;
        const char* first = m_text.data() + m_at;
        const char* last = m_text.data() + m_text.size();
        if (first < last && *first == '+')
            return false;
        std::from_chars_result r;
        if constexpr (std::is_floating_point_v<T>)
            r = std::from_chars(first, last, out, std::chars_format::general);
        else
            r = std::from_chars(first, last, out);
        if (r.ec != std::errc() || r.ptr == last || *r.ptr != ',')
            return false;
        m_at = static_cast<std::size_t>(r.ptr - m_text.data()) + 1;
        return true;
    }

    // Where the next field starts.
    std::size_t at() const { return m_at; }
    std::string_view rest() const { return m_text.substr(m_at); }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};
}  // namespace

bool PresetCacheLine::read(std::string_view line)
{
    if (line.size() > kMaxLength)
        return false;
    // A file written with DOS line ends still reads as written.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);

    FieldReader reader(line);
    if (!reader.number(id))
        return false;
    headLength = reader.at() - 1;
    if (!reader.number(type) || !reader.number(x) || !reader.number(y) || !reader.number(flag1)
        || !reader.number(flag2))
        return false;
    text = reader.rest();
    // A type outside the table would index the colours past their end; a position that is not a
    // number has no place on the map.
    return !text.empty() && type >= 0 && type < kInstrumentTypes && std::isfinite(x) && std::isfinite(y);
}

std::string PresetCacheLine::followMoves(std::string_view file, const std::function<int32_t(int32_t)>& placeNow,
                                         bool& changed)
{
    changed = false;
    std::string text;
    text.reserve(file.size() + file.size() / 16);
    for (std::size_t start = 0; start < file.size();)
    {
        const std::size_t end = std::min(file.find('\n', start), file.size());
        const std::string_view line = file.substr(start, end - start);
        PresetCacheLine entry;
        std::string head;
        if (entry.read(line))
        {
            // What follows the head, the carriage return of a DOS line end included.
            const std::size_t tail = line.size() - entry.headLength;
            auto fits = [&](int32_t id) { return tail + std::to_string(id).size() <= kMaxLength; };
            int32_t now = placeNow(entry.id);
            if (!fits(now))
                now = kGone;
            if (now != entry.id && fits(now))
                head = std::to_string(now);
        }
        if (head.empty())
        {
            text.append(line);
        }
        else
        {
            text += head;
            text.append(line.substr(entry.headLength));
            changed = true;
        }
        if (end < file.size())
            text.push_back('\n');
        start = end + 1;
    }
    return text;
}
