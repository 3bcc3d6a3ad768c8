#include "KleovarnVProductDescription.h"

const KleovarnVProductDescription& KleovarnVProductDescription::instance()
{
    // Never deleted: a view factory may describe itself while the process winds down.
    static const auto* description = new KleovarnVProductDescription();
    return *description;
}
