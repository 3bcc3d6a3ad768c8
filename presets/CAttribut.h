#pragma once

#include <optional>
#include <string>

// A preset attribute: a name and a value text, both owned. A new attribute holds neither.
class CAttribut
{
public:
    CAttribut() = default;
    CAttribut(const char* name, const char* value);

    void SetAttr(const char* name);
    void SetValue(const char* value);
    // Null when the text is not set.
    const char* GetAttr() const { return name_ ? name_->c_str() : nullptr; }
    const char* GetValue() const { return value_ ? value_->c_str() : nullptr; }

private:
    std::optional<std::string> name_;
    std::optional<std::string> value_;
};
