// libFuzzer target: the workbook reader's own .xlsx code. Any bytes either
// are refused with a message, or list ranges that each read as a table of
// unique headings with rows no wider than them. Old .xls workbooks (the OLE
// signature) go to the freexl library, which overflows its stack on crafted
// files, so they are left out here.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "data/exchange/ExcelWorkbook.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize >= 2 && AData[0] == 0xD0 && AData[1] == 0xCF) return 0;
  static const std::string file = "/tmp/kestro_fuzz_excel_" + std::to_string(::getpid()) + ".bin";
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
