/*
 * Gives the reports their folders and the settings they share through the program INI file.
 * Nothing is cached: each read opens the INI file afresh, so a value stored by a setter is seen by
 * the next getter.
 */
#include "reports/framework/ReportEnvironment.h"

#include <filesystem>

#include "model/settings/ORUFolders.h"
#include "platform/IniFile.h"

namespace ReportEnvironment {

std::string IniFileName() { return TORUFolders::HomeDirectory() + "orukestro.ini"; }
std::string SettingsDirectory() { return TORUFolders::SettingsDirectory(); }
std::string TempDirectory() { return TORUFolders::TempDirectory(); }

std::string TemplatesDirectory() {
  // The names are joined without a separator, so the home directory must end with one.
  const std::string folder = TORUFolders::HomeDirectory() + "ExcelTemplates/";
  std::error_code ec;
  // A failure to create the folder is ignored and the path is answered anyway; it shows up when a
  // file there is used.
  std::filesystem::create_directories(folder, ec);
  return folder;
}

std::string UserName() { return TMemIniFile(IniFileName()).ReadString("User", "Name", ""); }
std::string UserEmail() { return TMemIniFile(IniFileName()).ReadString("User", "Email", ""); }
std::string LogoForReport() { return TMemIniFile(IniFileName()).ReadString("Reports", "CompanyLogo", ""); }

void SetLogoForReport(const std::string& APath) {
  TMemIniFile ini(IniFileName());
  ini.WriteString("Reports", "CompanyLogo", APath);
  // WriteString changes only the copy in memory; UpdateFile writes it to disk.
  ini.UpdateFile();
}

std::string ExportFolder() {
  return TMemIniFile(IniFileName()).ReadString("Reports", "ExportFolder", TORUFolders::HomeDirectory());
}

void SetExportFolder(const std::string& APath) {
  TMemIniFile ini(IniFileName());
  ini.WriteString("Reports", "ExportFolder", APath);
  ini.UpdateFile();
}

}  // namespace ReportEnvironment
