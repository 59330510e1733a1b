#pragma once
// Keys of new database rows. Many programs insert into one database at
// once, so a key comes from the operating system's random source, not from
// the clock or the program's seeded generator; it keeps the key columns'
// form (15 characters: 11 digits and 4 capital letters, about 55 random
// bits), and a save that still meets a taken key is tried again.

#include <string>

std::string MakeRowID();
