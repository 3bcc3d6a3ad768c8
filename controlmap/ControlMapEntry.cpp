#include "ControlMapEntry.h"

#include "ControlLinearTransform.h"
#include "ControlSmoothing.h"

#include <cmath>

ControlMapEntry::ControlMapEntry(int param)
    : mParam(param), mMin(0.0f), mMax(1.0f), mActive(false), mTarget(0.0f), mSmoothed(0.0f)
{
}

void ControlMapEntry::setMin(float value) { mMin = value; }

void ControlMapEntry::setMax(float value) { mMax = value; }

void ControlMapEntry::setRange(float min, float max)
{
    mMin = min;
    mMax = max;
}

float ControlMapEntry::getValue(float v) const { return ControlLinearTransform::process(v, mMin, mMax); }

void ControlMapEntry::processTargetValue(float v)
{
    const float target = ControlLinearTransform::process(v, mMin, mMax);
    // A NaN or infinite target would keep the glide active forever and feed the parameter
    // garbage on every audio pass; such a value is dropped where the glide state lives.
    if (!std::isfinite(target))
        return;
    mTarget = target;
    mActive = true;
}

bool ControlMapEntry::processSmoothedValue()
{
    if (!mActive)
        return false;

    const float s = ControlSmoothing::process(mTarget, mSmoothed);
    if (std::fabs(s - mTarget) < kSmoothingActiveEpsilon)
    {
        // The last step lands exactly on the target, so the parameter ends where the
        // controller says and no long tail of tiny (denormal-prone) steps follows.
        mActive = false;
        mSmoothed = mTarget;
    }
    else
    {
        mSmoothed = s;
    }
    return true;
}
