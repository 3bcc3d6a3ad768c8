#pragma once

#include "ControlMapEntry.h"
#include "ControlMapInterface.h"
#include "ParamRegistry.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <map>

class ControlMapHandler;

// A controller value as it arrives, and a parameter value as it leaves.
struct ControlEvent
{
    ControlMapInterface::Type type;
    int id;
    float value;
};

struct ParamCommand
{
    int param;
    float value;
};

// The mapping content of one configuration: which controls drive which parameters, each with
// its own range and glide. A control may drive several parameters (kept in the order they were
// added); a parameter has at most one control. No locking here: the owning configuration locks.
class ControlMapBase : public ControlMapInterface
{
public:
    // A control is named by its kind and id; keys order by kind first, then id.
    struct Key
    {
        Type type = kNone;
        int id = -1;

        friend bool operator<(const Key& a, const Key& b)
        {
            return a.type != b.type ? a.type < b.type : a.id < b.id;
        }
        friend bool operator==(const Key& a, const Key& b) { return a.type == b.type && a.id == b.id; }
    };

    static constexpr float kDefaultMinValue = 0.0f;
    static constexpr float kDefaultMaxValue = 1.0f;

    // Parameter ids a configuration file may name; anything else in a file is refused before it
    // can reach the plug-in.
    static constexpr int kFirstParameterId = kParamVolume;
    static constexpr int kLastParameterId = kParamLastRecordId;

    static constexpr const char* kControlTag = "control";
    static constexpr const char* kTypeAttribute = "type";
    static constexpr const char* kControlIdAttribute = "id";
    static constexpr const char* kEntryTag = "entry";
    static constexpr const char* kEntryParameterAttribute = "param";
    static constexpr const char* kEntryMinAttribute = "min";
    static constexpr const char* kEntryMaxAttribute = "max";
    static constexpr const char* kTypeAttributes[3] = {"none", "cc", "nrpn"};

    explicit ControlMapBase(const juce::String& name);
    ControlMapBase(const ControlMapBase&) = default;
    ControlMapBase& operator=(const ControlMapBase&) = default;

    // Content alone does not take requests; a configuration does.
    void requestForAssignment(Type type, int id, int param, float value) override;
    virtual ~ControlMapBase();

    // For every entry of the event's key, {param, its range applied to the event value}, at
    // most `count` of them. `count` is the capacity of `out` on entry and the number written on
    // return.
    virtual void getParameterValues(const ControlEvent& event, ParamCommand* out, int& count);

    // A new controller position for every entry of the key (none: nothing happens).
    virtual void processControl(Type type, int id, float value);

    // One glide step for every entry, in key order; each entry that moved tells the handler.
    virtual void processMapping(ControlMapHandler* handler);

    const juce::String& getName() const { return mName; }

    // Among the key's entries the one of `param`; with a negative param the key's first entry.
    ControlMapEntry* findEntry(Type type, int id, int param);
    const ControlMapEntry* findEntry(Type type, int id, int param) const;

    // A missing mapping answers 0 and 1 and ignores the setters.
    float getMin(Type type, int id, int param) const;
    float getMax(Type type, int id, int param) const;
    void setMin(Type type, int id, int param, float value);
    void setMax(Type type, int id, int param, float value);

    bool isMapped(int param) const;
    Key getKey(int param) const; // {kNone, -1} when not mapped
    bool hasEntry(Type type, int id, int param) const;

    // Replaces the parameter's mapping, whatever its control was.
    void addEntry(Type type, int id, int param, float min, float max);
    // A new mapping with range 0..1 (an earlier mapping of the parameter goes first).
    void addEntry(Type type, int id, int param);

    // With param >= 0 that one mapping (if it exists); with a negative param every mapping of
    // the key.
    void removeEntry(Type type, int id, int param);
    void removeParameter(int param);
    void clear();

    // Difference of the entry counts when they differ; otherwise -1 as soon as an entry has no
    // twin (same key, param, min and max) in `other`; otherwise 0.
    int compare(const ControlMapBase& other) const;

    std::size_t getEntryCount() const { return mEntries.size(); }

    // The inner element of a configuration file, appended to `parent`.
    void save(juce::XmlElement& parent) const;
    // Adds the controls of an inner element (nothing is cleared first). Answers the number of
    // entries refused because they name no parameter.
    int load(const juce::XmlElement& element);

    static const char* typeName(Type type);

private:
    using Entries = std::multimap<Key, ControlMapEntry>;

    Entries::iterator findIterator(const Key& key, int param);

    juce::String mName;
    Entries mEntries;
    std::map<int, Key> mParameterIndex;
};
