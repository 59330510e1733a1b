// libFuzzer target: the workbook reader. Bytes that begin as a zip are read
// as an .xlsx file (kept in memory); any other bytes are taken as what the
// .xls reader process wrote for a workbook (that process reads the file with
// freexl, and a reader that dies is tested on its own). Either the bytes are
// refused with a message, or they list ranges that each read as a table of
// unique headings with rows no wider than them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "data/exchange/ExcelWorkbook.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "tests/support/FuzzInputFile.h"

namespace {

kestro_test::TFuzzInputFile* g_file = nullptr;  // lives for the run

void Check(const TExcelWorkbook& AWorkbook) {
  for (const TExcelRangeName& range : AWorkbook.RangeNames()) {
    if (!IsValidUtf8(range.Name)) std::abort();
    try {
      const TExcelTable table = AWorkbook.ReadTable(range.Name);
      std::set<std::string> seen;
      for (const std::string& heading : table.Headings)
        if (heading.empty() || !seen.insert(UpperCase(heading)).second || !IsValidUtf8(heading)) std::abort();
      for (const auto& row : table.Rows) {
        if (row.size() != table.Headings.size()) std::abort();
        for (const TExcelCell& cell : row)
          if (!IsValidUtf8(cell.Text)) std::abort();
      }
    } catch (const Exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static kestro_test::TFuzzInputFile file("input.xlsx");
  g_file = &file;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string bytes(reinterpret_cast<const char*>(AData), ASize);
  try {
    if (bytes.starts_with("PK")) {
      g_file->Write(AData, ASize);
      Check(TExcelWorkbook(g_file->Path()));
    } else {
      Check(*TExcelWorkbook::FromXlsReaderOutput("fuzz.xls", bytes));
    }
  } catch (const Exception&) {
  }
  return 0;
}
