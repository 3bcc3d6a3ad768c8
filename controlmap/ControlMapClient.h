#pragma once

#include "ControlMap.h"
#include "ControlMapRepository.h"
#include "ControlMapRepositoryListener.h"
#include "RefCountedSingleton.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

class ControlMapHandler;

// One process-wide recursive lock shared by every client. Taken before gControlMapMutex
// whenever both are needed; the audio thread only ever tries it.
extern juce::CriticalSection gControlMapClientMutex;

// A plug-in instance's view of the shared configurations: which one is current, the audio
// thread's controller and mapping calls on it, learning by example, and the editor's commands.
//
// The current configuration is a shared pointer owned together with the repository. It changes
// only under the client lock, and the audio thread reads it only under that lock, so whatever
// configuration the audio thread is working on stays alive until it lets the lock go. When a
// configuration is removed (through any instance), every client that had it current falls back
// to the repository's default, or to none.
class ControlMapClient : private ControlMapRepositoryListener
{
public:
    using Type = ControlMapInterface::Type;
    using Repository = RefCountedSingleton<ControlMapRepository>;

    // Takes a reference to the process-wide repository; no current configuration yet.
    ControlMapClient();
    // Releases the reference; the last one writes and deletes the repository.
    ~ControlMapClient();

    ControlMapClient(const ControlMapClient&) = delete;
    ControlMapClient& operator=(const ControlMapClient&) = delete;

    // Audio thread. Each only tries the client lock (and the configuration its own lock) and
    // does nothing when either is busy; none allocates or blocks.
    void processControl(Type type, int id, float value);
    void processMapping(ControlMapHandler* handler);
    void learn(Type type, int id, float value);

    // Editor idle: applies the assignments the audio thread queued in the current configuration,
    // and writes that configuration's file when any was applied, or when the learn window changed
    // a configuration since the last idle (assign, clear, setMin, setMax: a knob's drag is
    // written once an idle, not once a move).
    void handleAssignmentRequest();
    // Why the last write of a learn or a learn window's change failed, once: empty when it was
    // written, or when the failure was told before and no write has succeeded since. The
    // change stays in use and is written with the next one, or when the last instance goes.
    juce::String takeWriteProblem();

    // Learn window (editor thread).
    void setLearntParameter(int param);
    Type getControlType(int param) const;
    int getControlId(int param) const;
    float getMin(Type type, int id, int param) const;
    float getMax(Type type, int id, int param) const;
    void setMin(float value);
    void setMax(float value);
    void clear(int param);
    void assign(Type type, int id, int param);

    void setLearning(bool learning) { mLearning.store(learning, std::memory_order_release); }
    bool isLearning() const { return mLearning.load(std::memory_order_acquire); }
    int getLearntParameter() const;
    int getLearntControlId() const;
    Type getLearntControlType() const;
    float getPendingMin() const;
    float getPendingMax() const;

    bool isCurrent(const ControlMap* configuration) const;
    std::shared_ptr<ControlMap> getCurrent() const;
    std::shared_ptr<ControlMap> getControlMap(const juce::String& name) const;
    int getConfigCount() const;
    juce::StringArray getConfigNames() const;
    // The repository's default configuration, or nullptr.
    static std::shared_ptr<ControlMap> getDefault();
    bool currentIsSaveable() const;

    // Configuration commands (editor thread). Each change reaches the disk before it returns (see
    // ControlMapRepository); the disk work happens outside the client lock, so audio threads do
    // not skip controllers while a file is written. ControlMapNotSaved says when the disk
    // refused.
    //
    // Makes a configuration current, nothing more (a host's restore, a start).
    void load(int id);
    void load(const juce::String& name);
    // The user's choice of a configuration: current here, and the default that new instances
    // start with. Throws ControlMapNotSaved when the default could not be written (the choice
    // stays current here).
    void select(const juce::String& name);
    // Throws ControlMapNotFound (for instance while the shared empty configuration is current);
    // the current configuration then stays.
    void remove();
    // Throws ControlMapInvalidName for a name that cannot name a file, ControlMapAlreadyExists for
    // a name another process took since the folder was read. Becomes current and the default.
    void create(const juce::String& name);
    // Throws ControlMapAlreadyExists or ControlMapInvalidName; the current configuration then
    // stays. The copy becomes current and the default.
    void duplicate(const juce::String& name);
    void save();
    void setDefault();
    bool isDefault(const ControlMap* configuration) const;

    // The repository this client holds (nullptr only when a client is made from inside the
    // repository's own construction).
    ControlMapRepository* getRepository() const { return mRepository.get(); }

private:
    void configurationRemoved(const ControlMap* removed) override;
    // Writes the configuration's file now, when the repository stores it, and keeps the reason
    // of a failure for takeWriteProblem. Editor thread, without the client lock.
    void keepOnDisk(const ControlMap& configuration);
    // Marks the current configuration as changed by the learn window. Caller holds the client
    // lock.
    void editedLocked();

    int mLearntParameter = -1;
    int mLearntControlId = -1;
    Type mLearntControlType = ControlMapInterface::kNone;
    float mPendingMin = ControlMapBase::kDefaultMinValue;
    float mPendingMax = ControlMapBase::kDefaultMaxValue;
    std::shared_ptr<ControlMap> mCurrent;
    std::shared_ptr<ControlMap> mEdited; // changed by the learn window, written at the next idle
    juce::String mWriteProblem;          // editor thread only
    bool mWriteProblemTold = false;
    std::atomic<bool> mLearning{false};
    Repository::Ptr mRepository;
};
