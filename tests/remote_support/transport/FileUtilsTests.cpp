/*
 * Exercises ranged reads, positioned writes, sharing modes, temp files and text conversion on real
 * files. Each fixture test works in a folder that SetUp creates and TearDown removes. Sharing is
 * checked by a second opening of the same file within the same process, held until its descriptor
 * or scope ends. A failed read comes back as an empty string, so the result alone does not tell a
 * missing or locked file from a range past the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "remote_support/RmtFileUtils.h"

namespace fs = std::filesystem;

namespace {

class RmtFileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart; tests within one process reuse the name, so the
    // folder must be gone between them.
    dir_ = fs::temp_directory_path() / ("rmt_files_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

}  // namespace

TEST_F(RmtFileUtilsTest, ReadRanges) {
  const std::string f = Path("ten");
  ASSERT_TRUE(WriteWholeFile(f, "0123456789", ShareExclusive));
  EXPECT_EQ(ReadWholeFile(f, ShareAll), "0123456789");
  EXPECT_EQ(ReadFileRange(f, ShareDenyWrite, 3, -5), "012");  // a negative offset reads from 0
  // The count comes before the offset: 100 bytes from offset 8 of 10 leaves "89", and a count of
  // -1 reads to the end.
  EXPECT_EQ(ReadFileRange(f, ShareAll, 100, 8), "89");
  EXPECT_EQ(ReadFileRange(f, ShareAll, -1, 4), "456789");
  EXPECT_EQ(ReadFileRange(f, ShareAll, 5, 20), "");
  EXPECT_EQ(ReadFileRange(f, ShareAll, -1, 20), "");
  EXPECT_EQ(ReadWholeFile(Path("missing"), ShareAll), "");
  EXPECT_EQ(FileSizeOf(f), 10);
  EXPECT_EQ(FileSizeOf(Path("missing")), -1);
}

TEST_F(RmtFileUtilsTest, WriteAtOffsetsAndEmptyData) {
  const std::string missing = Path("new");
  // Writing no bytes reports false, yet the file is still created.
  EXPECT_FALSE(WriteFileAt(missing, "", ShareAll, 0));
  EXPECT_TRUE(fs::exists(missing));
  EXPECT_EQ(FileSizeOf(missing), 0);

  const std::string f = Path("grow");
  ASSERT_TRUE(WriteWholeFile(f, "0123456789", ShareAll));
  ASSERT_TRUE(WriteFileAt(f, "abc", ShareAll, 100));
  EXPECT_EQ(FileSizeOf(f), 103);
  // For writes -1 means the end, unlike the negative read offset: Z lands at 103, right after the
  // bytes at 100 to 102.
  ASSERT_TRUE(WriteFileAt(f, "Z", ShareAll, -1));
  EXPECT_EQ(ReadFileRange(f, ShareAll, -1, 100), "abcZ");
  ASSERT_TRUE(WriteWholeFile(f, "short", ShareAll));
  EXPECT_EQ(ReadWholeFile(f, ShareAll), "short");
}

TEST_F(RmtFileUtilsTest, SharingModes) {
  const std::string f = Path("locked");
  ASSERT_TRUE(WriteWholeFile(f, "data", ShareAll));
  int other = ::open(f.c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  // flock locks belong to the open file description, so this descriptor conflicts with the
  // helpers' own openings even within one process.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);  // another holder that shares nothing
  EXPECT_FALSE(FileIsReadable(f));
  EXPECT_EQ(ReadWholeFile(f, ShareAll), "");
  EXPECT_FALSE(DeleteFileIfReadable(f));
  ::close(other);
  EXPECT_TRUE(FileIsReadable(f));
  EXPECT_TRUE(DeleteFileIfReadable(f));
  EXPECT_FALSE(fs::exists(f));
  EXPECT_FALSE(FileIsReadable(dir_.string()));
}

TEST_F(RmtFileUtilsTest, DenyWriteStopsOtherWritersOnly) {
  const std::string f = Path("shared");
  ASSERT_TRUE(WriteWholeFile(f, "data", ShareAll));
  {
    RmtLockedFile reader;  // another opener that lets others only read
    ASSERT_TRUE(reader.Open(f, O_RDONLY, ShareDenyWrite));
    EXPECT_FALSE(WriteFileAt(f, "x", ShareAll, 0));
    EXPECT_FALSE(WriteFileAt(f, "x", ShareDenyWrite, 0));
    EXPECT_FALSE(WriteWholeFile(f, "x", ShareAll));
    // The refused whole-file write must not have truncated the file first.
    EXPECT_EQ(ReadWholeFile(f, ShareAll), "data");
    EXPECT_EQ(ReadWholeFile(f, ShareDenyWrite), "data");
  }
  {
    RmtLockedFile writer;  // another opener that writes and shares everything
    ASSERT_TRUE(writer.Open(f, O_RDWR, ShareAll));
    EXPECT_EQ(ReadWholeFile(f, ShareDenyWrite), "");  // would deny the writer its writing
    EXPECT_EQ(ReadWholeFile(f, ShareAll), "data");
    EXPECT_TRUE(WriteFileAt(f, "D", ShareAll, 0));
  }
  EXPECT_TRUE(WriteFileAt(f, "x", ShareDenyWrite, 0));
  EXPECT_EQ(ReadWholeFile(f, ShareAll), "xata");
}

TEST_F(RmtFileUtilsTest, TempFiles) {
  std::string t = NewTempFile();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(fs::path(t).filename().string().rfind("RMT", 0), 0u);
  // parent_path of "/tmp/" is "/tmp", so TempFolder must end in a separator for this to compare
  // the folder itself.
  EXPECT_EQ(fs::path(t).parent_path(), fs::path(TempFolder()).parent_path());
  EXPECT_EQ(FileSizeOf(t), 0);
  const std::string second = NewTempFile();
  EXPECT_NE(second, t);
  fs::remove(t);
  fs::remove(second);
  EXPECT_FALSE(fs::exists(second));
  EXPECT_FALSE(ProgramPath().empty());
}

TEST(RmtTextEncoding, Utf8ByCodeUnit) {
  // A character beyond 16 bits: each surrogate half becomes three bytes.
  std::u16string pair = u"\U0001F600";
  // U+1F600 is the pair D83D DE00; D83D becomes ED A0 BD and DE00 becomes ED B8 80.
  std::string utf8 = WideToUtf8(pair);
  EXPECT_EQ(utf8, "\xED\xA0\xBD\xED\xB8\x80");
  EXPECT_EQ(Utf8ToWide(utf8), pair);
  EXPECT_EQ(WideToUtf8(u"A\u00E9\u20AC"), "A\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(Utf8ToWide("A\xC3\xA9\xE2\x82\xAC"), std::u16string(u"A\u00E9\u20AC"));

  EXPECT_EQ(Utf8ToWide("\xC3"), u"");      // cut sequence
  EXPECT_EQ(Utf8ToWide("\xC3\x41"), u"");  // continuation byte out of range
  EXPECT_EQ(Utf8TextToAnsi("\xC3"), "");
  // The euro sign maps to 0x80 and U+00E4 to 0xE4; U+4E2D has no ANSI code and becomes a question
  // mark.
  EXPECT_EQ(Utf8TextToAnsi("x\xE2\x82\xAC\xC3\xA4\xE4\xB8\xAD"), "x\x80\xE4?");
  EXPECT_EQ(AnsiToUtf8Text("\x80\xE4\x81"), "\xE2\x82\xAC\xC3\xA4\xC2\x81");
}
