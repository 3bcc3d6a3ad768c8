#pragma once

// One voice's modulation input that sums several sources: a fixed number of slots, each holding
// a source (a patch record, or its samples) and the key it came with (the engine passes the
// source's port number). Every module input with slots keeps them in this form, so attaching
// and releasing are written once. Readers walk `source` in slot order and skip the empty ones.
template <typename Source, int N>
struct ModulationSlots
{
    static constexpr int kSlots = N;

    Source* source[N] = {};
    long key[N] = {};
    int count = 0;  // slots taken

    ModulationSlots() { clear(); }

    // Takes the first free slot; false, with nothing changed, when all are taken.
    bool attach(Source* s, long k)
    {
        for (int i = 0; i < N; ++i)
            if (source[i] == nullptr)
            {
                source[i] = s;
                key[i] = k;
                ++count;
                return true;
            }
        return false;
    }

    // Frees every slot that holds k; answers how many.
    int release(long k)
    {
        int freed = 0;
        for (int i = 0; i < N; ++i)
            if (source[i] != nullptr && key[i] == k)
            {
                source[i] = nullptr;
                key[i] = -1;
                ++freed;
            }
        count = count > freed ? count - freed : 0;
        return freed;
    }

    bool holds(long k) const
    {
        for (int i = 0; i < N; ++i)
            if (source[i] != nullptr && key[i] == k)
                return true;
        return false;
    }

    void clear()
    {
        for (int i = 0; i < N; ++i)
        {
            source[i] = nullptr;
            key[i] = -1;
        }
        count = 0;
    }
};
