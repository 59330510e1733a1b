// kestro-xls-reader: reads an Excel 97-2003 workbook with freexl in a
// process of its own, so that a crafted file that upsets the library ends
// this process and never the program. It limits itself, then writes every
// worksheet's cells to standard output:
//
//   XLS1
//   E <reason>                   not readable (1 not a complete workbook, 2 protected); nothing follows
//   S <length>\n<name>           a worksheet name, in order
//   W <sheet> <rows> <cols>      the cells of that worksheet follow
//   X <sheet>                    that worksheet is damaged
//   N <row> <col> <number>       a number (rows and columns from 0)
//   T <row> <col> <length>\n<text>
//   D <row> <col> <length>\n<date text as yyyy-mm-dd[ hh:mm:ss]>
//   END
#include <freexl.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define KESTRO_XLS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRO_XLS_ASAN 1
#endif
#endif

namespace {

constexpr unsigned int kMaxRows = 1048576;
constexpr unsigned short kMaxSheets = 1024;

void Limit(int AResource, rlim_t AValue) {
  rlimit r{AValue, AValue};
  setrlimit(AResource, &r);
}

void Out(const std::string& AText) { std::fwrite(AText.data(), 1, AText.size(), stdout); }

void Counted(const char* AKind, unsigned int ARow, unsigned short ACol, const char* AText) {
  const std::string text = AText ? AText : "";
  Out(std::string(AKind) + " " + std::to_string(ARow) + " " + std::to_string(ACol) + " " +
      std::to_string(text.size()) + "\n" + text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Limit(RLIMIT_CPU, 30);
  Limit(RLIMIT_CORE, 0);
  Limit(RLIMIT_FSIZE, 0);  // writes no file
#if !defined(KESTRO_XLS_ASAN)
  Limit(RLIMIT_AS, rlim_t{2} << 30);  // the address sanitizer reserves far more
#endif
  Out("XLS1\n");
  const void* handle = nullptr;
  if (freexl_open(argv[1], &handle) != FREEXL_OK) {
    freexl_close(handle);
    Out("E 1\n");
    return 0;
  }
  unsigned int password = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
      password == FREEXL_BIFF_OBFUSCATED) {
    freexl_close(handle);
    Out("E 2\n");
    return 0;
  }
  unsigned int count = 0;
  freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
  if (count > kMaxSheets) count = kMaxSheets;
  for (unsigned short i = 0; i < count; ++i) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(handle, i, &name) != FREEXL_OK || !name) name = "";
    Out("S " + std::to_string(std::strlen(name)) + "\n" + name);
  }
  for (unsigned short i = 0; i < count; ++i) {
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(handle, i) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) {
      Out("X " + std::to_string(i) + "\n");
      continue;
    }
    if (rows > kMaxRows) rows = kMaxRows;
    Out("W " + std::to_string(i) + " " + std::to_string(rows) + " " + std::to_string(cols) + "\n");
    for (unsigned int r = 0; r < rows; ++r)
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) continue;
        switch (v.type) {
          case FREEXL_CELL_INT:
          case FREEXL_CELL_DOUBLE: {
            char buf[64];
            const double d = v.type == FREEXL_CELL_INT ? v.value.int_value : v.value.double_value;
            const auto end = std::to_chars(buf, buf + sizeof buf, d).ptr;
            Out("N " + std::to_string(r) + " " + std::to_string(c) + " " + std::string(buf, end) + "\n");
            break;
          }
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
            Counted("T", r, c, v.value.text_value);
            break;
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
            Counted("D", r, c, v.value.text_value);
            break;
          default:
            break;
        }
      }
  }
  freexl_close(handle);
  Out("END\n");
  return std::fflush(stdout) == 0 ? 0 : 3;
}
