#pragma once
// Where the user's files live: the home folder (the user's documents folder
// followed by "ORU Kestro/") and its Settings and Temp folders. The main data
// module owns this service; the model uses it for the defaults file and the
// sensitivity working copy. Every folder returned ends in "/".

#include <string>

class TORUFolders {
 public:
  // XDG_DOCUMENTS_DIR, else $HOME/Documents, followed by "ORU Kestro/";
  // created with its parents when missing; the program's own folder when it
  // cannot be created.
  static std::string HomeDirectory();
  // Home + "Settings/", created when missing.
  static std::string SettingsDirectory();
  // Home + "Temp/", created when missing.
  static std::string TempDirectory();

  // The same places as paths only: nothing is created and there is no
  // fallback (for files that rely on the main data module having made them).
  static std::string HomePath();
  static std::string SettingsPath();

  // A folder to use as the home folder instead of the user's (tests); an
  // empty text goes back to the user's.
  static void SetHomeDirectoryOverride(const std::string& folder);
  static std::string HomeDirectoryOverride();
};
