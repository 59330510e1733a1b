// The desktop entry opens the two file types that the MIME package declares
// and shows the icon installed beside it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Loads the desktop entry, the MIME package, the icon and the CMake script as plain text and
// checks them by substring search, so spacing, order and quoting must match to the letter. Paths
// are resolved two levels above KESTRO_FIXTURES. A file that cannot be opened gives an empty
// string, which then fails the checks that look for text in it.
std::string Read(const std::string& relative) {
  std::ifstream in(std::string(KESTRO_FIXTURES) + "/../../" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DesktopEntryTest, EntryAndMimePackageAgree) {
  const std::string entry = Read("app/install/orukestro.desktop");
  const std::string mime = Read("app/install/orukestro-mime.xml");
  ASSERT_FALSE(entry.empty());
  ASSERT_FALSE(mime.empty());
  EXPECT_NE(entry.find("\nExec=ORUKestro %f\n"), std::string::npos);
  EXPECT_NE(entry.find("\nMimeType=application/x-oru-kestro;application/x-tolvar-tvx;\n"), std::string::npos);
  struct Case {
    const char* type;
    const char* glob;
  };
  for (const Case& c :
       {Case{"application/x-oru-kestro", "*.okf"}, Case{"application/x-tolvar-tvx", "*.tvx"}}) {
    const size_t at = mime.find(std::string("<mime-type type=\"") + c.type + "\">");
    ASSERT_NE(at, std::string::npos) << c.type;
    // Cutting the text at the closing tag keeps a glob declared under the other type from
    // satisfying this one.
    const size_t end = mime.find("</mime-type>", at);
    EXPECT_NE(mime.substr(at, end - at).find(std::string("<glob pattern=\"") + c.glob + "\"/>"),
              std::string::npos)
        << c.type;
  }
}

TEST(DesktopEntryTest, EntryNamesTheIconThatIsInstalled) {
  const std::string entry = Read("app/install/orukestro.desktop");
  const std::string icon = Read("app/install/orukestro.svg");
  const std::string install = Read("app/CMakeLists.txt");
  EXPECT_NE(entry.find("\nIcon=orukestro\n"), std::string::npos);
  EXPECT_NE(icon.find("<svg"), std::string::npos);
  EXPECT_NE(
      install.find("install/orukestro.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"),
      std::string::npos);
}

}  // namespace
