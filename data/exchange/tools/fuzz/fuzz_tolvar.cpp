// libFuzzer target: the Tolvar Brindex reader and writer. Any bytes either
// are refused with "Error reading Tolvar File: ", or build a valuation file
// whose written form reads back with the same number of properties and
// tenancies.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "data/exchange/dmTolvarImport.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"

namespace {

std::unique_ptr<TORUPortfolioManager> Read(const std::string& ABytes, bool& ARefused) {
  TTolvarImportDM module;
  module.TestMode = true;
  try {
    ARefused = false;
    return module.ReadTolvarText(ABytes, EncodeDate(2006, 9, 1));
  } catch (const Exception& e) {
    if (std::string(e.what()).rfind("Error reading Tolvar File: ", 0) != 0) std::abort();
    ARefused = true;
    return nullptr;
  }
}

// Records that each make objects valued on reading; inputs with more than a
// thousand are left out so that every input reads in well under the time limit.
bool TooManyRecords(const std::string& ABytes) {
  const std::string text = UpperCase(ABytes);
  int count = 0;
  for (const char* name : {"[TENANT]", "[PROPERTY]", "[COSTS]", "[RHIST]", "[AREAS]", "[MANDIST]"})
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) ++count;
  return count > 1000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (TooManyRecords(bytes)) return 0;
  UserInteractionGuard ui;
  ClockGuard clock(EncodeDate(2024, 6, 14));
  bool refused = false;
  std::unique_ptr<TORUPortfolioManager> pm =
      Read(std::string(reinterpret_cast<const char*>(data), size), refused);
  if (refused) return 0;
  if (!pm) std::abort();  // bytes never read as nothing
  TTolvarImportDM writer;
  const std::string text = writer.TolvarFileText(*pm, Tolvar204);
  std::unique_ptr<TORUPortfolioManager> again = Read(Utf8ToWindows1252(text), refused);
  if (refused || !again) std::abort();  // the writer produced a file the reader refuses
  if (again->NumberOfProperties() != pm->NumberOfProperties()) std::abort();
  if (again->GetNumberOfTenancies() != pm->GetNumberOfTenancies()) std::abort();
  return 0;
}
