#pragma once
// The clipboard as a dataset in code text: one row per format holding data,
// "form" (a registered format's name) or "fmt" (a predefined format's
// number), and "data" (the format's bytes).

#include <optional>
#include <string>
#include <vector>

class TRmtDesktop;

// Empty when the clipboard holds nothing.
std::string ReadClipboard(TRmtDesktop& desktop);
// Empties the clipboard, then puts back every row of the dataset (text
// empty: the clipboard stays empty). Raises the code text's errors.
void WriteClipboard(TRmtDesktop& desktop, const std::string& text);
// The data of every format named "FileName" (any case) without its one
// trailing zero byte; nothing when there is none.
std::optional<std::vector<std::string>> GetClipboardFileNames(TRmtDesktop& desktop);

// Local paths of the file: URIs of a text/uri-list, percent-decoded.
std::vector<std::string> RmtFileNamesFromUriList(const std::string& list);
