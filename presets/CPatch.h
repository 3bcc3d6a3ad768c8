#pragma once

#include "CParam.h"

#include <memory>
#include <string>
#include <vector>

// A named list of parameters.
class CPatch
{
public:
    CPatch() = default;
    CPatch(const CPatch& other);
    CPatch& operator=(const CPatch&) = delete;
    ~CPatch() = default;

    int SetName(const char* name);
    const char* GetName() const { return name_.c_str(); }
    // Takes ownership; null is ignored.
    void AddParam(CParam* param);
    int GetNbParams() const { return static_cast<int>(params_.size()); }
    CParam* GetParamAt(int index) const;
    // Hands the parameter back to the caller, who then owns it; null when out of range.
    std::unique_ptr<CParam> RemoveParamAt(int index);
    void ClearParams() { params_.clear(); }

private:
    std::vector<std::unique_ptr<CParam>> params_;
    std::string name_;
};
