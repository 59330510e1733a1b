/*
 * Turns the portal client's connection and login settings into an enciphered file and back. Saving
 * goes from the client to a record, then to framed bytes, then to a private file; loading runs the
 * same path backwards and gives null at the first step that fails. The frame sits at the end of
 * the bytes, so it is checked before anything is deciphered. Saving and loading share one
 * process-wide key, read at the moment of each call.
 */
#include "remote_support/portal/RmtHostSettings.h"

#include <filesystem>

#include "remote_support/RmtCodeText.h"
#include "remote_support/RmtFileUtils.h"
#include "remote_support/TRmtCrypt.h"
#include "remote_support/host/RmtPrivateFile.h"
#include "remote_support/portal/TRmtHttpPortalClient.h"

namespace {

const char Marker[] = "@RMT@";

std::string& Key() {
  static std::string key = "Kwp Lane 4.6";
  return key;
}

}  // namespace

const std::string& RmtSettingsKey() { return Key(); }
// Set the key before saving or loading: a file written under one key is not read back under
// another.
void SetRmtSettingsKey(const std::string& key) { Key() = key; }

std::string RmtFrameSettings(const TRmtRecord& settings, const std::string& key) {
  std::string text = settings.toCodeText();
  TRmtCrypt(key).Crypt(text);
  // The length is taken after enciphering, so it counts the bytes that stand before the trailer.
  // For n = 300 (0x012C) the four bytes are 2C 01 00 00.
  const uint32_t n = static_cast<uint32_t>(text.size());
  for (int i = 0; i < 4; ++i) text.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  return text + Marker;
}

std::unique_ptr<TRmtRecord> RmtUnframeSettings(const std::string& bytes, const std::string& key) {
  // The trailer takes 9 bytes, 4 of length and 5 of marker, so 9 bytes or fewer hold no text and
  // are refused.
  if (bytes.size() <= 9 || bytes.compare(bytes.size() - 5, 5, Marker) != 0) return nullptr;
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i)
    n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[bytes.size() - 9 + i])) << (8 * i);
  // The sum is made in 64 bits, since a length near the 32-bit limit would wrap round and could
  // match a short file.
  if (static_cast<uint64_t>(n) + 9 != bytes.size()) return nullptr;
  std::string text = bytes.substr(0, n);
  TRmtCrypt(key).DeCrypt(text);
  try {
    return TRmtRecord::CreateFromCode(text);
  } catch (const Exception&) {
    return nullptr;
  }
}

std::unique_ptr<TRmtRecord> RmtHostSettingsRecord(TRmtHttpPortalClient& c, bool savePassword,
                                                  bool autoConnect, bool passwordInFile) {
  auto r = std::make_unique<TRmtRecord>();
  r->SetAsString("Address", c.GateAddr());
  r->SetAsString("Port", c.GatePort());
  r->SetAsBoolean("Proxy", c.Gate_Proxy());
  r->SetAsBoolean("WinHTTP", c.Gate_WinHttp());
  r->SetAsBoolean("SSL", c.Gate_SSL());
  r->SetAsString("DLL", c.Gate_ISAPI());
  r->SetAsString("SecureKey", c.DataSecureKey());
  r->SetAsInteger("Compress", static_cast<int>(c.DataCompress));
  r->SetAsString("UserName", c.LoginUserName());
  if (savePassword) {
    if (passwordInFile) r->SetAsString("Password", c.LoginPassword());
    r->SetAsBoolean("SavePassword", true);
  }
  r->SetAsBoolean("AutoConnect", autoConnect);
  return r;
}

void RmtApplyHostSettings(TRmtHttpPortalClient& c, TRmtRecord& s, bool& savePassword, bool& autoConnect) {
  c.SetGateAddr(s.AsString("Address"));
  c.SetGatePort(s.AsString("Port"));
  c.SetGate_Proxy(s.AsBoolean("Proxy"));
  c.SetGate_WinHttp(s.AsBoolean("WinHTTP"));
  c.SetGate_SSL(s.AsBoolean("SSL"));
  c.SetGate_ISAPI(s.AsString("DLL"));
  c.SetDataSecureKey(s.AsString("SecureKey"));
  const int level = s.AsInteger("Compress");
  // The range is checked before the cast, so a level such as 7 becomes rmtpCompNormal, while a
  // missing field counts as 0 and stays 0.
  c.DataCompress =
      level >= 0 && level <= 3 ? static_cast<TrmtpCompressLevel>(level) : TrmtpCompressLevel::rmtpCompNormal;
  c.SetLoginUserName(s.AsString("UserName"));
  // A record without "Password" clears the login password here, so one kept elsewhere has to be
  // set after this call.
  c.SetLoginPassword(s.AsString("Password"));
  savePassword = s.AsBoolean("SavePassword");
  autoConnect = s.AsBoolean("AutoConnect");
}

std::string RmtHostSettingsFileName() {
  return std::filesystem::path(ProgramPath()).replace_extension(".inf").string();
}

bool RmtSaveHostSettings(const std::string& fileName, const TRmtRecord& settings) {
  // It may hold the password: only the user reads it, and it is never half written.
  return RmtWritePrivateFile(fileName, RmtFrameSettings(settings, RmtSettingsKey()));
}

std::unique_ptr<TRmtRecord> RmtLoadHostSettings(const std::string& fileName) {
  const int64_t size = FileSizeOf(fileName);
  // The size limits come first, so a huge file is never read into memory.
  if (size <= 5 || size > 16 * 1024 * 1024) return nullptr;
  return RmtUnframeSettings(ReadWholeFile(fileName, ShareDenyWrite), RmtSettingsKey());
}
