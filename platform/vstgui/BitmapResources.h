#pragma once

#include <cstddef>

// Where CBitmap finds the PNG bytes of resource number n.
//
// A plug-in carries its artwork as one table compiled into the shared object (number, bytes, byte
// count), and installs it once at start with setTable; a test installs a table of its own images
// the same way. The table is not copied: it must stay valid until it is replaced (a compiled-in
// table lives as long as the shared object). Numbers need not be sorted; a number that occurs
// twice uses its first entry. Only bitmaps made after the table was installed see it.
//
// Installation and lookups happen on the message thread (where bitmaps are made); the table
// pointer is atomic all the same, so a late lookup from another thread sees a whole table.
struct BitmapResource
{
    long id;
    const unsigned char* data;
    std::size_t size;
};

class BitmapResources
{
public:
    // count 0 or a null table removes the table: every number is then missing.
    static void setTable(const BitmapResource* table, std::size_t count);

    // The entry of that number, or null.
    static const BitmapResource* find(long id);
};
