#pragma once

// Told when the learn window must go: learning ended, or a name dialog is about to open.
class LearnMenuSupportListener
{
public:
    virtual ~LearnMenuSupportListener() = default;
    virtual void closeLearnWindow() = 0;
};
