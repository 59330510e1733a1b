/*
 * Cuts text to field sizes, walks a dataset by bookmarks collected up front, and loads packets
 * with a fallback that matches values by field name.
 */
#include "data/schedule/ScheduleRowAccess.h"

#include "platform/TextFile.h"

#include <vector>

std::string CutToFieldSize(const TField& f, const std::string& text) {
  // Non-text fields and sizes of zero or less return the text whole.
  if (f.Size() <= 0 || !IsStringType(f.DataType())) return text;
  return Utf8Left(text, static_cast<size_t>(f.Size()));
}

void SetTextCut(TField& f, const std::string& text) { f.SetAsString(CutToFieldSize(f, text)); }

void ForEachRow(TDataSet& ds, const std::function<void()>& visit) {
  std::vector<TBookmark> rows;
  rows.reserve(static_cast<size_t>(ds.RecordCount()));
  for (ds.First(); !ds.Eof(); ds.Next()) rows.push_back(ds.GetBookmark());
  for (const TBookmark& b : rows) {
    // An earlier visit may have deleted this row.
    if (!ds.BookmarkValid(b)) continue;
    ds.GotoBookmark(b);
    visit();
  }
}

bool LoadPacketKeepingFields(TClientDataSet& ds, const TDataPacket& packet) {
  try {
    ds.SetData(packet);
    return false;
  } catch (const std::exception&) {
    ds.Close();
    ds.FieldDefs().Clear();
    ds.LoadDataByFieldName(packet);
    return true;
  }
}
