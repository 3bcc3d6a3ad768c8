// The instrument build's choice of record. Linked into the instrument's shared object, and, as the
// plug-in library's default, into every program that links that library without naming a build.
#include "KleoVarnVVariant.h"

const KleoVarnVVariant& kleoVarnVBuild()
{
    return kKleoVarnVInstrument;
}
