#pragma once

#include <string>

namespace standalone
{
// What a product says about itself.
class ProductDescription
{
public:
    virtual ~ProductDescription() = default;
    virtual std::string getName() const = 0;
    virtual std::string getVersionString() const = 0;
    virtual unsigned int getVersionNumber() const = 0;
    virtual std::string getDisplayName() const { return getName(); }
};
} // namespace standalone
