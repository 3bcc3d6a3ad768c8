// The effect build's choice of record (kleo_variant_effect), linked into the programs whose
// KLEO_VARIANT is "effect": the effect's shared object and the tests of its editor.
#include "KleoVarnVVariant.h"

const KleoVarnVVariant& kleoVarnVBuild()
{
    return kKleoVarnVEffect;
}
