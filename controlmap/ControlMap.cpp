#include "ControlMap.h"

#include "ControlMapXml.h"
#include "KleoDiskText.h"

#include <string>

namespace xml = kleo::controlmap::xml;

juce::CriticalSection gControlMapMutex;

ControlMap::ControlMap(int id, const juce::String& name) : mContent(kDefaultMapName), mId(id), mName(name) {}

ControlMap::ControlMap(const ControlMap& other) : mContent(kDefaultMapName), mId(-1)
{
    const juce::ScopedLock sl(gControlMapMutex);
    mContent = other.mContent;
    mId = other.mId;
    mName = other.mName;
    mRing = other.mRing;
    mRefusedEntries = other.mRefusedEntries;
}

ControlMap& ControlMap::operator=(const ControlMap& other)
{
    if (this == &other)
        return *this;
    const juce::ScopedLock sl(gControlMapMutex);
    mContent = other.mContent;
    mId = other.mId;
    mName = other.mName;
    mRing = other.mRing;
    mRefusedEntries = other.mRefusedEntries;
    return *this;
}

ControlMap::~ControlMap() = default;

void ControlMap::requestForAssignment(Type type, int id, int param, float value)
{
    mRing.push(AssignmentRequest{type, id, param, value});
}

void ControlMap::getParameterValues(const ControlEvent& event, ParamCommand* out, int& count)
{
    mContent.getParameterValues(event, out, count);
}

void ControlMap::processControl(Type type, int id, float value)
{
    const juce::ScopedTryLock sl(gControlMapMutex);
    if (!sl.isLocked())
        return; // the controller's next value catches up
    mContent.processControl(type, id, value);
}

void ControlMap::processMapping(ControlMapHandler* handler)
{
    const juce::ScopedTryLock sl(gControlMapMutex);
    if (!sl.isLocked())
        return; // the step is made at the next pass
    mContent.processMapping(handler);
}

int ControlMap::handleAssignmentRequest()
{
    int applied = 0;
    AssignmentRequest r;
    while (mRing.pop(r))
    {
        ++applied;
        addEntry(r.type, r.id, r.param);
        // Through the try-lock like any controller value: the new mapping's target is the
        // position that taught it, and the parameter glides there from 0.
        processControl(r.type, r.id, r.value);
    }
    return applied;
}

namespace
{
// An inner "map" element that the reading takes as mapping content.
bool isContentElement(const juce::XmlElement& element)
{
    if (!xml::hasTag(element, ControlMap::kMapTag))
        return false;
    const juce::String* name = xml::findAttribute(element, ControlMap::kMapNameAttribute);
    return name != nullptr && *name == ControlMap::kDefaultMapName;
}

// An entry the content reading takes (ControlMapBase::load refuses the others).
bool isTakenEntry(const juce::XmlElement& entry)
{
    if (!xml::hasTag(entry, ControlMapBase::kEntryTag))
        return false;
    const int param = xml::intAttribute(entry, ControlMapBase::kEntryParameterAttribute, 0);
    return param >= ControlMapBase::kFirstParameterId && param <= ControlMapBase::kLastParameterId;
}
} // namespace

bool ControlMap::load(const juce::File& file)
{
    // Only plain files: a pipe or a device under a configuration's name would block or never end.
    std::string data;
    if (!kleo::disk::readRegularFile(file.getFullPathName().toStdString(), kMaxFileBytes, data))
        return false;

    // Parsed from memory, not from the file: a document parsed from a file may pull in other
    // files through an external DTD or entity (and documents with a DTD are refused anyway).
    return loadFromText(juce::String::createStringFromData(data.data(), static_cast<int>(data.size())));
}

bool ControlMap::loadFromText(const juce::String& text)
{
    // Parsing happens outside the process-wide lock, so audio threads only skip mapping steps
    // for the short time the parsed document is applied.
    const std::unique_ptr<juce::XmlElement> root = xml::parseDocument(text);
    if (root == nullptr)
        return false;
    loadFromXml(*root);
    return true;
}

void ControlMap::loadFromXml(const juce::XmlElement& root)
{
    const juce::ScopedLock sl(gControlMapMutex);
    mRefusedEntries = 0;
    if (const juce::String* name = xml::findAttribute(root, kMainMapNameAttribute))
        mName = *name;
    if (const juce::String* id = xml::findAttribute(root, kMainMapIDAttribute))
        mId = xml::parseInt(*id, 0);

    if (!xml::hasTag(root, kMainMapTag))
        return;

    for (const auto* child : root.getChildIterator())
        if (isContentElement(*child))
            mRefusedEntries += mContent.load(*child);
}


void ControlMap::keepWhatWasNotRead(const juce::XmlElement& file, juce::XmlElement& document)
{
    for (int i = 0; i < file.getNumAttributes(); ++i)
    {
        const juce::String& key = file.getAttributeName(i);
        // The repository knows a configuration by its file's name; the name written inside stays.
        if (key.equalsIgnoreCase(kMainMapNameAttribute))
            document.setAttribute(kMainMapNameAttribute, file.getAttributeValue(i));
        else if (!key.equalsIgnoreCase(kMainMapIDAttribute) && xml::findAttribute(document, key.toRawUTF8()) == nullptr)
            document.setAttribute(key, file.getAttributeValue(i));
    }

    juce::XmlElement* content = document.getChildByName(kMapTag);
    const bool contentRead = xml::hasTag(file, kMainMapTag) && content != nullptr;
    for (const auto* child : file.getChildIterator())
    {
        if (!contentRead || !isContentElement(*child))
        {
            document.addChildElement(new juce::XmlElement(*child));
            continue;
        }
        for (const auto* part : child->getChildIterator())
        {
            if (!xml::hasTag(*part, ControlMapBase::kControlTag))
            {
                content->addChildElement(new juce::XmlElement(*part));
                continue;
            }
            // The control's refused entries (and whatever else it held) under a copy of its own
            // element, so they stay with the controller they named.
            std::unique_ptr<juce::XmlElement> kept;
            for (const auto* entry : part->getChildIterator())
            {
                if (isTakenEntry(*entry))
                    continue;
                if (kept == nullptr)
                {
                    kept = std::make_unique<juce::XmlElement>(part->getTagName());
                    for (int i = 0; i < part->getNumAttributes(); ++i)
                        kept->setAttribute(part->getAttributeName(i), part->getAttributeValue(i));
                }
                kept->addChildElement(new juce::XmlElement(*entry));
            }
            if (kept != nullptr)
                content->addChildElement(kept.release());
        }
    }
}

std::unique_ptr<juce::XmlElement> ControlMap::createXml() const
{
    auto root = std::make_unique<juce::XmlElement>(kMainMapTag);
    const juce::ScopedLock sl(gControlMapMutex);
    root->setAttribute(kMainMapNameAttribute, mName);
    root->setAttribute(kMainMapIDAttribute, mId);
    mContent.save(*root);
    return root;
}

bool ControlMap::save(const juce::File& file)
{
    // Written through a temporary file that replaces the old one, so a failed write leaves the
    // previous configuration on disk.
    return createXml()->writeTo(file);
}

ControlMap::Type ControlMap::getControlType(int param) const { return mContent.getKey(param).type; }

int ControlMap::getControlId(int param) const { return mContent.getKey(param).id; }

bool ControlMap::hasEntry(Type type, int id, int param) const { return mContent.hasEntry(type, id, param); }

void ControlMap::addEntry(Type type, int id, int param)
{
    const juce::ScopedLock sl(gControlMapMutex);
    mContent.removeParameter(param);
    mContent.addEntry(type, id, param);
}

void ControlMap::removeParameter(int param)
{
    const juce::ScopedLock sl(gControlMapMutex);
    mContent.removeParameter(param);
}

void ControlMap::removeEntry(Type type, int id, int param)
{
    const juce::ScopedLock sl(gControlMapMutex);
    mContent.removeEntry(type, id, param);
}

float ControlMap::getMin(Type type, int id, int param) const
{
    const juce::ScopedLock sl(gControlMapMutex);
    return mContent.getMin(type, id, param);
}

float ControlMap::getMax(Type type, int id, int param) const
{
    const juce::ScopedLock sl(gControlMapMutex);
    return mContent.getMax(type, id, param);
}

void ControlMap::setMin(Type type, int id, int param, float value)
{
    const juce::ScopedLock sl(gControlMapMutex);
    mContent.setMin(type, id, param, value);
}

void ControlMap::setMax(Type type, int id, int param, float value)
{
    const juce::ScopedLock sl(gControlMapMutex);
    mContent.setMax(type, id, param, value);
}

void ControlMap::clear()
{
    const juce::ScopedLock sl(gControlMapMutex);
    mContent.clear();
}

int ControlMap::compare(const ControlMap& other) const
{
    const juce::ScopedLock sl(gControlMapMutex);
    return mContent.compare(other.mContent);
}
