// Text file encodings: detection on read, UTF-8/BOM/Windows-1252 on write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "platform/TextFile.h"

namespace {

// DecodeText returns UTF-8 and reports the encoding through its second argument. UTF-16 input is
// reported as Utf8Bom, so it has no value of its own here.
TEST(TextFile, DecodesByBomThenUtf8ThenWindows1252) {
  const std::string pound = "\xC2\xA3";
  // The UTF-16 rows pass a length of 6 because a zero byte would otherwise end the literal early.
  // In the surrogate row D83D and DE00 combine to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four
  // bytes in UTF-8. The overlong row holds a two-byte form of '/', which UTF-8 forbids, so its
  // bytes are read as two Windows-1252 characters.
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
    TTextEncoding found;
  } cases[] = {
      {"utf8 bom",
       "\xEF\xBB\xBF"
       "\xC2\xA3"
       "5",
       pound + "5", TTextEncoding::Utf8Bom},
      {"utf16 le",
       std::string("\xFF\xFE\xA3\x00"
                   "5\x00",
                   6),
       pound + "5", TTextEncoding::Utf8Bom},
      {"utf16 be",
       std::string("\xFE\xFF\x00\xA3\x00"
                   "5",
                   6),
       pound + "5", TTextEncoding::Utf8Bom},
      {"utf16 surrogates", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80",
       TTextEncoding::Utf8Bom},
      {"utf8 plain",
       "\xC2\xA3"
       "5",
       pound + "5", TTextEncoding::Utf8},
      {"1252",
       "\xA3"
       "5 \x80 \x93q\x94",
       pound + "5 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D", TTextEncoding::Windows1252},
      {"1252 undefined byte", "\x81", "\xC2\x81", TTextEncoding::Windows1252},
      {"overlong utf8 is not utf8", "\xC0\xAF", "\xC3\x80\xC2\xAF", TTextEncoding::Windows1252},
      {"utf8 bom, then a byte that is not utf8: its 1252 character",
       "\xEF\xBB\xBF"
       "\xC2\xA3"
       "5 \x80 \xE9",
       pound + "5 \xE2\x82\xAC \xC3\xA9", TTextEncoding::Utf8Bom},
  };
  for (const auto& c : cases) {
    TTextEncoding found;
    EXPECT_EQ(DecodeText(c.bytes, found), c.text) << c.name;
    EXPECT_EQ(found, c.found) << c.name;
  }
}

TEST(TextFile, Windows1252RoundTripAndReplacement) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Covers the bytes that Windows-1252 leaves undefined too: 0x81 becomes U+0081 and must come
  // back as 0x81, so no byte is lost.
  EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all)), all);
  // The Chinese character has no place in Windows-1252, and its three UTF-8 bytes become a single
  // question mark.
  EXPECT_EQ(Utf8ToWindows1252("\xE2\x82\xAC x \xE4\xB8\xAD"), "\x80 x ?");
}

TEST(TextFile, WritesEachEncoding) {
  // The process id keeps test runs that go on at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("kestro_textfile_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "t.txt").string();
  const std::string text = "caf\xC3\xA9 \xE2\x82\xAC";
  // Reads the raw bytes without decoding, so that the mark and the line breaks can be checked. The
  // file is opened anew on each call and shows what is on disk at that moment.
  auto bytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  WriteTextFile(path, text);
  EXPECT_EQ(bytes(), "\xEF\xBB\xBF" + text);
  WriteTextFile(path, text, TTextEncoding::Windows1252);
  EXPECT_EQ(bytes(), "caf\xE9 \x80");
  // 0xE9 followed by a blank is not valid UTF-8, so the reader falls back to Windows-1252 and gets
  // the same text back.
  EXPECT_EQ(ReadTextFile(path), text);

  TStringList l;
  l.Add("a");
  l.Add("b");
  l.SaveToFile(path);
  EXPECT_EQ(bytes(),
            "\xEF\xBB\xBF"
            "a\r\nb\r\n");
  TStringList back;
  back.LoadFromFile(path);
  EXPECT_TRUE(back.Equals(l));

  // In pieces: the target changes only on Commit; an abandoned write leaves nothing behind.
  {
    // False leaves out the byte order mark, as the committed bytes further down show.
    TTextFileWriter file(path, false);
    // The block ends without Commit, so the destructor has to discard the temporary and leave the
    // list saved above in place.
    file.Write("new ");
  }
  EXPECT_EQ(bytes(),
            "\xEF\xBB\xBF"
            "a\r\nb\r\n");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
  {
    TTextFileWriter file(path, false);
    file.Write("new ");
    file.Write("text");
    file.Commit();
  }
  EXPECT_EQ(bytes(), "new text");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));

  std::filesystem::remove_all(dir);
  EXPECT_THROW(ReadTextFile(path), EInOutError);
  // The directory does not exist, so the constructor already fails, before any Write or Commit.
  EXPECT_THROW(TTextFileWriter((dir / "missing" / "x").string(), true), EInOutError);
  EXPECT_THROW(WriteTextFile((dir / "missing" / "x").string(), "x"), EInOutError);
}

TEST(TextFile, LineBreaks) {
  // An existing CRLF is not doubled, and no break is added after the last line.
  EXPECT_EQ(ToCRLF("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(SplitLines("a\r\n\r\nb\n"), (std::vector<std::string>{"a", "", "b"}));
  // Empty text has no lines at all, not one empty line.
  EXPECT_TRUE(SplitLines("").empty());
}

// A save goes to a temporary beside the file and replaces it when whole.
class SafeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("kestro_save_" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

// Replacing a file by renaming needs write permission on the directory, not on the file, so the
// refusal has to come from a look at the file's own mode.
TEST_F(SafeSave, AReadOnlyFileIsRefusedAndLeftAsItWas) {
  const std::string path = Path("kept.okf");
  WriteTextFile(path, "old");
  ::chmod(path.c_str(), 0444);
  try {
    WriteTextFile(path, "new");
    ADD_FAILURE() << "saved over a read-only file";
  } catch (const EInOutError& e) {
    // The message is compared in full, path and reason included, which EXPECT_THROW alone could
    // not do.
    EXPECT_EQ(e.Message(), "Cannot write file \"" + path + "\": the file is read-only");
  }
  EXPECT_EQ(Read(path), "\xEF\xBB\xBFold");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
}

TEST_F(SafeSave, TheReplacedFileKeepsItsModeAndAStaleTemporaryGoes) {
  const std::string path = Path("kept.okf");
  WriteTextFile(path, "old");
  ::chmod(path.c_str(), 0640);
  // What a save killed half-way leaves: a temporary, here a link to another file.
  const std::string other = Path("other.txt");
  WriteTextFile(other, "untouched");
  // Opening this name for writing would follow the link and overwrite other.txt. The stale entry
  // has to be removed first, not reused.
  std::filesystem::create_symlink(other, path + ".tmp~");
  WriteTextFile(path, "new");
  EXPECT_EQ(Read(path), "\xEF\xBB\xBFnew");
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(Read(other), "\xEF\xBB\xBFuntouched");
  // symlink_status looks at the link itself; a plain exists() would follow it and miss a link
  // whose target is gone.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path + ".tmp~")));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // A new temporary gets its mode from the umask, commonly 0644, so 0640 has to be carried over
  // from the replaced file.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
