#pragma once

#include "CParamDesc.h"
#include "ParamProgramme.h"
#include "ParamRegistry.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The plug-in's table of parameters, built from the rows of ParamRegistry.h: for every id its key
// name (preset text files), display name (editor), short name (host), its place in the program
// record, its MIDI, curve, morph and scrambling flags and its sound-map weight. Every read or
// write of a value by id goes through here.
//
// The descriptors are the same for every instance, so they are built once into one
// immutable table shared by the whole process; a manager only points at it once
// initParamDescTable has run. Lookups never change the table and are safe from any thread,
// except ParamName, whose text buffer belongs to the editor's thread.
class CParamManager
{
public:
    using Desc = CParamDesc<ParamProgramme, ParamModul>;

    static constexpr int kDescriptorCount = static_cast<int>(kParamRowCount);
    static constexpr int kMaxId = kParamLastRecordId;
    static constexpr int kHostParameters = kParamHostCount;
    static constexpr int kNameBufferSize = 256;
    static constexpr int kKeyCheckSize = 112;    // longest key name compared is 111 bytes
    static constexpr std::size_t kMinNameSize = 16;  // any short name or "param %d" fits
    static constexpr std::size_t kKeyNameSize = 32;  // any key name fits (the longest has 24)

    // getParameterName's results
    static constexpr long kTypeUnknown = 0;
    static constexpr long kTypePlain = -1;
    static constexpr long kTypeScrambled = -100;
    // GetNomParametre's results
    static constexpr long kEntryCurve = 384;
    static constexpr long kEntryScrambled = 100;

    CParamManager() = default;

    // Points the manager at the shared table (built on first use from the registry's rows).
    void initParamDescTable();

    // The descriptor of id, or null when there is none (or the table is not built yet).
    const Desc* find(int id) const;

    // The float at the parameter's place in rec; 0.0 when not found or for a curve.
    float getParameter(int id, const ParamProgramme* rec) const;
    // Stores value at the parameter's place; nothing when not found or for a curve.
    void setParameter(int id, float value, ParamProgramme* rec) const;
    // Brings every value of rec into its parameter's range as parameter application takes it
    // (Desc::applied), and a value that is not finite to the parameter's default, so that the
    // engine, the host, the editor and the next save all see the same value. A value already in
    // range keeps every bit. The motion-recorder curves' points likewise: beyond -1..1 to the
    // nearer end, and one that is not finite to 0. For a record just read from a host chunk, a
    // preset file or the sound map.
    void holdToRange(ParamProgramme* rec) const;

    // The display name in the manager's buffer; the empty text when not found or without one.
    char* ParamName(int id);
    // The short name; "param %d" without one; the empty text when not found. The text buffer
    // must hold kMinNameSize bytes; the bounded form writes at most capacity bytes.
    void getParameterName(int id, char* text) const;
    void getParameterName(int id, char* text, std::size_t capacity) const;
    bool isMidiAutomated(int id) const;

    // Finds the descriptor whose key name equals name (case-sensitive). A descriptor without a
    // key name never matches, so an empty name finds nothing.
    bool lookupParam(Desc& out, const char* name) const;
    // 0 unknown, -1 plain (id out), -100 scrambled (id out), -2..-5 the curve of recorder 1..4.
    long GetTypeParametre(const char* name, long* id) const;
    void AffecteParametre(const char* name, float value, ParamProgramme* rec) const;
    // One entry of the preset-file writer: name, value and unit out for index (host parameter
    // when hostParameter is non-zero, else index + 100). 0 when no descriptor has the id (name
    // untouched) or for a plain value, 100 for a scrambled value, 384 for a curve (value = the
    // curve number). name must hold kKeyNameSize bytes and unit 5.
    long GetNomParametre(char* name, float* value, long index, char* unit, long hostParameter,
                         const ParamProgramme* rec, int unused) const;

    // Iteration in increasing id order: -1 gives the first id; the last id, and any id
    // without descriptor, give -1.
    int getNextParameterID(int id) const;
    float getParameterWeight(int id) const;

private:
    struct Table
    {
        std::array<Desc, kDescriptorCount> entries;
        std::array<int16_t, kMaxId + 1> slot;  // id -> entry index, -1 for none
    };

    static const Table& sharedTable();
    static void fillDescriptors(Table& table);
    // The points of the curve a curve descriptor names (row 1..4), held as holdToRange says.
    static void holdCurve(const Desc& d, ParamProgramme* rec);

    const Table* m_table = nullptr;
    char m_name[kNameBufferSize] = {};
};
