// The instrument build's choice of record (kleo_variant_instrument), linked into the programs
// whose KLEO_VARIANT is "instrument" or unset: the instrument's shared object, the tests and the
// tools.
#include "KleoVarnVVariant.h"

const KleoVarnVVariant& kleoVarnVBuild()
{
    return kKleoVarnVInstrument;
}
