/*
 * Shared fixtures for the control mapping tests: a throwaway home folder on disk, a helper that
 * writes files, and two spies that receive mapped values and NRPN events. A spy only appends to a
 * public vector in call order, so a test drives the code first and then compares the vector with
 * the sequence it expects.
 */
#pragma once

#include "ControlMapHandler.h"
#include "MidiNRPNListener.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kleo::test
{
// A fresh folder under the system's temporary folder, with KLEO_HOME pointing into it so that
// every product path (data, preferences) lands inside; removed with everything in it at the end.
class TempHome
{
public:
    // The environment belongs to the whole process, so keep one instance alive at a time: the
    // first to be destroyed unsets KLEO_HOME for all.
    TempHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kleo-controlmap-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        // mkdtemp fills in the X characters inside pattern itself, so the real path is known only
        // after the call.
        mRoot = pattern;
        ::setenv("KLEO_HOME", mRoot.c_str(), 1);
    }
    ~TempHome()
    {
        std::error_code ec;
        // The error_code overload reports file system errors without throwing; an exception
        // leaving a destructor would end the program.
        std::filesystem::remove_all(mRoot, ec);
        ::unsetenv("KLEO_HOME");
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& root() const { return mRoot; }
    juce::File file(const std::string& relative) const { return juce::File((mRoot / relative).string()); }

private:
    std::filesystem::path mRoot;
};

inline void writeText(const juce::File& f, const juce::String& text)
{
    f.getParentDirectory().createDirectory();
    if (!f.replaceWithText(text))
        throw std::runtime_error("cannot write test file");
}

// Records every smoothed value the mapping hands to the plug-in.
class HandlerSpy : public ControlMapHandler
{
public:
    void handleControl(int param, float value) override { calls.emplace_back(param, value); }
    std::vector<std::pair<int, float>> calls;

    std::vector<float> valuesOf(int param) const
    {
        std::vector<float> v;
        for (const auto& [p, x] : calls)
            if (p == param)
                v.push_back(x);
        return v;
    }
};

struct NRPNEvent
{
    enum Kind { kNRPN, kBendRange } kind;
    int a;
    int b;
    friend bool operator==(const NRPNEvent& x, const NRPNEvent& y)
    {
        return x.kind == y.kind && x.a == y.a && x.b == y.b;
    }
};

class NRPNListenerSpy : public MidiNRPNListener
{
public:
    void receivedNRPN(int number, int value) override { events.push_back({NRPNEvent::kNRPN, number, value}); }
    // The unused b is set to 0 because operator== compares it for both kinds.
    void receivedPitchBendRange(int semitones) override { events.push_back({NRPNEvent::kBendRange, semitones, 0}); }
    std::vector<NRPNEvent> events;
};
} // namespace kleo::test
