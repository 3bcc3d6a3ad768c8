/*
 * Stores which controls drive which parameters in two containers that have to agree: a multimap
 * from control key to entries, and an index from parameter back to its one key. Control values
 * flow in two stages: processControl hands an incoming value to the entries of a key as a target,
 * and a later processMapping advances the entries and reports those that moved to the handler.
 * Adding, removing and clearing change both containers together, and lookups by parameter rely on
 * that. Saving walks the multimap, while loading goes through addEntry and so keeps the same
 * rules.
 */
#include "ControlMapBase.h"

#include "ControlMapHandler.h"
#include "ControlMapXml.h"

#include <iterator>

namespace xml = kleo::controlmap::xml;

ControlMapBase::ControlMapBase(const juce::String& name) : mName(name) {}

ControlMapBase::~ControlMapBase() = default;

void ControlMapBase::requestForAssignment(Type, int, int, float) {}

void ControlMapBase::getParameterValues(const ControlEvent& event, ParamCommand* out, int& count)
{
    // A null `out` counts as capacity 0, so `count` comes back as 0. Matches beyond the capacity
    // are dropped silently: with three entries and room for two, the first two added are written
    // and `count` is 2.
    const int capacity = out == nullptr ? 0 : count;
    int written = 0;
    const auto range = mEntries.equal_range(Key{event.type, event.id});
    for (auto it = range.first; it != range.second && written < capacity; ++it)
        out[written++] = ParamCommand{it->second.getParameter(), it->second.getValue(event.value)};
    count = written;
}

void ControlMapBase::processControl(Type type, int id, float value)
{
    const auto range = mEntries.equal_range(Key{type, id});
    for (auto it = range.first; it != range.second; ++it)
        it->second.processTargetValue(value);
}

void ControlMapBase::processMapping(ControlMapHandler* handler)
{
    // The glide step stands first in the condition so that entries keep advancing even without a
    // handler. The handler is called in the middle of the iteration, so it must not remove the
    // entry being reported.
    for (auto& [key, entry] : mEntries)
        if (entry.processSmoothedValue() && handler != nullptr)
            handler->handleControl(entry.getParameter(), entry.getSmoothedValue());
}

ControlMapBase::Entries::iterator ControlMapBase::findIterator(const Key& key, int param)
{
    const auto range = mEntries.equal_range(key);
    // For an absent key equal_range points at the next larger key's entry, not at end(). Answering
    // end() explicitly lets callers detect a miss with one comparison.
    if (param < 0)
        return range.first == range.second ? mEntries.end() : range.first;
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.getParameter() == param)
            return it;
    return mEntries.end();
}

ControlMapEntry* ControlMapBase::findEntry(Type type, int id, int param)
{
    const auto it = findIterator(Key{type, id}, param);
    return it == mEntries.end() ? nullptr : &it->second;
}

const ControlMapEntry* ControlMapBase::findEntry(Type type, int id, int param) const
{
    return const_cast<ControlMapBase*>(this)->findEntry(type, id, param);
}

float ControlMapBase::getMin(Type type, int id, int param) const
{
    const ControlMapEntry* e = findEntry(type, id, param);
    return e == nullptr ? kDefaultMinValue : e->getMin();
}

float ControlMapBase::getMax(Type type, int id, int param) const
{
    const ControlMapEntry* e = findEntry(type, id, param);
    return e == nullptr ? kDefaultMaxValue : e->getMax();
}

void ControlMapBase::setMin(Type type, int id, int param, float value)
{
    if (ControlMapEntry* e = findEntry(type, id, param))
        e->setMin(value);
}

void ControlMapBase::setMax(Type type, int id, int param, float value)
{
    if (ControlMapEntry* e = findEntry(type, id, param))
        e->setMax(value);
}

bool ControlMapBase::isMapped(int param) const { return mParameterIndex.count(param) != 0; }

ControlMapBase::Key ControlMapBase::getKey(int param) const
{
    const auto it = mParameterIndex.find(param);
    return it == mParameterIndex.end() ? Key{} : it->second;
}

bool ControlMapBase::hasEntry(Type type, int id, int param) const
{
    // Answered from the index alone, so a negative param is no wildcard here, unlike in findEntry.
    const auto it = mParameterIndex.find(param);
    return it != mParameterIndex.end() && it->second == Key{type, id};
}

void ControlMapBase::addEntry(Type type, int id, int param, float min, float max)
{
    // The multimap would accept a second entry for the parameter, and the index would then know
    // only the newer one. Moving parameter 7 from {kCC, 20} to {kCC, 21} without this would leave
    // control 20 driving it too. Adding it again to the same control puts it behind that control's
    // other entries, with a fresh ControlMapEntry.
    removeParameter(param);
    ControlMapEntry entry(param);
    entry.setRange(min, max);
    // A multimap inserts after the equal keys it already holds: entries of one control keep the
    // order in which they were added.
    mEntries.emplace(Key{type, id}, entry);
    mParameterIndex[param] = Key{type, id};
}

void ControlMapBase::addEntry(Type type, int id, int param)
{
    // Callers remove the parameter's old mapping first; doing it here too keeps "one control per
    // parameter" true even for a caller that forgets.
    addEntry(type, id, param, kDefaultMinValue, kDefaultMaxValue);
}

void ControlMapBase::removeEntry(Type type, int id, int param)
{
    const Key key{type, id};
    if (param >= 0)
    {
        const auto it = findIterator(key, param);
        // On a miss the index stays untouched, because the parameter may well be mapped to a
        // different control.
        if (it == mEntries.end())
            return;
        mEntries.erase(it);
        mParameterIndex.erase(param);
        return;
    }

    // The index is cleaned first, since the parameter numbers can only be read while the entries
    // still exist.
    const auto range = mEntries.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        mParameterIndex.erase(it->second.getParameter());
    mEntries.erase(range.first, range.second);
}

void ControlMapBase::removeParameter(int param)
{
    const auto it = mParameterIndex.find(param);
    if (it == mParameterIndex.end())
        return;
    // The index supplies the key, so only that control's entries are searched. The index element
    // goes last because `it` still holds the key used here.
    const auto entry = findIterator(it->second, param);
    if (entry != mEntries.end())
        mEntries.erase(entry);
    mParameterIndex.erase(it);
}

void ControlMapBase::clear()
{
    mEntries.clear();
    mParameterIndex.clear();
}

int ControlMapBase::compare(const ControlMapBase& other) const
{
    const auto mine = static_cast<int>(mEntries.size());
    const auto theirs = static_cast<int>(other.mEntries.size());
    if (mine != theirs)
        return mine - theirs;

    // One direction is enough: a parameter occurs at most once per map, so with equal counts a
    // twin for each entry here leaves none over in `other`. The -1 gives no ordering, as both
    // directions can answer it. Names and the order within a control are not compared.
    for (const auto& [key, entry] : mEntries)
    {
        const ControlMapEntry* twin = other.findEntry(key.type, key.id, entry.getParameter());
        // Written as "not equal" so that a NaN bound counts as a difference.
        if (twin == nullptr || !(twin->getMin() == entry.getMin()) || !(twin->getMax() == entry.getMax()))
            return -1;
    }
    return 0;
}

const char* ControlMapBase::typeName(Type type)
{
    const auto i = static_cast<int>(type);
    return i >= 0 && i < static_cast<int>(std::size(kTypeAttributes)) ? kTypeAttributes[i] : kTypeAttributes[0];
}

void ControlMapBase::save(juce::XmlElement& parent) const
{
    auto* map = new juce::XmlElement("map");
    map->setAttribute("name", mName);

    juce::XmlElement* control = nullptr;
    Key current;
    for (const auto& [key, entry] : mEntries)
    {
        // Equal keys are adjacent in the multimap, so a change of key starts a new element: {kCC,
        // 7}, {kCC, 7}, {kCC, 10} give two controls, the first with two entries. The null test is
        // needed because a first key of {kNone, -1} would equal the default `current`.
        if (control == nullptr || !(key == current))
        {
            control = new juce::XmlElement(kControlTag);
            control->setAttribute(kTypeAttribute, typeName(key.type));
            control->setAttribute(kControlIdAttribute, key.id);
            map->addChildElement(control);
            current = key;
        }
        auto* e = new juce::XmlElement(kEntryTag);
        e->setAttribute(kEntryParameterAttribute, entry.getParameter());
        e->setAttribute(kEntryMinAttribute, xml::formatFloat(entry.getMin()));
        e->setAttribute(kEntryMaxAttribute, xml::formatFloat(entry.getMax()));
        control->addChildElement(e);
    }
    // The parent takes ownership of the whole tree here, as addChildElement did for the inner
    // elements.
    parent.addChildElement(map);
}

int ControlMapBase::load(const juce::XmlElement& element)
{
    int refused = 0;
    for (const auto* control : element.getChildIterator())
    {
        if (!xml::hasTag(*control, kControlTag))
            continue;

        const int id = xml::intAttribute(*control, kControlIdAttribute, 0);
        // A missing or unrecognised kind stays kNone, and its entries are still added under that
        // kind.
        Type type = kNone;
        // Kinds are values, compared exactly: "CC" is not a controller.
        if (const juce::String* t = xml::findAttribute(*control, kTypeAttribute))
        {
            if (*t == kTypeAttributes[kCC])
                type = kCC;
            else if (*t == kTypeAttributes[kNRPN])
                type = kNRPN;
        }

        for (const auto* entry : control->getChildIterator())
        {
            if (!xml::hasTag(*entry, kEntryTag))
                continue;
            const float min = xml::floatAttribute(*entry, kEntryMinAttribute, 0.0f);
            const float max = xml::floatAttribute(*entry, kEntryMaxAttribute, 0.0f);
            const int param = xml::intAttribute(*entry, kEntryParameterAttribute, 0);
            // A refused entry is only counted, and the rest of the element is still read.
            if (param < kFirstParameterId || param > kLastParameterId)
            {
                ++refused;
                continue;
            }
            // A parameter named twice ends on its last mention, which also replaces a mapping held
            // before the load.
            addEntry(type, id, param, min, max);
        }
    }
    return refused;
}
