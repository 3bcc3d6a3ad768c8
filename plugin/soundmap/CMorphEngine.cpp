#include "CMorphEngine.h"

#include "ISoundMapSupport.h"
#include "ParamProgramme.h"

#include <cmath>

void CMorphEngine::morph(ParamProgramme& target, const ParamProgramme* const* sources, const float* weights,
                         int count) const
{
    if (m_support == nullptr || sources == nullptr || weights == nullptr || count <= 0)
        return;

    float total = 0.0f;
    for (int i = 0; i < count; ++i)
        total += weights[i];

    // An id walk that never comes back to a negative id would never end; no table is this long.
    constexpr int kMaxSteps = 1 << 16;
    int steps = 0;
    for (int id = m_support->getNextParameterID(-1); id >= 0 && steps < kMaxSteps;
         id = m_support->getNextParameterID(id), ++steps)
    {
        const int method = m_support->getMorphingMethod(id);
        float value = 0.0f;
        if (method == 0 || method == 2)
        {
            float sum = 0.0f;
            for (int i = 0; i < count; ++i)
                if (weights[i] > 0.0f && sources[i] != nullptr)
                    sum += weights[i] * m_support->getParameterValue(id, *sources[i]);
            // Callers morph only with a positive weight somewhere; a zero sum gives 0, not NaN.
            value = total != 0.0f ? sum / total : 0.0f;
            if (method == 2)
                value = std::floor(value + 0.5f);
        }
        else if (method == 1)
        {
            float heaviest = 0.0f;
            for (int i = 0; i < count; ++i)
                if (weights[i] > heaviest && sources[i] != nullptr)
                {
                    heaviest = weights[i];
                    value = m_support->getParameterValue(id, *sources[i]);
                }
        }
        if (!std::isfinite(value))
            value = 0.0f;
        m_support->setParameterValue(id, &target, value);
    }
}
