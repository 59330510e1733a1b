#pragma once
// What the reports read of the program's settings: the program INI file
// (orukestro.ini in the home folder) and the folders under the home folder.
// The main data module keeps the same keys.

#include <string>

namespace ReportEnvironment {

std::string IniFileName();         // home + "orukestro.ini"
std::string SettingsDirectory();   // home + "Settings/"
std::string TempDirectory();       // home + "Temp/": the program's private temporary folder
std::string TemplatesDirectory();  // home + "ExcelTemplates/", created when missing
std::string UserName();            // [User] Name
std::string UserEmail();           // [User] Email
std::string LogoForReport();       // [Reports] CompanyLogo
void SetLogoForReport(const std::string& APath);
std::string ExportFolder();  // [Reports] ExportFolder: where the last export went, else the home folder
void SetExportFolder(const std::string& APath);

}  // namespace ReportEnvironment
