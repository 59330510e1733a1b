/*
 * Tests file transfer on real files below a temporary folder. The first tests call the functions
 * that write into an inbox; the others join two transfer modules through fake clients or feed one
 * module records made by hand. In a paired transfer the usual order is Partners, Send, then Relay
 * to carry the offer over and the acceptance back. After that SendCycle lets the sender put data
 * into its client's calls, and another Relay delivers it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "FakePortalClient.h"
#include "remote_support/RmtFileUtils.h"
#include "remote_support/transfer/RmtInbox.h"
#include "remote_support/transfer/TRmtPFileTransfer.h"

namespace fs = std::filesystem;

namespace {

// The i / 251 term keeps the pattern from repeating every 256 bytes. A chunk of 102400 bytes is
// exactly 400 such periods, so without the term two swapped chunks would look alike; with it byte
// 0 is 0 and byte 102400 is 151 (407 & 0xFF).
std::string Bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

// A file that cannot be opened reads as an empty string, so a test for an empty file must check
// separately that it exists.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces an existing file; empty data still creates the file.
void Write(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

// Files outside the inbox that a hostile name could reach, and the inbox.
struct Inbox : ::testing::Test {
  // The process id keeps test programs running side by side apart, and remove_all clears what an
  // earlier process with the same id may have left.
  Inbox() : root(fs::temp_directory_path() / ("rmt_inbox_" + std::to_string(::getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root / "INBOX");
    Write(root / "outside" / "x", "keep");
    inbox = (root / "INBOX").string();
  }
  ~Inbox() override { fs::remove_all(root); }
  // Every file below the root except those in the inbox, with its content.
  std::vector<std::string> Outside() const {
    // The iterator does not follow links to folders, so "link" in the inbox is not walked into.
    // The slash added to the inbox path keeps a sibling such as "INBOX2" from passing as part of
    // the inbox.
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file() && e.path().string().rfind(inbox + "/", 0) != 0)
        out.push_back(fs::relative(e.path(), root).string() + "=" + Read(e.path()));
    return out;
  }
  fs::path root;
  std::string inbox;
};

// Two modules whose clients pass each other's calls on.
struct Pair : Inbox {
  Pair() {
    Write(root / "send" / "big.bin", Bytes(250000));
    Write(root / "send" / "dir" / "a.txt", "alpha");
    Write(root / "send" / "dir" / "sub" / "empty", "");
    host.BeTheHost = true;
    host.SetClient(&hostClient);
    staff.SetClient(&staffClient);
    // The receiving side alone gets an inbox, so a received file can be looked for in one place.
    staff.FileInboxPath = inbox;
    hostClient.SetGUsers({"staff"});
    staffClient.SetGUsers({"host"});
    host.On_FileSend = [this](TRmtPFileTransfer*, const std::string&, const std::string&, int64_t n) {
      // Notes the byte count reported for a chunk, so a test can check how a file was cut up.
      chunks.push_back(n);
    };
  }
  ~Pair() override {
    // Unlinks the modules while both clients still exist. The base class removes the folder last,
    // after the modules are gone.
    host.SetClient(nullptr);
    staff.SetClient(nullptr);
  }
  // Hands every call one side sent to the other.
  void Relay() {
    // An answer may call for another answer, so delivery goes on until a round moves nothing. The
    // limit of ten rounds ends the loop even if the two sides keep replying to each other.
    for (int round = 0; round < 10; ++round) {
      bool any = false;
      struct Leg {
        FakePortalClient* from;
        FakePortalClient* to;
        const char* name;
      };
      for (const Leg& leg :
           {Leg{&hostClient, &staffClient, "host"}, Leg{&staffClient, &hostClient, "staff"}}) {
        auto calls = std::move(leg.from->calls);
        // A moved-from vector has no promised content, so it is emptied explicitly before new
        // calls are added.
        leg.from->calls.clear();
        for (auto& c : calls) {
          // The name is that of the sending side, which is how the receiver knows its partner.
          leg.to->Batch([&] { leg.to->Received(leg.name, *c); });
          any = true;
        }
      }
      if (!any) return;
    }
  }
  void Partners() {
    // Both views of one membership: the host sees staff enter its group, and staff learns that it
    // entered the host's.
    hostClient.Joined("file", "staff");
    staffClient.FireJoinedUsersGroup("file", "host");
  }

  FakePortalClient hostClient, staffClient;
  // Declared after the clients and therefore destroyed before them.
  TRmtPFileTransfer host, staff;
  std::vector<int64_t> chunks;
};

}  // namespace

TEST_F(Inbox, HostileNamesWriteNothingOutside) {
  ::symlink((root / "outside").c_str(), (root / "INBOX" / "link").c_str());
  ::symlink((root / "outside" / "x").c_str(), (root / "INBOX" / "filelink").c_str());
  // Asserted because without the link the name would be an ordinary new file and its case would
  // test nothing. Inbox and target share one root, as a hard link needs one file system.
  ASSERT_EQ(::link((root / "outside" / "x").c_str(), (root / "INBOX" / "hardlink").c_str()), 0);
  struct Case {
    const char* why;
    std::string name;
  };
  // The name with a NUL passes its length of 3, since a plain literal would end at the NUL and
  // become "a". The refusals cover the text of a name as well as what already lies in the inbox
  // under it.
  const Case cases[] = {
      {"backslash parent (pinned)", "..\\x"},
      {"absolute (pinned)", "/etc/x"},
      {"climbs out (pinned)", "a/../../x"},
      {"link to a folder outside (pinned)", "link/x"},
      {"link to a file outside", "filelink"},
      {"drive", "C:x"},
      {"hard link to a file outside", "hardlink"},
      {"network path", "\\\\server\\x"},
      {"empty part", "a//x"},
      {"NUL", std::string("a\0x", 3)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(RmtWriteInboxFile(inbox, c.name, 0, "evil", &problem)) << c.why;
    EXPECT_FALSE(problem.empty()) << c.why;
    // Tried again at offset 2, so that continuing a file is refused as well as starting one.
    EXPECT_FALSE(RmtWriteInboxFile(inbox, c.name, 2, "evil")) << c.why << ", written at an offset";
    EXPECT_EQ(Outside(), std::vector<std::string>{"outside/x=keep"}) << c.why;
  }
  // Hard links share one set of file times, so setting it here would change outside/x too.
  EXPECT_FALSE(RmtSetInboxFileTime(inbox, "hardlink", 0)) << "not even its time";
  // Both "..\x" and "a/../../x" would land here if their parent steps were followed.
  EXPECT_FALSE(fs::exists(root / "x"));
}

TEST_F(Inbox, PlainNamesLandInTheInboxWithoutExecuteBits) {
  ASSERT_TRUE(RmtWriteInboxFile(inbox, "dir\\sub/f.txt", 0, "abc"));
  // The backslash and the slash both separate folders. "abc" fills bytes 0 to 2, so offset 3
  // continues the file without a gap.
  ASSERT_TRUE(RmtWriteInboxFile(inbox, "dir\\sub/f.txt", 3, "def"));
  EXPECT_EQ(Read(root / "INBOX" / "dir" / "sub" / "f.txt"), "abcdef");
  // The file is made executable first, to show that writing over it takes the execute bits away
  // and does not just create new files without them.
  Write(root / "INBOX" / "run.sh", "old");
  ::chmod((root / "INBOX" / "run.sh").c_str(), 0755);
  ASSERT_TRUE(RmtWriteInboxFile(inbox, "run.sh", 0, "new"));
  for (const char* f : {"run.sh", "dir/sub/f.txt"}) {
    struct stat st {};
    ASSERT_EQ(::stat((root / "INBOX" / f).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u) << f;
  }
  EXPECT_EQ(Read(root / "INBOX" / "run.sh"), "new");
  // The counterpart of "C:x" above: a colon alone does not make a name refused.
  ASSERT_TRUE(RmtWriteInboxFile(inbox, "notes 10:30.txt", 0, "a colon is a plain character"));
  EXPECT_EQ(Read(root / "INBOX" / "notes 10:30.txt"), "a colon is a plain character");
}

TEST_F(Pair, BigFileGoesInThreeChunksIntoTheInbox) {
  Partners();
  host.Send("staff", (root / "send" / "big.bin").string());
  Relay();  // putfile, pfile
  // 250000 bytes are two chunks of 102400 and a rest of 45200. The fourth cycle is one more than
  // needed, and the exact list below shows that it reports no further chunk.
  for (int cycle = 0; cycle < 4; ++cycle) {
    hostClient.SendCycle(host);
    Relay();
  }
  EXPECT_EQ(chunks, (std::vector<int64_t>{102400, 102400, 45200}));
  EXPECT_EQ(Read(root / "INBOX" / "big.bin"), Bytes(250000));
}

TEST_F(Pair, FolderKeepsItsSubFoldersAndEmptyFiles) {
  Partners();
  host.Send("staff", (root / "send" / "dir").string());
  // Checked before Relay, while the offer is still with the sender: a folder is announced by one
  // call, here with 5 bytes for "alpha" and 0 for the empty file.
  ASSERT_EQ(hostClient.calls.size(), 1u);
  EXPECT_EQ(hostClient.calls[0]->AsLargeInt("size"), 5) << "the sum of the files below";
  Relay();
  // One cycle is enough for both small files.
  hostClient.SendCycle(host);
  Relay();
  EXPECT_EQ(Read(root / "INBOX" / "dir" / "a.txt"), "alpha");
  EXPECT_TRUE(fs::exists(root / "INBOX" / "dir" / "sub" / "empty"));
  EXPECT_EQ(fs::file_size(root / "INBOX" / "dir" / "sub" / "empty"), 0u);
}

TEST_F(Pair, SendingToAStrangerWaitsForThePartnership) {
  // Partners is not called, so the offer has to wait: at first the log holds just the request to
  // add staff to the group, and the join event then releases the offer.
  host.Send("staff", (root / "send" / "dir" / "a.txt").string());
  EXPECT_EQ(hostClient.log, std::vector<std::string>{"add staff to file"});
  hostClient.log.clear();
  hostClient.Joined("file", "staff");
  EXPECT_EQ(hostClient.log, std::vector<std::string>{"to staff: putfile path,size,id"});
}

TEST_F(Pair, ReceiverTakesOnlyWhatWasOfferedUpToItsSize) {
  Partners();
  // Builds a data record by hand and gives it straight to the receiver, so the test can send what
  // the sending module was never asked for.
  auto file = [&](const std::string& path, int64_t at, const std::string& data) {
    auto c = std::make_unique<TRmtFunctionInfo>();
    c->SetFunctionName("file");
    c->SetAsString("file", "f.bin");
    c->SetAsString("path", path);
    c->SetAsLargeInt("at", at);
    c->SetAsString("data", data);
    staffClient.Batch([&] { staffClient.Received("host", *c); });
  };
  file("f.bin", 0, "never offered");
  EXPECT_FALSE(fs::exists(root / "INBOX" / "f.bin"));

  auto offer = std::make_unique<TRmtFunctionInfo>();
  offer->SetFunctionName("putfile");
  offer->SetAsInteger("id", 0);
  offer->SetAsString("path", "f.bin");
  offer->SetAsLargeInt("size", 4);
  // From here on f.bin is accepted up to 4 bytes; the same first chunk that was dropped above is
  // now written.
  staffClient.Batch([&] { staffClient.Received("host", *offer); });
  file("f.bin", 0, "abcd");
  file("f.bin", 1000000, "x");  // beyond the announced size
  // Three bytes from offset 2 would end at 5, one more than offered. "abcd" afterwards shows that
  // not even the two bytes that would fit were written.
  file("f.bin", 2, "xyz");      // would grow past it
  EXPECT_EQ(Read(root / "INBOX" / "f.bin"), "abcd");
  EXPECT_EQ(fs::file_size(root / "INBOX" / "f.bin"), 4u);
}

TEST_F(Pair, AcceptingAnOfferTwiceSendsItOnce) {
  Partners();
  host.Send("staff", (root / "send" / "dir" / "a.txt").string());
  auto accept = std::make_unique<TRmtFunctionInfo>();
  accept->SetFunctionName("pfile");
  // The job's id and path must match the offer; the first job sent has id 0.
  accept->SetAsInteger("id", 0);
  accept->SetAsString("path", "a.txt");
  hostClient.Batch([&] { hostClient.Received("staff", *accept); });
  hostClient.Batch([&] { hostClient.Received("staff", *accept); });
  // Drops the offer, so that what remains below came from the two cycles.
  hostClient.calls.clear();
  hostClient.SendCycle(host);
  // A job queued twice would send its data again here at the latest.
  hostClient.SendCycle(host);
  ASSERT_EQ(hostClient.calls.size(), 1u);
  EXPECT_EQ(hostClient.calls[0]->AsString("data"), "alpha");
}

TEST_F(Pair, AFileRefusedByTheReceiverIsReportedFailedToTheSender) {
  // The offered name is already a second link to outside/x, so the offer passes and the refusal
  // comes when the data is written.
  ASSERT_EQ(::link((root / "outside" / "x").c_str(), (root / "INBOX" / "a.txt").c_str()), 0);
  std::vector<std::string> failed, stopped;
  host.On_FileSendFail = [&](TRmtPFileTransfer*, const std::string& u, const std::string& job,
                             const std::string& why) { failed.push_back(u + " " + job + ": " + why); };
  host.On_FileSendStop = [&](TRmtPFileTransfer*, const std::string&, const std::string& job, int64_t) {
    stopped.push_back(job);
  };
  staff.On_FileRecvFail = [&](TRmtPFileTransfer*, const std::string& u, const std::string& job,
                              const std::string& why) { failed.push_back(u + " " + job + ": " + why); };
  Partners();
  host.Send("staff", (root / "send" / "dir" / "a.txt").string());
  Relay();
  hostClient.SendCycle(host);
  // Carries the data over and the failure back in one go: staff notes its failure first, then its
  // message reaches the host. This gives the order expected below, in which each entry names the
  // other side.
  Relay();
  const std::string why = "\"a.txt\": The file in INBOX has other links; it is not written through.";
  EXPECT_EQ(failed, (std::vector<std::string>{"host a.txt: " + why, "staff a.txt: " + why}))
      << "both sides hear of it";
  EXPECT_EQ(Read(root / "outside" / "x"), "keep") << "the file outside is unchanged";
}

TEST_F(Pair, OffersTooLargeForTheLimitOrTheDiskAreRefusedBeforeWriting) {
  Partners();
  std::vector<std::string> failed;
  staff.On_FileRecvFail = [&](TRmtPFileTransfer*, const std::string&, const std::string& job,
                              const std::string& why) { failed.push_back(job + ": " + why); };
  auto offer = [&](int id, int64_t size) {
    auto c = std::make_unique<TRmtFunctionInfo>();
    c->SetFunctionName("putfile");
    c->SetAsInteger("id", id);
    c->SetAsString("path", "f.bin");
    c->SetAsLargeInt("size", size);
    staffClient.Batch([&] { staffClient.Received("host", *c); });
  };
  // 4 << 30 is 4294967296, so this offer is one byte over the limit named in the message.
  offer(0, (int64_t{4} << 30) + 1);
  // With the limit raised to 2^62 the next offer of 2^61 bytes passes it and fails on disk space
  // instead.
  staff.MaxReceiveSize = int64_t{1} << 62;
  offer(1, int64_t{1} << 61);
  EXPECT_EQ(failed,
            (std::vector<std::string>{"f.bin: The file is larger than the host accepts (4294967296 bytes).",
                                      "f.bin: There is not enough free disk space for the file."}));
  EXPECT_EQ(staffClient.log,
            (std::vector<std::string>{"to host: filefail id,path,msg", "to host: filefail id,path,msg"}))
      << "refused, not accepted";
  EXPECT_EQ(staffClient.calls[1]->AsInteger("id"), 1);
  // A chunk for a refused offer must count as not offered and leave no file.
  auto chunk = std::make_unique<TRmtFunctionInfo>();
  chunk->SetFunctionName("file");
  chunk->SetAsString("file", "f.bin");
  chunk->SetAsString("path", "f.bin");
  chunk->SetAsString("data", "x");
  staffClient.Batch([&] { staffClient.Received("host", *chunk); });
  EXPECT_FALSE(fs::exists(root / "INBOX" / "f.bin"));
}
