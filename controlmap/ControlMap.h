#pragma once

#include "CircularFifo.h"
#include "ControlMapBase.h"
#include "ControlMapInterface.h"
#include "SaveableInterface.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

class ControlMapHandler;

// One process-wide recursive lock for the content of every configuration of every instance.
// The editor thread takes it for every structural change; the audio thread only ever tries it
// and skips its work when it is busy.
extern juce::CriticalSection gControlMapMutex;

// One named configuration: its mapping content, its id and the ring through which the audio
// thread hands learnt assignments to the editor thread.
class ControlMap final : public ControlMapInterface, public SaveableInterface
{
public:
    struct AssignmentRequest
    {
        Type type = kNone;
        int id = -1;
        int param = -1;
        float value = 0.0f;
    };

    static constexpr unsigned kAssignmentRingSize = 16u;

    static constexpr const char* kMainMapTag = "map";
    static constexpr const char* kMainMapNameAttribute = "name";
    static constexpr const char* kMainMapIDAttribute = "id";
    static constexpr const char* kMapTag = "map";
    static constexpr const char* kMapNameAttribute = "name";
    static constexpr const char* kDefaultMapName = "map";
    static constexpr const char* kCCMapName = "ccmap";
    static constexpr const char* kNRPNMapName = "nrpnmap";

    ControlMap(int id, const juce::String& name);
    // Copies the content, id, name and the whole ring. Takes gControlMapMutex, so the source's
    // content is read whole; nobody may be learning into either ring meanwhile (the client
    // holds its own lock around copies).
    ControlMap(const ControlMap& other);
    ControlMap& operator=(const ControlMap& other);
    ~ControlMap();

    // Audio thread: queues a learnt assignment without locking. A full ring drops it.
    void requestForAssignment(Type type, int id, int param, float value) override;
    virtual void getParameterValues(const ControlEvent& event, ParamCommand* out, int& count);
    // Audio thread: try gControlMapMutex; when busy, return at once without effect.
    virtual void processControl(Type type, int id, float value);
    virtual void processMapping(ControlMapHandler* handler);
    // Editor thread: applies every queued assignment in order; answers how many it applied.
    virtual int handleAssignmentRequest();

    bool load(const juce::File& file) override;
    bool save(const juce::File& file) override;

    // The reading of a configuration document held in memory (what `load` does after reading
    // the file). False when the text is not an XML document.
    bool loadFromText(const juce::String& text);
    // The reading of a parsed configuration document.
    void loadFromXml(const juce::XmlElement& root);
    std::unique_ptr<juce::XmlElement> createXml() const;
    // Adds to a document made by createXml what a file read into a configuration held but the
    // reading did not take: the name written inside, attributes and elements it does not know, and
    // entries it refused (they stay beside the controls they belonged to). Reading the result
    // gives the same configuration as reading `document` alone.
    static void keepWhatWasNotRead(const juce::XmlElement& file, juce::XmlElement& document);

    // Configuration files are a few kilobytes; anything far larger is not one of ours.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

    // Entries the last load refused because they named no parameter.
    int getRefusedEntryCount() const { return mRefusedEntries; }

    int getId() const { return mId; }
    void setId(int id) { mId = id; }
    const juce::String& getName() const { return mName; }
    void setName(const juce::String& name) { mName = name; }

    // Editor thread, no lock: the editor thread is the only one that changes the structure.
    Type getControlType(int param) const;
    int getControlId(int param) const;
    bool hasEntry(Type type, int id, int param) const;

    // Editor thread, under gControlMapMutex (blocking).
    // Re-assigning a control resets that mapping's range to 0..1.
    void addEntry(Type type, int id, int param);
    void removeParameter(int param);
    void removeEntry(Type type, int id, int param);
    float getMin(Type type, int id, int param) const;
    float getMax(Type type, int id, int param) const;
    void setMin(Type type, int id, int param, float value);
    void setMax(Type type, int id, int param, float value);
    void clear();

    int compare(const ControlMap& other) const;

    unsigned getPendingRequestCount() const { return mRing.size(); }
    const ControlMapBase& getContent() const { return mContent; }

private:
    ControlMapBase mContent;
    int mId;
    juce::String mName;
    CircularFifo<AssignmentRequest, kAssignmentRingSize> mRing;
    int mRefusedEntries = 0;
};
