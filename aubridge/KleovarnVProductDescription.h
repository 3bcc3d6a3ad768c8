#pragma once

#include "ProductDescription.h"

// The product both bridges carry. One instance per process, made on first use and kept until the
// bridge is unloaded.
class KleovarnVProductDescription : public standalone::ProductDescription
{
public:
    static constexpr unsigned int kVersionNumber = 0x00020503;   // 2.5.3: major high 16 bits, then minor and revision

    static const KleovarnVProductDescription& instance();

    std::string getName() const override { return "kleovarn V Trelline"; }
    std::string getVersionString() const override { return "2.5.3"; }
    unsigned int getVersionNumber() const override { return kVersionNumber; }
};
