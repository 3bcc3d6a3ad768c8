#pragma once

#include "ITestAPI.h"

// The test interface's base: says that the interface is there; the plug-in answers the rest.
class TestAPIDispatcher : public ITestAPI
{
public:
    int isTestAPIAvailable() override;
};
