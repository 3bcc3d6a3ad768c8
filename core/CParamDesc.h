#pragma once

#include <cstddef>
#include <cstdint>

// One parameter of the plug-in: its names, where its value lives in the program record, and
// how MIDI learn, the sound map and the preset file treat it.
//
// Record is the program record type, Row its matrix-row type. A value is either the float at
// byteOffset in the record or, for a matrix cell (row >= 0, not a curve), the float at
// cellOffset inside matrix row `row`. A motion-recorder curve (curve flag; row is the curve
// number 1..4) has no single value.
template <typename Record, typename Row>
struct CParamDesc
{
    int16_t id = -1;
    const char* keyName = nullptr;      // preset text file; upper case
    const char* displayName = nullptr;  // editor
    int64_t byteOffset = -1;
    const char* shortName = nullptr;    // host; only the host-visible parameters have one
    int16_t row = -1;
    int64_t cellOffset = -1;            // 0 destination, 4 source, 8 amount
    int32_t reserved = 0;
    float rangeMax = 1.0f;              // largest value of a choice; informative only
    // The values the parameter is applied with: a fraction 0..1 for most, whole numbers from 0
    // for the choices counted so, -1..1 for the motion recorders' locators. Stored values come
    // from chunks, preset and bank files, morphs, control maps and the editor, and none of those
    // roads holds them, so parameter application does (see applied()).
    float appliedLow = 0.0f;
    float appliedHigh = 1.0f;
    // 1: a value beyond the applied range is applied as its nearest end. 0: a whole-number
    // choice whose application answers a value outside its count itself (nothing, or one fixed
    // choice): a value within one of the range is applied as it is (the choice takes its integer
    // part) and one further out as the value one beyond the range, whose answer is the same,
    // whatever its magnitude.
    uint8_t heldToRange = 1;
    float weight = 0.0f;                // sound-map weight
    uint8_t midi = 0;                   // may be learnt by a MIDI controller
    uint8_t curve = 0;
    uint8_t interpolated = 1;           // morphed by weighted mean (1) or heaviest source (0)
    uint8_t scrambled = 0;              // preset file stores it scrambled

    // The value's float inside rec, or null when the descriptor has no single value or its
    // place would fall outside the record.
    float* valuePtr(Record* rec) const
    {
        if (rec == nullptr || curve != 0)
            return nullptr;
        std::size_t at;
        if (row < 0)
        {
            if (byteOffset < 0)
                return nullptr;
            at = static_cast<std::size_t>(byteOffset);
        }
        else
        {
            if (row >= Record::kMatrixRows || cellOffset < 0 || cellOffset + sizeof(float) > sizeof(Row))
                return nullptr;
            at = Record::kMatrixOffset + sizeof(Row) * static_cast<std::size_t>(row) +
                 static_cast<std::size_t>(cellOffset);
        }
        if (at % alignof(float) != 0 || at + sizeof(float) > sizeof(Record))
            return nullptr;
        return reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(rec) + at);
    }

    const float* valuePtr(const Record* rec) const { return valuePtr(const_cast<Record*>(rec)); }

    // A finite stored value as parameter application uses it.
    float applied(float v) const
    {
        if (v >= appliedLow && v <= appliedHigh)
            return v;
        if (heldToRange != 0)
            return v < appliedLow ? appliedLow : appliedHigh;
        if (v >= appliedLow - 1.0f && v <= appliedHigh + 1.0f)
            return v;
        return v < appliedLow ? appliedLow - 1.0f : appliedHigh + 1.0f;
    }
};
