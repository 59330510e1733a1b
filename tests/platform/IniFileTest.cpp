// TMemIniFile: lookups without case, typed values, byte-identical rewrite.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/TDateTime.h"

namespace {

// Runs TMemIniFile against real files: a test typically writes exact bytes, opens the file, reads
// or changes values, and after UpdateFile compares the whole file byte for byte. Changes stay in
// memory until UpdateFile, while TIniFile writes at once. Each test gets a directory of its own,
// made in SetUp and removed with its contents in TearDown.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart, and the test name keeps tests within one process
    // apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("kestro_ini_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "test.ini").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Put(const std::string& bytes) const {
    // Binary mode stops line ends from being translated. The stream closes on return, so the bytes
    // are in the file before a test opens it.
    std::ofstream out(path_, std::ios::binary);
    out << bytes;
  }
  std::string Get() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
  std::string path_;
};

const char* const kSample =
    "; settings\r\n"
    "[DB]\r\n"
    "Enabled = 1\r\n"
    "Path=C:\\data\\a=b.db  \r\n"
    "enabled=0\r\n"
    "\r\n"
    "[Numbers]\r\n"
    "Rate=5.25\r\n"
    "Comma=2,5\r\n"
    "Bad=abc\r\n"
    "Big=1E-6\r\n"
    "Hex=$10\r\n"
    "# note\r\n"
    "Flag=yes\r\n"
    "Serial=45611\r\n"
    "Text=15/11/2024\r\n";

TEST_F(IniFileTest, UnchangedFileIsWrittenBackIdentically) {
  for (const std::string& bytes : {std::string(kSample), std::string("\xEF\xBB\xBF") + kSample,
                                   std::string("[A]\nx = 1 \n;c\n\n[B]\ny=2")}) {
    Put(bytes);
    TMemIniFile ini(path_);
    ini.UpdateFile();
    EXPECT_EQ(Get(), bytes);
  }
  Put(kSample);
  TMemIniFile ini(path_);
  ini.WriteString("db", "ENABLED", "1");  // the same value: not a change
  EXPECT_FALSE(ini.Modified());
  ini.UpdateFile();
  EXPECT_EQ(Get(), kSample);
}

TEST_F(IniFileTest, LookupsIgnoreCaseAndFirstKeyWins) {
  Put(kSample);
  TMemIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("db", "ENABLED", "?"), "1");
  EXPECT_EQ(ini.ReadString("DB", "path", ""), "C:\\data\\a=b.db");  // after the first '=', trimmed
  EXPECT_EQ(ini.ReadString("DB", "missing", "dflt"), "dflt");
  EXPECT_TRUE(ini.SectionExists("numbers"));
  EXPECT_FALSE(ini.ValueExists("numbers", "note"));
  TStringList keys;
  ini.ReadSection("Numbers", keys);
  EXPECT_EQ(keys.CommaText(), "Rate,Comma,Bad,Big,Hex,Flag,Serial,Text");
  // The list still holds the key names from the call above; the result shows that they are
  // replaced, not added to.
  ini.ReadSections(keys);
  EXPECT_EQ(keys.CommaText(), "DB,Numbers");
  ini.ReadSectionValues("db", keys);
  EXPECT_EQ(keys[0], "Enabled=1");
}

TEST_F(IniFileTest, TypedValues) {
  Put(kSample);
  FormatSettingsGuard guard;
  FormatSettings().DecimalSeparator = ',';  // the file form ignores the user's settings
  TMemIniFile ini(path_);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Numbers", "Rate", 0), 5.25);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Numbers", "Comma", 0), 2.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Numbers", "Bad", -1), -1);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Numbers", "Big", 0), 1e-6);
  EXPECT_EQ(ini.ReadInteger("Numbers", "Hex", 0), 16);
  // 5.25 is not cut to 5: text that is no integer gives the default.
  EXPECT_EQ(ini.ReadInteger("Numbers", "Rate", 7), 7);
  EXPECT_TRUE(ini.ReadBool("DB", "Enabled", false));
  // $10 reads as 16, and a nonzero integer counts as true.
  EXPECT_TRUE(ini.ReadBool("Numbers", "Hex", false));
  EXPECT_FALSE(ini.ReadBool("Numbers", "Flag", false));  // not an integer: the default
  EXPECT_EQ(ini.ReadDate("Numbers", "Serial", 0), EncodeDate(2024, 11, 15));
  EXPECT_EQ(ini.ReadDate("Numbers", "Text", 0), EncodeDate(2024, 11, 15));

  ini.WriteFloat("Out", "F", 1234.5);
  ini.WriteBool("Out", "B", false);
  ini.WriteDateTime("Out", "D", EncodeDate(2024, 11, 15) + 0.25);
  EXPECT_EQ(ini.ReadString("Out", "F", ""), "1234.5");
  EXPECT_EQ(ini.ReadString("Out", "B", ""), "0");
  EXPECT_EQ(ini.ReadString("Out", "D", ""), "45611.25");
}

TEST_F(IniFileTest, ChangesKeepTheRestOfTheFile) {
  Put("; head\r\n[A]\r\nx=1\r\n; about y\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
  TMemIniFile ini(path_);
  // Just the value is replaced: the key keeps its spelling y in the file, and the comment above it
  // stays.
  ini.WriteString("a", "Y", "20");
  ini.WriteString("A", "new", "n");
  ini.DeleteKey("B", "z");
  ini.WriteString("C", "k", " v ");
  ini.UpdateFile();
  EXPECT_EQ(Get(), "; head\r\n[A]\r\nx=1\r\n; about y\r\ny=20\r\nnew=n\r\n\r\n[B]\r\n\r\n[C]\r\nk=v\r\n");

  TMemIniFile again(path_);
  EXPECT_EQ(again.ReadString("c", "K", ""), "v");
  again.EraseSection("A");
  TStringList lines;
  again.GetStrings(lines);
  EXPECT_EQ(lines[1], "[B]");
}

TEST_F(IniFileTest, NewFileIsUtf8WithBomAndCrlf) {
  {
    TMemIniFile ini(path_);
    // The literal is split because a hex escape takes in every hex digit that follows, so the 5
    // would become part of it.
    ini.WriteString("S", "Name",
                    "\xC2\xA3"
                    "5");
    ini.WriteInteger("S", "N", -3);
    ini.UpdateFile();
  }
  EXPECT_EQ(Get(),
            "\xEF\xBB\xBF[S]\r\nName=\xC2\xA3"
            "5\r\nN=-3\r\n");
  TIniFile direct(path_);
  direct.WriteString("S", "N", "4");  // written at once
  EXPECT_EQ(TMemIniFile(path_).ReadInteger("S", "N", 0), 4);
}

TEST_F(IniFileTest, Windows1252FileIsReadAndRewrittenAsUtf8) {
  // The byte E9 followed by a line end is not valid UTF-8, so the text is taken as Windows-1252,
  // where it is an e with an acute accent, C3 A9 in UTF-8.
  Put("[S]\r\nName=caf\xE9\r\n");
  TMemIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("S", "Name", ""), "caf\xC3\xA9");
  // This writes the file although no value was changed, since the encoding differs.
  ini.UpdateFile();
  EXPECT_EQ(Get(), "\xEF\xBB\xBF[S]\r\nName=caf\xC3\xA9\r\n");
}

}  // namespace
