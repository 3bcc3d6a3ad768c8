/*
 * Holds a pair of texts and checks each one for null and length before assigning, so a refused
 * text leaves the stored one as it was.
 */
#include "CParam.h"

#include <cstring>

namespace
{
bool fits(const char* text)
{
    // The null test must come first because strlen needs a real string; 255 characters pass and
    // 256 are refused.
    return text != nullptr && std::strlen(text) <= CParam::kMaxText;
}
} // namespace

CParam::CParam(const char* id, const char* value)
{
    if (fits(id) && fits(value))
    {
        id_ = id;
        value_ = value;
    }
}

int CParam::SetID(const char* id)
{
    if (!fits(id))
        return -1;
    id_ = id;
    return 0;
}

int CParam::SetValue(const char* value)
{
    if (!fits(value))
        return -1;
    value_ = value;
    return 0;
}
