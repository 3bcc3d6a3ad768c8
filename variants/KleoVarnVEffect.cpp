// The effect build's choice of record, linked into the effect's shared object only. Linked there
// as an object of its own, it defines the build's record before any library is searched, so the
// instrument's default in the plug-in library's link interface is never taken.
#include "KleoVarnVVariant.h"

const KleoVarnVVariant& kleoVarnVBuild()
{
    return kKleoVarnVEffect;
}
