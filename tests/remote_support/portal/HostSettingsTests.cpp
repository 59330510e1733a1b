/*
 * Checks how connection settings get from one client into a file's bytes and back into another
 * client. RmtHostSettingsRecord collects the fields, RmtFrameSettings enciphers their text and
 * adds a trailer, RmtUnframeSettings reverses that or returns nothing, and RmtApplyHostSettings
 * fills the target. The last test covers how a client derives the path and host name for its two
 * modules.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "remote_support/RmtFileUtils.h"
#include "remote_support/portal/RmtHostSettings.h"
#include "remote_support/portal/TRmtHttpPortalClient.h"

namespace {

// WinHTTP is left alone on purpose of the check below: the round trip then also covers a flag that
// stays false.
void Fill(TRmtHttpPortalClient& c) {
  c.SetGateAddr("gw.example.com");
  c.SetGatePort("8080");
  c.SetGate_Proxy(true);
  c.SetGate_SSL(true);
  c.SetGate_ISAPI("/cgi-bin/gw.dll");
  c.SetDataSecureKey("secret");
  c.DataCompress = TrmtpCompressLevel::rmtpCompFast;
  c.SetLoginUserName("ann_example.com");
  c.SetLoginPassword("pw");
}

// Keeps the record's own order, so comparing the result checks the order of the fields as well as
// their names.
std::vector<std::string> FieldNames(const TRmtRecord& r) {
  std::vector<std::string> names;
  for (int i = 0; i < r.Count(); ++i) names.push_back(r.FieldName(i));
  return names;
}

}  // namespace

TEST(RmtHostSettings, RoundTripInFileOrder) {
  TRmtHttpPortalClient source;
  Fill(source);
  auto record = RmtHostSettingsRecord(source, true, true);
  EXPECT_EQ(FieldNames(*record),
            (std::vector<std::string>{"Address", "Port", "Proxy", "WinHTTP", "SSL", "DLL", "SecureKey",
                                      "Compress", "UserName", "Password", "SavePassword", "AutoConnect"}));
  const std::string bytes = RmtFrameSettings(*record, RmtSettingsKey());
  const std::string text = record->toCodeText();
  // The nine extra bytes are four for the length and five for the marker at the very end.
  ASSERT_EQ(bytes.size(), text.size() + 9);
  EXPECT_EQ(bytes.substr(bytes.size() - 5), "@RMT@");
  // Puts the two low bytes of the length together, enough for texts below 65536 bytes. A length of
  // 300 would be stored as 44 and 1: 44 + 1 * 256 = 300.
  const uint32_t n = static_cast<unsigned char>(bytes[text.size()]) |
                     static_cast<unsigned char>(bytes[text.size() + 1]) << 8;
  EXPECT_EQ(n, text.size()) << "length little-endian";
  EXPECT_NE(bytes.substr(0, text.size()), text) << "the text is enciphered";

  // The key is written out here instead of calling RmtSettingsKey(), so the test fails if that key
  // changes, which would leave files saved earlier unreadable.
  auto read = RmtUnframeSettings(bytes, "Kwp Lane 4.6");
  ASSERT_TRUE(read);
  TRmtHttpPortalClient target;
  bool save = false, autoConnect = false;
  RmtApplyHostSettings(target, *read, save, autoConnect);
  EXPECT_EQ(target.GateAddr(), "gw.example.com");
  EXPECT_EQ(target.GatePort(), "8080");
  EXPECT_TRUE(target.Gate_Proxy());
  EXPECT_TRUE(target.Gate_SSL());
  EXPECT_FALSE(target.Gate_WinHttp());
  EXPECT_EQ(target.Gate_ISAPI(), "/cgi-bin/gw.dll");
  EXPECT_EQ(target.DataSecureKey(), "secret");
  EXPECT_EQ(target.DataCompress, TrmtpCompressLevel::rmtpCompFast);
  EXPECT_EQ(target.LoginUserName(), "ann_example.com");
  EXPECT_EQ(target.LoginPassword(), "pw");
  EXPECT_TRUE(save);
  EXPECT_TRUE(autoConnect);
}

TEST(RmtHostSettings, PasswordOnlyWhenSaved) {
  TRmtHttpPortalClient source;
  Fill(source);
  auto record = RmtHostSettingsRecord(source, false, false);
  EXPECT_TRUE(record->IsNull("Password"));
  // A flag that is off is stored as null, not as a false value.
  EXPECT_EQ(record->IsType("SavePassword"), TRmtValueKind::Null);
  auto read = RmtUnframeSettings(RmtFrameSettings(*record, RmtSettingsKey()), RmtSettingsKey());
  ASSERT_TRUE(read);
  TRmtHttpPortalClient target;
  target.SetLoginPassword("typed");
  // All three start as the opposite of what is expected, which shows that applying overwrites them
  // and does not just leave them alone.
  bool save = true, autoConnect = true;
  RmtApplyHostSettings(target, *read, save, autoConnect);
  EXPECT_EQ(target.LoginPassword(), "") << "a missing field applies as empty";
  EXPECT_FALSE(save);
  EXPECT_FALSE(autoConnect);
}

TEST(RmtHostSettings, FilesThatAreIgnored) {
  TRmtRecord r;
  r.SetAsString("Address", "gw");
  const std::string good = RmtFrameSettings(r, RmtSettingsKey());
  std::string wrongLength = good;
  // Nine bytes from the end is the lowest byte of the length. Flipping its last bit puts the
  // length off by one and leaves text and marker as they were.
  wrongLength[wrongLength.size() - 9] ^= 1;
  struct Case {
    const char* name;
    std::string bytes;
    std::string key;
  };
  // The marker alone has no room for a length. The other cases are complete in size and differ in
  // one respect each.
  const Case cases[] = {
      {"five bytes", "@RMT@", RmtSettingsKey()},
      {"wrong marker", good.substr(0, good.size() - 1) + "#", RmtSettingsKey()},
      {"length that does not fit", wrongLength, RmtSettingsKey()},
      {"written with another key", RmtFrameSettings(r, "another key!"), RmtSettingsKey()},
  };
  for (const Case& c : cases) EXPECT_FALSE(RmtUnframeSettings(c.bytes, c.key)) << c.name;
  // The unchanged bytes are accepted, so the refusals above come from the changes made.
  EXPECT_TRUE(RmtUnframeSettings(good, RmtSettingsKey()));

  const std::string file = NewTempFile();
  ASSERT_TRUE(RmtSaveHostSettings(file, r));
  auto loaded = RmtLoadHostSettings(file);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->AsString("Address"), "gw");
  std::filesystem::remove(file);
  EXPECT_FALSE(RmtLoadHostSettings(file)) << "a missing file";
}

TEST(RmtHttpPortalClient, GatewayPath) {
  TRmtHttpPortalClient c;
  EXPECT_EQ(c.ReceivingModule().ModuleFileName(), "/$rdgate");
  // The getter returns the trimmed path; the modules get it with /gate added. An empty path brings
  // back the default one.
  c.SetGate_ISAPI(" /cgi-bin/rmtgateway_isapi.dll ");
  EXPECT_EQ(c.Gate_ISAPI(), "/cgi-bin/rmtgateway_isapi.dll");
  EXPECT_EQ(c.ReceivingModule().ModuleFileName(), "/cgi-bin/rmtgateway_isapi.dll/gate");
  EXPECT_EQ(c.SendingModule().ModuleFileName(), "/cgi-bin/rmtgateway_isapi.dll/gate");
  c.SetGate_ISAPI("");
  EXPECT_EQ(c.SendingModule().ModuleFileName(), "/$rdgate");
  c.SetGateAddr("gw.example.com");
  // The module holds the host name in upper case.
  EXPECT_EQ(c.SendingModule().ModuleHost(), "GW.EXAMPLE.COM");
  EXPECT_EQ(c.Gate_Timeout(), 30);
  c.DisconnectAndWait();  // nothing connected: returns at once
  EXPECT_FALSE(c.Connected());
}
