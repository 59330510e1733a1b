// libFuzzer target: the workbook reader, .xlsx and .xls. Any bytes either
// are refused with a message, or list ranges that each read as a table of
// unique headings with rows no wider than them. Old .xls workbooks are read
// by a process of their own, whose failures come back as messages.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "data/exchange/ExcelWorkbook.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

namespace {

// The reader takes a file: each input is written to one in the temporary
// folder, removed when the run ends.
struct TInputFile {
  std::string Name =
      (std::filesystem::temp_directory_path() / ("kestro_fuzz_excel_" + std::to_string(::getpid()) + ".bin"))
          .string();
  ~TInputFile() { std::remove(Name.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  static const TInputFile input;
  const std::string& file = input.Name;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(AData), static_cast<std::streamsize>(ASize));
  }
  try {
    TExcelWorkbook workbook(file);
    for (const TExcelRangeName& range : workbook.RangeNames()) {
      if (!IsValidUtf8(range.Name)) std::abort();
      try {
        const TExcelTable table = workbook.ReadTable(range.Name);
        std::set<std::string> seen;
        for (const std::string& heading : table.Headings)
          if (heading.empty() || !seen.insert(UpperCase(heading)).second || !IsValidUtf8(heading))
            std::abort();
        for (const auto& row : table.Rows) {
          if (row.size() != table.Headings.size()) std::abort();
          for (const TExcelCell& cell : row)
            if (!IsValidUtf8(cell.Text)) std::abort();
        }
      } catch (const Exception&) {
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
