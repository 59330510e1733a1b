// Feeds arbitrary bytes to the property dataset's readers. The first byte
// chooses the reader: a Varnel file, a schedule file, or a packet read from
// a record. Refusals are exceptions; anything else is a fault.

#include "data/schedule/dmVarnel.h"
#include "platform/Clock.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

std::filesystem::path g_folder;

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = std::filesystem::temp_directory_path() / ("sch_fuzz_" + std::to_string(::getpid()));
  std::filesystem::create_directories(g_folder);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
  });
  ::setenv("XDG_DOCUMENTS_DIR", g_folder.c_str(), 1);
  // A fixed clock: the reader's pause before reading a file again passes at once.
  SetClock(std::make_shared<FixedClock>(EncodeDate(2025, 1, 15)));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int reader = data[0] % 3;
  ++data;
  --size;
  try {
    TdmdVarnel varnel;
    if (reader == 2) {
      TClientDataSet holder;
      holder.AddField<TBlobField>("cdPropertyData");
      holder.CreateDataSet();
      holder.Append();
      holder.FieldByName("cdPropertyData")
          .SetAsString(std::string(reinterpret_cast<const char*>(data), size));
      holder.Post();
      varnel.PropertyDataset().LoadDataFromCDS(holder);
    } else {
      const std::string file = (g_folder / (reader == 0 ? "input.orupf" : "input.vpf")).string();
      WriteFile(file, data, size);
      varnel.LoadData(file);
    }
  } catch (const std::exception&) {
    // a refused input
  }
  return 0;
}
