#pragma once

// The plug-in's position in the preset tree, as parameter application and the program record
// need it: the counts, the current indices, the load of the current preset, and the names of the
// current sound (24-byte texts: at most 23 characters and a NUL).
class IPresetSelection
{
public:
    virtual ~IPresetSelection() = default;

    virtual long GetNbrFichiers() = 0;                          // banks
    virtual long GetNbrBanque(long bank) = 0;                   // sub-banks of a bank
    virtual long GetNbrInstrument(long bank, long subBank) = 0; // presets of a sub-bank
    virtual long GetIndiceFichier() = 0;
    virtual long GetIndiceBanque() = 0;

    // Make an index current with the count it was limited against; nothing is loaded.
    virtual void SelectBank(long index, long count) = 0;
    virtual void SelectSubBank(long index, long count) = 0;
    virtual void SelectPreset(long index, long count) = 0;

    // Loads the current preset (which re-sends every parameter); 1 when its file cannot be read.
    virtual long ReadModularParameter() = 0;

    virtual void GetNouveauxNoms(char* bank, char* subBank, char* preset) = 0;
    virtual void SetNouveauxNoms(const char* bank, const char* subBank, const char* preset) = 0;
    virtual void SetSavedNames(const char* bank, const char* subBank, const char* preset) = 0;
};
