#pragma once

#include "VstAbi.h"

#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// An in-process host callback for tests of the plug-in base classes: records every call and
// answers the vendor string (or not) and whatever else a test scripts. One FakeVstHost is
// current at a time (the callback has no other way to find it).
class FakeVstHost
{
public:
    struct Call
    {
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr value;
        float opt;
        std::thread::id thread{};  // the thread the call came on
    };

    std::optional<std::string> vendor;        // absent: the host does not answer
    // Raw bytes written for the vendor request instead of a text (to play a careless host).
    std::optional<std::vector<char>> vendorBytes;
    std::string product = "Fake Host";
    VstIntPtr version = kVstVersion;
    // Scripted answer for any other opcode; 0 when not set.
    std::function<VstIntPtr(VstInt32, VstInt32, VstIntPtr, void*, float)> other;
    std::vector<Call> calls;

    FakeVstHost() { current() = this; }
    ~FakeVstHost() { current() = nullptr; }
    FakeVstHost(const FakeVstHost&) = delete;
    FakeVstHost& operator=(const FakeVstHost&) = delete;

    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt)
    {
        FakeVstHost* h = current();
        return h ? h->answer(opcode, index, value, ptr, opt) : 0;
    }

    // The calls of these opcodes so far, in order.
    std::vector<Call> callsOf(std::initializer_list<VstInt32> opcodes) const
    {
        std::lock_guard<std::mutex> hold(callsLock);
        std::vector<Call> out;
        for (const Call& c : calls)
            for (VstInt32 o : opcodes)
                if (c.opcode == o)
                    out.push_back(c);
        return out;
    }

    int count(VstInt32 opcode) const
    {
        std::lock_guard<std::mutex> hold(callsLock);
        int n = 0;
        for (const Call& c : calls)
            n += c.opcode == opcode;
        return n;
    }

private:
    mutable std::mutex callsLock;

    static FakeVstHost*& current()
    {
        static FakeVstHost* host = nullptr;
        return host;
    }

    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        {
            // Instances call their host from the audio thread and the editor's at once.
            std::lock_guard<std::mutex> hold(callsLock);
            calls.push_back({opcode, index, value, opt, std::this_thread::get_id()});
        }
        switch (opcode)
        {
        case audioMasterVersion:
            return version;
        case audioMasterGetVendorString:
            if (vendorBytes)
            {
                std::memcpy(ptr, vendorBytes->data(), vendorBytes->size());
                return 1;
            }
            if (!vendor)
                return 0;
            std::strcpy(static_cast<char*>(ptr), vendor->c_str());
            return 1;
        case audioMasterGetProductString:
            std::strcpy(static_cast<char*>(ptr), product.c_str());
            return 1;
        default:
            return other ? other(opcode, index, value, ptr, opt) : 0;
        }
    }
};
