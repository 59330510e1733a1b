#pragma once
// The window-position file: code text of one record with a record per
// window name ("Top", "Left" and, when sizes are kept, "Width", "Height").

#include <optional>
#include <string>

struct TRmtWindowPosition {
  int Top = 0;
  int Left = 0;
  std::optional<int> Width, Height;
};

// The file beside the program: its full path with the extension ".ini".
std::string RmtWindowPositionFileName();
// Nothing when the file is missing, empty, unreadable or has no record of
// that name; sizes only withSize and when stored.
std::optional<TRmtWindowPosition> RmtLoadWindowPosition(const std::string& fileName, const std::string& name,
                                                        bool withSize);
// Keeps the other windows' records of the file.
bool RmtSaveWindowPosition(const std::string& fileName, const std::string& name,
                           const TRmtWindowPosition& pos, bool withSize);
