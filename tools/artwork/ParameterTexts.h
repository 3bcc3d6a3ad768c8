#pragma once

// The plug-in's own words for the labels: display names of the parameters and the names of the
// steps of stepped controls, read from a parameter side of the plug-in that has no engine, host
// or editor attached.

#include <memory>
#include <string>

class KleoVarnVParameters;

namespace kleo::artwork
{
class ParameterTexts
{
public:
    ParameterTexts();
    ~ParameterTexts();

    // The display name, without surrounding blanks; empty when the parameter has none.
    std::string displayName(int id);
    // The display text of step `step` of `steps` equal zones (the value at the zone's middle).
    std::string stepName(int id, int step, int steps);

private:
    std::unique_ptr<KleoVarnVParameters> m_params;
};
}  // namespace kleo::artwork
