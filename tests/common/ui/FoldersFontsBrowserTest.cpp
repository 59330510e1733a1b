/*
 * Checks user folders, saved screenshots, stored fonts and the browser's address filter, mostly
 * through real files in a temporary folder. Environment guards redirect the documents and desktop
 * folders, so they must be in place before the folder functions are called. Folder names are first
 * compared without creating anything; creation and its fallback follow.
 */
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "common/ORULib.h"
#include "common/ui/ORUVisualLib.h"
#include "common/ui/Orufont.h"
#include "common/ui/TORUrzEdit.h"
#include "common/ui/frBrowser.h"
#include "platform/Exceptions.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using kestro_test::EnvGuard;
using kestro_test::TempFolder;

// The result always has n characters: a missing or shorter file leaves '\0' at the end, so a
// comparison fails cleanly.
std::string FileStart(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  return s;
}

}  // namespace

TEST(UserFolders, KindsAndNames) {
  TempFolder tmp("kestro_visual");
  EnvGuard docs("XDG_DOCUMENTS_DIR", tmp.Str() + "/Docs");
  EnvGuard desk("XDG_DESKTOP_DIR", tmp.Str() + "/Desk");
  EXPECT_EQ(KestroHomeFolder(), tmp.Str() + "/Docs/ORU Kestro/");
  // "Documents/<folder name>/<kind>/", the documents folder standing for "Documents"
  const std::string home = tmp.Str() + "/Docs/";

  // The kind picks the last folder and the name the middle: an empty name means General, others go
  // under ORU. "oru\\Exports" has its backslash turned round and its prefix recognised in any
  // case, so ORU is not added twice. Kind 4 is the desktop and ignores the name; kind 9 adds no
  // last folder.
  const struct {
    int kind;
    const char* subfolder;
    std::string expected;
  } cases[] = {
      {1, "ORU Kestro", home + "ORU/ORU Kestro/Temp/"},
      {2, "", home + "General/Settings/"},
      {3, "Reports", home + "ORU/Reports/Templates/"},
      {4, "anything", tmp.Str() + "/Desk/"},
      {5, "oru\\Exports", home + "oru/Exports/Export/"},
      {5, "ORU/x", home + "ORU/x/Export/"},
      {9, "", home + "General/"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetUserFolder(c.kind, c.subfolder, false), c.expected) << c.kind;
  // With false as third argument the names are only worked out, not created on disk.
  EXPECT_FALSE(fs::exists(home));

  // Starts as true so that the call has to write false.
  bool fellBack = true;
  const std::string made = GetUserFolder(1, "ORU Kestro", true, &fellBack);
  EXPECT_FALSE(fellBack);
  EXPECT_TRUE(fs::is_directory(made));
}

TEST(UserFolders, UncreatableFolderFallsBackToTheProgramFolder) {
  TempFolder tmp("kestro_visual");
  // A plain file where a parent folder is needed makes creation impossible.
  std::ofstream(tmp.Str() + "/file") << "x";
  EnvGuard docs("XDG_DOCUMENTS_DIR", tmp.Str() + "/file/Docs");
  bool fellBack = false;
  EXPECT_EQ(GetUserFolder(1, "", true, &fellBack), ProgramFolder());
  EXPECT_TRUE(fellBack);
  EXPECT_EQ(GetUserFolder(1, "", true), ProgramFolder());
}

TEST(Screenshot, SavesJpegFiles) {
  TempFolder tmp("kestro_visual");
  QWidget w;
  w.resize(120, 80);
  w.show();
  const std::string widgetFile = tmp.Str() + "/widget.jpg";
  SaveImageAsJPEG(w.grab().toImage(), widgetFile);
  // JPEG data starts with the bytes FF D8 FF.
  EXPECT_EQ(FileStart(widgetFile, 3), "\xFF\xD8\xFF");

  const std::string screenFile = tmp.Str() + "/screen.jpg";
  SaveScreenshotAsJPEG(screenFile);
  EXPECT_EQ(FileStart(screenFile, 3), "\xFF\xD8\xFF");

  QImage bitmap(5, 5, QImage::Format_RGB32);
  // A width of 0 leaves the image at its old 5 by 5; a valid area resizes it to fit.
  CopyScreenToBitmap(0, 0, 0, 10, bitmap);
  EXPECT_EQ(bitmap.size(), QSize(5, 5));
  CopyScreenToBitmap(10, 20, 64, 32, bitmap);
  EXPECT_EQ(bitmap.size(), QSize(64, 32));

  EXPECT_THROW(SaveImageAsJPEG(bitmap, tmp.Str() + "/missing/x.jpg"), Exception);
}

TEST(FontDialog, KeepsItsFontInAnIniFile) {
  TempFolder tmp("kestro_visual");
  const QString ini = QString::fromStdString(tmp.Str() + "/fonts.ini");
  TORUFontDlg saver(nullptr, "ReportFont");
  saver.IniFileName = ini;
  saver.Font = QFont("DejaVu Sans", 13);
  saver.Font.setBold(true);
  saver.Font.setItalic(true);
  saver.FontColor = QColor(0x12, 0x34, 0x56);
  saver.SaveToIniFile();
  const std::string text = ReadTextFile(ini.toStdString());
  EXPECT_NE(text.find("[ReportFont]"), std::string::npos);
  EXPECT_NE(text.find("Font Name=DejaVu Sans"), std::string::npos);
  EXPECT_NE(text.find("Font Size=13"), std::string::npos);
  // Red sits in the lowest byte: 0x12 + 0x34 * 256 + 0x56 * 65536 = 5649426.
  EXPECT_NE(text.find("Font Color=5649426"), std::string::npos);  // 0x563412
  EXPECT_NE(text.find("Bold=1"), std::string::npos);

  TORUFontDlg loader(nullptr, "ReportFont");
  loader.IniFileName = ini;
  loader.LoadFromIniFile();
  EXPECT_EQ(loader.Font.family(), "DejaVu Sans");
  EXPECT_EQ(loader.Font.pointSize(), 13);
  EXPECT_TRUE(loader.Font.bold());
  EXPECT_TRUE(loader.Font.italic());
  EXPECT_EQ(loader.FontColor, QColor(0x12, 0x34, 0x56));

  // Only italic saved: italic alone.
  saver.Font.setBold(false);
  saver.SaveToIniFile();
  // Set beforehand to show that loading replaces the whole style: underline is not in the file, so
  // it must go.
  loader.Font.setUnderline(true);
  loader.LoadFromIniFile();
  EXPECT_FALSE(loader.Font.bold());
  EXPECT_TRUE(loader.Font.italic());
  EXPECT_FALSE(loader.Font.underline());

  // A file without the keys leaves the font as it was.
  TORUFontDlg other(nullptr, "OtherFont");
  other.IniFileName = ini;
  other.Font = QFont("DejaVu Serif", 9);
  other.Font.setBold(true);
  other.LoadFromIniFile();
  EXPECT_EQ(other.Font.family(), "DejaVu Serif");
  EXPECT_EQ(other.Font.pointSize(), 9);
  EXPECT_TRUE(other.Font.bold());
  EXPECT_FALSE(other.Font.italic());
}

TEST(WebBrowserFrame, AllowedAddresses) {
  EXPECT_TRUE(TWebBrowserFrame::AllowedUrl("https://example.com/a?b=1").isValid());
  // An address without a scheme is taken as http, an absolute path as a local file. Refusal is an
  // invalid QUrl, not an exception.
  EXPECT_EQ(TWebBrowserFrame::AllowedUrl("www.example.com").scheme(), "http");
  EXPECT_TRUE(TWebBrowserFrame::AllowedUrl("/tmp/page.html").isLocalFile());
  for (const char* bad :
       {"javascript:alert(1)", "ftp://example.com/x", "mailto:a@b.c", "data:text/html,hi", ""})
    EXPECT_FALSE(TWebBrowserFrame::AllowedUrl(bad).isValid()) << bad;
}
