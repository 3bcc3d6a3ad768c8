#pragma once

// The open editor's parameter entry (KleoVarnVEdit::setParameter): updates every widget bound to
// the id and the preset's modified mark. Absent while no editor object exists.
class IParameterEditor
{
public:
    virtual ~IParameterEditor() = default;
    virtual void setParameter(int id, float value) = 0;
};
