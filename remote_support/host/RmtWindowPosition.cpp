/*
 * Loads and saves window positions by parsing the whole file into one record and picking the
 * window's own record out of it. Both directions share a reader that turns unusable content into
 * null. Loading then answers nothing, while saving starts from an empty record and writes the
 * complete text back.
 */
#include "remote_support/host/RmtWindowPosition.h"

#include <filesystem>
#include <memory>

#include "platform/Exceptions.h"
#include "remote_support/RmtFileUtils.h"
#include "remote_support/TRmtRecord.h"
#include "remote_support/host/RmtPrivateFile.h"

namespace {

std::unique_ptr<TRmtRecord> ReadPositions(const std::string& fileName) {
  const int64_t size = FileSizeOf(fileName);
  // More than 1 MiB (1048576 bytes) is treated like an empty file and never read.
  if (size <= 0 || size > 1024 * 1024) return nullptr;
  try {
    return TRmtRecord::CreateFromCode(ReadWholeFile(fileName, ShareDenyWrite));
  } catch (const Exception&) {
    return nullptr;
  }
}

}  // namespace

std::string RmtWindowPositionFileName() {
  return std::filesystem::path(ProgramPath()).replace_extension(".ini").string();
}

std::optional<TRmtWindowPosition> RmtLoadWindowPosition(const std::string& fileName, const std::string& name,
                                                        bool withSize) {
  auto all = ReadPositions(fileName);
  if (!all || all->IsType(name) != TRmtValueKind::Record) return std::nullopt;
  try {
    TRmtRecord* r = all->AsRecord(name);
    TRmtWindowPosition p;
    p.Top = r->AsInteger("Top");
    p.Left = r->AsInteger("Left");
    // A stored null size leaves the field unset instead of failing the load.
    if (withSize && !r->IsNull("Width")) p.Width = r->AsInteger("Width");
    if (withSize && !r->IsNull("Height")) p.Height = r->AsInteger("Height");
    return p;
  } catch (const Exception&) {
    return std::nullopt;
  }
}

bool RmtSaveWindowPosition(const std::string& fileName, const std::string& name,
                           const TRmtWindowPosition& pos, bool withSize) {
  auto all = ReadPositions(fileName);
  if (!all) all = std::make_unique<TRmtRecord>();
  // A value of another kind under this name is cleared first, so that AsRecord below finds a
  // record.
  if (all->IsType(name) != TRmtValueKind::Record) {
    all->SetIsNull(name, true);
    all->NewRecord(name);
  }
  TRmtRecord* r = all->AsRecord(name);
  r->SetAsInteger("Top", pos.Top);
  r->SetAsInteger("Left", pos.Left);
  if (withSize && pos.Width && pos.Height) {
    r->SetAsInteger("Width", *pos.Width);
    r->SetAsInteger("Height", *pos.Height);
  } else {
    // Clears older sizes, also when only one of the two is given, so a later load cannot pick up
    // stale ones.
    r->SetIsNull("Width", true);
    r->SetIsNull("Height", true);
  }
  return RmtWritePrivateFile(fileName, all->toCodeText());
}
