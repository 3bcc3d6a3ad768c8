#include "ControlMapClient.h"

#include "ControlMapNotFound.h"
#include "ControlMapNotSaved.h"

#include <utility>

juce::CriticalSection gControlMapClientMutex;

ControlMapClient::ControlMapClient() : mRepository(Repository::getInstance())
{
    if (mRepository != nullptr)
        mRepository->addListener(this);
}

ControlMapClient::~ControlMapClient()
{
    {
        const juce::ScopedLock sl(gControlMapClientMutex);
        mCurrent.reset();
    }
    if (mRepository != nullptr)
        mRepository->removeListener(this);
    mRepository = nullptr; // may be the last reference: writes and deletes the repository
}

void ControlMapClient::configurationRemoved(const ControlMap* removed)
{
    const juce::ScopedLock sl(gControlMapClientMutex);
    if (mEdited.get() == removed)
        mEdited = nullptr; // its file is gone: nothing to write
    if (mCurrent == nullptr || mCurrent.get() != removed)
        return;
    // Held under the client lock, so no audio thread is inside the old configuration; the object
    // itself goes when its last holder lets it go, never under an audio thread's feet.
    mCurrent = mRepository != nullptr ? mRepository->getDefault() : nullptr;
}

void ControlMapClient::processControl(Type type, int id, float value)
{
    const juce::ScopedTryLock sl(gControlMapClientMutex);
    if (!sl.isLocked() || mCurrent == nullptr)
        return;
    mCurrent->processControl(type, id, value);
}

void ControlMapClient::processMapping(ControlMapHandler* handler)
{
    const juce::ScopedTryLock sl(gControlMapClientMutex);
    if (!sl.isLocked() || mCurrent == nullptr)
        return;
    mCurrent->processMapping(handler);
}

void ControlMapClient::learn(Type type, int id, float value)
{
    const juce::ScopedTryLock sl(gControlMapClientMutex);
    if (!sl.isLocked() || mCurrent == nullptr)
        return;
    if (!isLearning() || mLearntParameter < 0 || id == mLearntControlId)
        return;
    {
        // The editor thread may be changing this content right now (it drains the ring under
        // gControlMapMutex only); the test is made under that lock too, and the learn step is
        // skipped when it is busy. The controller's next message tries again.
        const juce::ScopedTryLock ml(gControlMapMutex);
        if (!ml.isLocked() || mCurrent->hasEntry(type, id, mLearntParameter))
            return;
    }
    mCurrent->requestForAssignment(type, id, mLearntParameter, value);
    // Learnt even when the ring was full: the same controller is not queued again until
    // another control has been moved.
    mLearntControlId = id;
    mLearntControlType = type;
}

void ControlMapClient::handleAssignmentRequest()
{
    // No client lock: only the ring's consumer side runs here. The pointers are copied so the
    // configurations cannot go away while their requests are applied and they are written.
    std::shared_ptr<ControlMap> current;
    std::shared_ptr<ControlMap> edited;
    {
        const juce::ScopedLock sl(gControlMapClientMutex);
        current = mCurrent;
        edited = std::move(mEdited);
        mEdited = nullptr;
    }
    // What was learnt is written at once (on this thread, never the audio thread's): a host that
    // crashes later in the session keeps it.
    if (current != nullptr && current->handleAssignmentRequest() > 0 && current != edited)
        keepOnDisk(*current);
    if (edited != nullptr)
        keepOnDisk(*edited);
}

void ControlMapClient::keepOnDisk(const ControlMap& configuration)
{
    // The shared empty configuration is never written, nor one removed meanwhile, and not being
    // written is no failure then.
    if (mRepository == nullptr || !mRepository->isInitialised() || !mRepository->stores(configuration))
        return;
    const juce::Result written = mRepository->save(configuration);
    if (written.wasOk())
        mWriteProblemTold = false;
    else if (!mWriteProblemTold)
    {
        mWriteProblem = written.getErrorMessage();
        mWriteProblemTold = true;
    }
}

juce::String ControlMapClient::takeWriteProblem()
{
    return std::exchange(mWriteProblem, juce::String());
}

void ControlMapClient::editedLocked()
{
    if (mCurrent != nullptr)
        mEdited = mCurrent;
}

void ControlMapClient::setLearntParameter(int param)
{
    // Under the lock (the audio thread's learn reads these fields under it).
    const juce::ScopedLock sl(gControlMapClientMutex);
    if (mCurrent == nullptr)
        return;
    mLearntParameter = param;
    mLearntControlId = mCurrent->getControlId(param);
    mLearntControlType = mCurrent->getControlType(param);
}

ControlMapClient::Type ControlMapClient::getControlType(int param) const
{
    const auto current = getCurrent();
    return current == nullptr ? ControlMapInterface::kNone : current->getControlType(param);
}

int ControlMapClient::getControlId(int param) const
{
    const auto current = getCurrent();
    return current == nullptr ? -1 : current->getControlId(param);
}

float ControlMapClient::getMin(Type type, int id, int param) const
{
    const auto current = getCurrent();
    if (current != nullptr && type != ControlMapInterface::kNone && id >= 0 && param >= 0)
        return current->getMin(type, id, param);
    return getPendingMin();
}

float ControlMapClient::getMax(Type type, int id, int param) const
{
    const auto current = getCurrent();
    if (current != nullptr && type != ControlMapInterface::kNone && id >= 0 && param >= 0)
        return current->getMax(type, id, param);
    return getPendingMax();
}

void ControlMapClient::setMin(float value)
{
    const juce::ScopedLock sl(gControlMapClientMutex);
    if (mCurrent == nullptr)
        return;
    if (mLearntControlType != ControlMapInterface::kNone && mLearntControlId >= 0)
    {
        mCurrent->setMin(mLearntControlType, mLearntControlId, mLearntParameter, value);
        editedLocked();
    }
    else
        mPendingMin = value; // only shown; a later assignment still starts with 0..1
}

void ControlMapClient::setMax(float value)
{
    const juce::ScopedLock sl(gControlMapClientMutex);
    if (mCurrent == nullptr)
        return;
    if (mLearntControlType != ControlMapInterface::kNone && mLearntControlId >= 0)
    {
        mCurrent->setMax(mLearntControlType, mLearntControlId, mLearntParameter, value);
        editedLocked();
    }
    else
        mPendingMax = value;
}

void ControlMapClient::clear(int param)
{
    const juce::ScopedLock sl(gControlMapClientMutex);
    if (mCurrent == nullptr)
        return;
    mCurrent->removeParameter(param);
    editedLocked();
    mLearntControlId = -1;
    mLearntControlType = ControlMapInterface::kNone;
}

void ControlMapClient::assign(Type type, int id, int param)
{
    const juce::ScopedLock sl(gControlMapClientMutex);
    if (mCurrent == nullptr)
        return;
    mCurrent->addEntry(type, id, param);
    editedLocked();
    mLearntControlId = id;
    mLearntControlType = type;
}

int ControlMapClient::getLearntParameter() const
{
    const juce::ScopedLock sl(gControlMapClientMutex);
    return mLearntParameter;
}

int ControlMapClient::getLearntControlId() const
{
    const juce::ScopedLock sl(gControlMapClientMutex);
    return mLearntControlId;
}

ControlMapClient::Type ControlMapClient::getLearntControlType() const
{
    const juce::ScopedLock sl(gControlMapClientMutex);
    return mLearntControlType;
}

float ControlMapClient::getPendingMin() const
{
    const juce::ScopedLock sl(gControlMapClientMutex);
    return mPendingMin;
}

float ControlMapClient::getPendingMax() const
{
    const juce::ScopedLock sl(gControlMapClientMutex);
    return mPendingMax;
}

bool ControlMapClient::isCurrent(const ControlMap* configuration) const
{
    const auto current = getCurrent();
    return current != nullptr && configuration != nullptr && current->getId() == configuration->getId();
}

std::shared_ptr<ControlMap> ControlMapClient::getCurrent() const
{
    const juce::ScopedLock sl(gControlMapClientMutex);
    return mCurrent;
}

std::shared_ptr<ControlMap> ControlMapClient::getControlMap(const juce::String& name) const
{
    return mRepository != nullptr ? mRepository->get(name) : ControlMapRepository::getEmptyMap();
}

int ControlMapClient::getConfigCount() const { return mRepository != nullptr ? mRepository->getConfigCount() : 0; }

juce::StringArray ControlMapClient::getConfigNames() const
{
    return mRepository != nullptr ? mRepository->getConfigNames() : juce::StringArray();
}

std::shared_ptr<ControlMap> ControlMapClient::getDefault()
{
    const Repository::Ptr repository = Repository::getInstance();
    return repository != nullptr ? repository->getDefault() : nullptr;
}

bool ControlMapClient::currentIsSaveable() const
{
    const auto current = getCurrent();
    return current != nullptr && mRepository != nullptr && mRepository->exists(current->getName());
}

void ControlMapClient::load(int id)
{
    const juce::ScopedLock sl(gControlMapClientMutex);
    if (mRepository == nullptr)
        return;
    // An id that no configuration has gives an empty name, which no configuration can have:
    // it ends on the shared empty configuration.
    const juce::String name = mRepository->getConfigName(id);
    mCurrent = name.isEmpty() ? ControlMapRepository::getEmptyMap() : mRepository->get(name);
}

void ControlMapClient::load(const juce::String& name)
{
    const juce::ScopedLock sl(gControlMapClientMutex);
    if (mRepository == nullptr)
        return;
    mCurrent = mRepository->get(name);
}

void ControlMapClient::select(const juce::String& name)
{
    load(name);
    if (mRepository != nullptr && mRepository->exists(name))
        mRepository->setDefault(name);
}

void ControlMapClient::remove()
{
    const std::shared_ptr<ControlMap> current = getCurrent();
    if (current == nullptr || mRepository == nullptr)
        return;
    // Every client that had it current (this one too) falls back to the default when the
    // repository tells of the removal; also when only the default's write failed after it.
    mRepository->remove(current->getName());
    const juce::ScopedLock sl(gControlMapClientMutex);
    mCurrent = mRepository->getDefault();
}

void ControlMapClient::create(const juce::String& name)
{
    if (mRepository == nullptr)
        return;
    if (mRepository->exists(name))
    {
        // The name is taken here: that configuration is emptied, in use at once; as it was when
        // the disk refuses the empty one.
        const std::shared_ptr<ControlMap> existing = mRepository->get(name);
        std::shared_ptr<ControlMap> previous;
        std::unique_ptr<ControlMap> before;
        {
            const juce::ScopedLock sl(gControlMapClientMutex);
            before = std::make_unique<ControlMap>(*existing);
            previous = std::exchange(mCurrent, existing);
            mCurrent->clear();
        }
        if (const juce::Result written = mRepository->save(*existing); written.failed())
        {
            const juce::ScopedLock sl(gControlMapClientMutex);
            *existing = *before;
            mCurrent = previous;
            throw ControlMapNotSaved(written.getErrorMessage().toStdString());
        }
    }
    else
    {
        mRepository->add(name, ControlMap(mRepository->takeAvailableId(), name));
        load(name);
    }
    mRepository->setDefault(name);
}

void ControlMapClient::duplicate(const juce::String& name)
{
    if (mRepository == nullptr)
        return;
    std::unique_ptr<ControlMap> copy;
    {
        // The client lock keeps every audio thread out of learn while the source's ring is copied.
        const juce::ScopedLock sl(gControlMapClientMutex);
        copy = std::make_unique<ControlMap>(mCurrent != nullptr ? *mCurrent : *ControlMapRepository::getEmptyMap());
    }
    copy->setId(mRepository->takeAvailableId());
    copy->setName(name);
    mRepository->add(name, *copy);
    load(name);
    mRepository->setDefault(name);
}

void ControlMapClient::save()
{
    // Under the client lock: the repository copies the configuration, ring and all.
    const juce::ScopedLock sl(gControlMapClientMutex);
    if (mCurrent == nullptr || mRepository == nullptr || !mRepository->exists(mCurrent->getName()))
        return;
    mRepository->update(mCurrent->getName(), *mCurrent);
}

void ControlMapClient::setDefault()
{
    const std::shared_ptr<ControlMap> current = getCurrent();
    if (current != nullptr && mRepository != nullptr)
        mRepository->setDefault(current->getName());
}

bool ControlMapClient::isDefault(const ControlMap* configuration) const
{
    if (configuration == nullptr || mRepository == nullptr)
        return false;
    const auto def = mRepository->getDefault();
    return def != nullptr && def->getId() == configuration->getId();
}
