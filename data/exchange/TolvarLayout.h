#pragma once
// The fixed parts of a Tolvar Brindex file: the column lists of the dataset
// description and the constant configuration records of each version.

#include <string>
#include <utility>
#include <vector>

#include "data/exchange/dmTolvarImport.h"

// The description sections of a version in file order: name ("[LEASE_HEADER]")
// and columns.
const std::vector<std::pair<std::string, std::vector<std::string>>>& TolvarDescriptions(
    TTolvarVersion AVersion);
// The columns of one description section; empty when the version has none.
const std::vector<std::string>& TolvarColumns(TTolvarVersion AVersion, const std::string& AHeaderName);
// "[CONFIG]" to "[END_CONFIG]" of the version, one line per entry.
std::vector<std::string> TolvarConfiguration(TTolvarVersion AVersion);
