#include "KleovarnVProductDescription.h"

const KleovarnVProductDescription& KleovarnVProductDescription::instance()
{
    // Lives as long as the shared object: a host may unload the bridge and load it again.
    static const KleovarnVProductDescription description;
    return description;
}
