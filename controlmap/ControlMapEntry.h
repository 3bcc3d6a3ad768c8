#pragma once

// One mapping of a control to one parameter: its range and the glide state that the audio
// thread advances once per mapping step.
class ControlMapEntry
{
public:
    // Closer than this to the target, the glide lands exactly on it and stops.
    static constexpr float kSmoothingActiveEpsilon = 0.005f;

    // Range 0..1, idle. The smoothed value starts at 0, so the first controller value after an
    // assignment (or after a configuration is read) glides the parameter up from 0, not from
    // wherever the parameter stood.
    explicit ControlMapEntry(int param);

    int getParameter() const { return mParam; }
    float getMin() const { return mMin; }
    float getMax() const { return mMax; }
    bool isActive() const { return mActive; }
    float getSmoothedValue() const { return mSmoothed; }
    float getTargetValue() const { return mTarget; }

    // Range changes leave the target and the glide alone.
    void setMin(float value);
    void setMax(float value);
    void setRange(float min, float max);

    // The range applied to a control position; changes nothing.
    float getValue(float v) const;

    // A new controller position: moves the target and (re)starts the glide from where it is.
    void processTargetValue(float v);

    // One glide step. False when the entry was idle (nothing to tell the parameter).
    bool processSmoothedValue();

private:
    int mParam;
    float mMin;
    float mMax;
    bool mActive;
    float mTarget;
    float mSmoothed;
};
