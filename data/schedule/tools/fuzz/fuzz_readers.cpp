// Feeds arbitrary bytes to the property dataset's readers. The first byte
// chooses the reader: a Varnel file, a schedule file, or a packet read from
// a record. Refusals are exceptions; anything else is a fault. The module
// and its datasets are made once (making them costs far more than reading
// most inputs) and emptied before each input; the files are kept in memory.

#include "data/schedule/dmVarnel.h"
#include "platform/Clock.h"
#include "tests/support/FuzzInputFile.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

std::filesystem::path g_folder;
TdmdVarnel* g_varnel = nullptr;                       // lives for the run
kestro_test::TFuzzInputFile* g_files[2] = {nullptr};  // the Varnel and the schedule file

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
  static kestro_test::TFuzzInputFile varnelFile("input.orupf"), scheduleFile("input.vpf");
  g_files[0] = &varnelFile;
  g_files[1] = &scheduleFile;
  static TdmdVarnel varnel;
  g_varnel = &varnel;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int reader = data[0] % 3;
  ++data;
  --size;
  TdmdVarnel& varnel = *g_varnel;
  varnel.ResetAll();
  try {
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
      g_files[reader]->Write(data, size);
      varnel.LoadData(g_files[reader]->Path());
    }
  } catch (const std::exception&) {
    // a refused input
  }
  return 0;
}
