#pragma once

// Told synchronously, in registration order, on the thread that changed the preset tree.
class PresetTreeListener
{
public:
    virtual void BankListChanged() = 0;
    virtual void SubBankListChanged() = 0;
    virtual void PresetListChanged() = 0;

protected:
    // The tree never deletes a listener.
    ~PresetTreeListener() = default;
};
