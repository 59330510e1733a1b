/*
 * Turns the desktop's clipboard into dataset text and back, and pulls file names out of two kinds
 * of clipboard content. ReadClipboard and WriteClipboard mirror each other: they share the column
 * names, and an empty string stands for an empty clipboard in both directions. The two file-name
 * functions work on their own, one on the desktop's formats, the other on plain text.
 */
#include "remote_support/screen/RmtClipboard.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "remote_support/TRmtDataSet.h"
#include "remote_support/screen/TRmtDesktop.h"

std::string ReadClipboard(TRmtDesktop& desktop) {
  const std::vector<TRmtClipFormat> formats = desktop.ClipboardFormats();
  if (formats.empty()) return {};
  TRmtDataSet ds;
  for (const TRmtClipFormat& f : formats) {
    ds.Append();
    // A row gets a name or a number, not both; WriteClipboard's null test on "form" tells them
    // apart.
    if (!f.Name.empty())
      ds.SetAsString("form", f.Name);
    else
      ds.SetAsInteger("fmt", f.Number);
    ds.SetAsString("data", f.Data);
  }
  return ds.toCodeText();
}

void WriteClipboard(TRmtDesktop& desktop, const std::string& text) {
  std::vector<TRmtClipFormat> formats;
  if (!text.empty()) {
    // The whole list is built before SetClipboard runs, so text that fails to parse raises here
    // and leaves the clipboard as it was.
    const auto ds = TRmtDataSet::CreateFromCode(text);
    for (ds->First(); !ds->Eof(); ds->Next()) {
      TRmtClipFormat f;
      if (!ds->IsNull("form"))
        f.Name = ds->AsString("form");
      else
        f.Number = ds->AsInteger("fmt");
      f.Data = ds->AsString("data");
      formats.push_back(std::move(f));
    }
  }
  desktop.SetClipboard(formats);
}

std::optional<std::vector<std::string>> GetClipboardFileNames(TRmtDesktop& desktop) {
  std::vector<std::string> names;
  for (const TRmtClipFormat& f : desktop.ClipboardFormats()) {
    std::string upper = f.Name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (upper != "FILENAME") continue;
    std::string name = f.Data;
    if (!name.empty() && name.back() == '\0') name.pop_back();
    names.push_back(std::move(name));
  }
  if (names.empty()) return std::nullopt;
  return names;
}

std::vector<std::string> RmtFileNamesFromUriList(const std::string& list) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t end = list.find('\n', pos);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("file://", 0) != 0) continue;  // comments and other schemes
    std::string path = line.substr(7);
    const std::size_t slash = path.find('/');  // after an optional host name
    if (slash == std::string::npos) continue;
    path.erase(0, slash);
    std::string decoded;
    for (std::size_t i = 0; i < path.size(); ++i) {
      // Decoded once only: "%2541" gives "%41", since the output is not scanned again. A percent
      // sign without two hex digits after it stays as it is.
      if (path[i] == '%' && i + 2 < path.size() && hex(path[i + 1]) >= 0 && hex(path[i + 2]) >= 0) {
        decoded.push_back(char(hex(path[i + 1]) * 16 + hex(path[i + 2])));
        i += 2;
      } else {
        decoded.push_back(path[i]);
      }
    }
    names.push_back(std::move(decoded));
  }
  return names;
}
