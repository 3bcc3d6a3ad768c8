/*
 * Copies each text it is given and clears it on null, so null and an empty text stay different.
 */
#include "CAttribut.h"

CAttribut::CAttribut(const char* name, const char* value)
{
    SetAttr(name);
    SetValue(value);
}

void CAttribut::SetAttr(const char* name)
{
    if (name != nullptr)
        name_ = name;
    else
        name_.reset();
}

void CAttribut::SetValue(const char* value)
{
    if (value != nullptr)
        value_ = value;
    else
        value_.reset();
}
