#pragma once

// Blends whole programme records parameter by parameter, each parameter by the way the plug-in
// says it morphs: a weighted mean, the heaviest source, or a rounded mean.

class ISoundMapSupport;
struct ParamProgramme;

class CMorphEngine
{
public:
    explicit CMorphEngine(ISoundMapSupport* support = nullptr) : m_support(support) {}
    virtual ~CMorphEngine() = default;

    void setSupport(ISoundMapSupport* support) { m_support = support; }
    ISoundMapSupport* getSupport() const { return m_support; }

    // Writes into `target` every parameter the plug-in lists, blended from `sources` (null
    // sources count as absent) with `weights`; parameters not listed keep what `target` held.
    void morph(ParamProgramme& target, const ParamProgramme* const* sources, const float* weights, int count) const;

private:
    ISoundMapSupport* m_support;
};
