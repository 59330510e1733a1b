// kestro-db-passwords: sets the administrator or the delete password of the
// valuation database windows. Only a salted digest is written, to key
// AdminPassword or DeletePassword of section Admin of DB.ini in the
// settings folder; the password itself is never stored.
//
//   kestro-db-passwords [--settings <folder>] admin|delete
//
// The new password is read twice from the terminal without echo (or as two
// lines of standard input when that is not a terminal).
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "data/database/PasswordDigest.h"
#include "model/settings/ORUFolders.h"
#include "platform/IniFile.h"

namespace {

std::string ReadSecret(const char* APrompt) {
  const bool tty = ::isatty(STDIN_FILENO);
  termios saved{};
  if (tty) {
    std::cerr << APrompt << std::flush;
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  std::getline(std::cin, line);
  if (tty) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::cerr << "\n";
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int Usage() {
  std::cerr << "usage: kestro-db-passwords [--settings <folder>] admin|delete\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = TORUFolders::SettingsDirectory();
  std::string which;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--settings" && i + 1 < argc)
      folder = argv[++i];
    else if ((a == "admin" || a == "delete") && which.empty())
      which = a;
    else
      return Usage();
  }
  if (which.empty()) return Usage();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (!std::filesystem::is_directory(folder)) {
    std::cerr << "No settings folder " << folder << "\n";
    return 1;
  }
  const std::string first = ReadSecret("New password: ");
  if (first.empty()) {
    std::cerr << "The password is empty: nothing changed.\n";
    return 1;
  }
  if (ReadSecret("Again: ") != first) {
    std::cerr << "The two entries differ: nothing changed.\n";
    return 1;
  }
  TMemIniFile ini(folder + "DB.ini");
  ini.WriteString("Admin", which == "admin" ? "AdminPassword" : "DeletePassword", MakePasswordDigest(first));
  ini.UpdateFile();
  std::cerr << "The " << which << " password of " << folder << "DB.ini is set.\n";
  return 0;
}
