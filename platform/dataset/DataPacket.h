#pragma once
// TDataPacket: a dataset's whole content (field definitions, rows, row states
// and nested rows) as an immutable value, cheap to copy (shared). It is what
// TClientDataSet::Data() answers and SetData() takes, and what the XML data
// packet form (DATAPACKET / METADATA / FIELDS / ROWDATA) reads and writes.

#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Variant.h"

#include <memory>
#include <string>
#include <vector>

struct TPacketTable;

// Row states as written in the packet's RowState attribute.
namespace PacketRowState {
constexpr int Unmodified = 0;
constexpr int Original = 1;  // the values before a modification (precedes its Modified row)
constexpr int Deleted = 2;
constexpr int Inserted = 4;
constexpr int Modified = 8;
}  // namespace PacketRowState

struct TPacketRow {
  std::vector<TVariant> Values;                             // one per field definition
  std::vector<std::shared_ptr<const TPacketTable>> Nested;  // per definition; set for nested fields
  int RowState = PacketRowState::Unmodified;
};

struct TPacketTable {
  TFieldDefs Fields;
  std::vector<TPacketRow> Rows;
};

class TDataPacket {
 public:
  TDataPacket() = default;
  explicit TDataPacket(std::shared_ptr<const TPacketTable> table) : table_(std::move(table)) {}
  bool IsEmpty() const { return !table_; }
  const TPacketTable* Table() const { return table_.get(); }
  const std::shared_ptr<const TPacketTable>& Shared() const { return table_; }

  // The XML data-packet form. FromXML throws EDatabaseError on text that
  // is not a data packet.
  std::string ToXML() const;
  static TDataPacket FromXML(const std::string& xml);

 private:
  std::shared_ptr<const TPacketTable> table_;
};
