#pragma once

#include <string>

// A parameter of a preset as two texts, each at most 255 characters.
class CParam
{
public:
    static constexpr size_t kMaxText = 255;

    CParam() = default;
    // Sets both only when each is at most 255 characters; otherwise both stay empty.
    CParam(const char* id, const char* value);

    int SetID(const char* id);
    int SetValue(const char* value);
    const char* GetID() const { return id_.c_str(); }
    const char* GetValue() const { return value_.c_str(); }

private:
    std::string id_;
    std::string value_;
};
