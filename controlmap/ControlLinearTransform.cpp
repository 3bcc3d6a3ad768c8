#include "ControlLinearTransform.h"

float ControlLinearTransform::process(float v, float min, float max)
{
    // Single precision, in this order, so stored configurations give the same values everywhere.
    return (max - min) * v + min;
}
