/*
 * Reads label words from a privately owned parameter object; stepName sets a parameter briefly to
 * get its text, then restores it.
 */
#include "ParameterTexts.h"

#include "KleoVarnVParameters.h"

namespace kleo::artwork
{
namespace
{
std::string trimmed(const char* text)
{
    std::string s = text != nullptr ? text : "";
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}
}  // namespace

ParameterTexts::ParameterTexts() : m_params(std::make_unique<KleoVarnVParameters>()) {}

// Defaulted here because unique_ptr needs the complete type, which the header only
// forward-declares.
ParameterTexts::~ParameterTexts() = default;

std::string ParameterTexts::displayName(int id)
{
    return trimmed(m_params->getParamManager().ParamName(id));
}

std::string ParameterTexts::stepName(int id, int step, int steps)
{
    // Step 1 of 4 gives 1.5 / 4 = 0.375; steps must not be zero.
    const float value = (static_cast<float>(step) + 0.5f) / static_cast<float>(steps);
    const float before = m_params->getParameter(id);
    m_params->setParameter(id, value);
    std::string text = trimmed(m_params->ParamToValue(id));
    // The text is already a copy, so restoring cannot alter it.
    m_params->setParameter(id, before);
    return text;
}
}  // namespace kleo::artwork
