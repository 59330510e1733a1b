/*
 * Keeps a table as a list of field definitions and a list of value arrays, joined by position:
 * element i of a row belongs to field i. Names are looked up in capitals through index_, which has
 * to change together with fields_. Reads and writes by name go through the current row index,
 * which may stand before the first row or past the end; a write there either throws or grows the
 * table. Copying and parsing fill local lists first and assign them to the members at the end.
 */
#include "remote_support/TRmtDataSet.h"

#include <array>

#include "remote_support/RmtCodeText.h"
#include "remote_support/RmtConvert.h"
#include "remote_support/RmtErrors.h"
#include "remote_support/RmtValueAccess.h"

namespace {

// Position is the ordinal in TRmtFieldTypes: ft_Integer is 3 and entry 3 is "I". Writing indexes
// this table and reading searches it, so both lists must change together.
constexpr std::array<const char*, 38> kFieldTypeCodes = {
    "U",  "S",  "SI", "I",  "WI", "B",  "F",  "C",  "BC", "DD", "T",  "D", "BY",
    "VB", "AI", "O",  "M",  "G",  "FM", "PO", "DO", "TB", "CU", "FC", "W", "L",
    "AD", "AR", "RF", "DS", "OB", "OC", "V",  "IT", "ID", "GU", "DT", "FB"};

constexpr const char* kCanNot = "Can not convert ";

}  // namespace

const char* RmtFieldTypeCode(TRmtFieldTypes t) {
  int i = static_cast<int>(t);
  if (i < 0 || i >= static_cast<int>(kFieldTypeCodes.size())) return "U";
  return kFieldTypeCodes[static_cast<std::size_t>(i)];
}

// Kinds not listed give ft_Unknown, which leaves the field open to take its type from a later
// value.
TRmtFieldTypes RmtFieldTypeOfKind(TRmtValueKind kind) {
  switch (kind) {
    case TRmtValueKind::Exception:
    case TRmtValueKind::Text:
    case TRmtValueKind::String:
      return TRmtFieldTypes::ft_String;
    case TRmtValueKind::WideString:
      return TRmtFieldTypes::ft_WideString;
    case TRmtValueKind::Boolean:
      return TRmtFieldTypes::ft_Boolean;
    case TRmtValueKind::Integer:
      return TRmtFieldTypes::ft_Integer;
    case TRmtValueKind::LargeInt:
      return TRmtFieldTypes::ft_Largeint;
    case TRmtValueKind::Float:
      return TRmtFieldTypes::ft_Float;
    case TRmtValueKind::Currency:
      return TRmtFieldTypes::ft_Currency;
    case TRmtValueKind::DateTime:
      return TRmtFieldTypes::ft_DateTime;
    case TRmtValueKind::ByteStream:
      return TRmtFieldTypes::ft_Blob;
    case TRmtValueKind::Array:
      return TRmtFieldTypes::ft_Array;
    case TRmtValueKind::Record:
      return TRmtFieldTypes::ft_ADT;
    case TRmtValueKind::DataSet:
      return TRmtFieldTypes::ft_DataSet;
    default:
      return TRmtFieldTypes::ft_Unknown;
  }
}

TRmtDataSet::~TRmtDataSet() {
  for (auto& r : rows_) RmtDisposeDeep(std::move(r));
}

int TRmtDataSet::IndexOf(const std::string& name) const {
  auto it = index_.find(RmtUpperCase(name));
  return it == index_.end() ? -1 : static_cast<int>(it->second);
}

void TRmtDataSet::AddField(FieldDef def) {
  // emplace keeps an existing entry, so with duplicate names the first field stays the one found
  // by name, while the later one still holds its column position.
  index_.emplace(RmtUpperCase(def.name), fields_.size());
  fields_.push_back(std::move(def));
}

void TRmtDataSet::AssignFields(std::vector<FieldDef> fields) {
  fields_.clear();
  index_.clear();
  for (auto& f : fields) AddField(std::move(f));
}

// Looks a field up or adds it at the end. The reference points into fields_ and holds just until
// the next field is added, so callers use it at once.
TRmtDataSet::FieldDef& TRmtDataSet::FieldFor(const std::string& name, const char* noNameMessage) {
  if (name.empty()) throw ERmtError(noNameMessage);
  int i = IndexOf(name);
  if (i < 0) {
    AddField(FieldDef{name});
    i = FieldCount() - 1;
  }
  return fields_[static_cast<std::size_t>(i)];
}

TRmtValueObject* TRmtDataSet::GetObject(const std::string& name) const {
  int fi = IndexOf(name);
  // A current row of -1 or past the end reads as no value, just like an unknown field name.
  if (fi < 0 || row_ < 0 || row_ >= RowCount()) return nullptr;
  const auto& row = rows_[static_cast<std::size_t>(row_)];
  return row ? row->GetObject(fi) : nullptr;
}

// Common path for storing, copying, clearing and detaching a value in the current row. Only Detach
// can return an object; the other modes give back nothing.
std::unique_ptr<TRmtValueObject> TRmtDataSet::Put(const std::string& name, RmtPutMode mode,
                                                  std::unique_ptr<TRmtValueObject> take,
                                                  const TRmtValueObject* copySrc) {
  if (row_ < 0) throw ERmtError("TRmtDataSet.SetObject: Row index beyond BOF.");
  if (name.empty())
    throw ERmtError(
        "TRmtDataSet.SetObject: Fields without a name not allowed. Set Field Data by using a Field Name.");
  // Stays null for Detach and also when a null object is stored, so both take the branch below,
  // which creates neither field nor row.
  const TRmtValueObject* given = mode == RmtPutMode::Take   ? take.get()
                                 : mode == RmtPutMode::Copy ? copySrc
                                                            : nullptr;
  int fi = IndexOf(name);
  if (!given) {
    // An unknown field, a row past the end or a row without values has nothing to remove.
    if (fi < 0 || row_ >= RowCount() || !rows_[static_cast<std::size_t>(row_)]) return nullptr;
    auto& row = rows_[static_cast<std::size_t>(row_)];
    if (mode == RmtPutMode::Detach) return row->DetachObject(fi);
    row->SetObjectCopy(fi, nullptr);
    return nullptr;
  }
  // A failed store leaves fields and rows as they were.
  const std::size_t oldFields = fields_.size();
  const std::size_t oldRows = rows_.size();
  bool newRowArray = false;
  try {
    if (fi < 0) {
      AddField(FieldDef{name});
      fi = FieldCount() - 1;
    }
    // Writing past the end grows the table: with 2 rows and row_ at 5 there are 6 rows afterwards,
    // and rows 2 to 4 stay null.
    if (row_ >= RowCount()) rows_.resize(static_cast<std::size_t>(row_) + 1);
    auto& row = rows_[static_cast<std::size_t>(row_)];
    if (!row) {
      row = std::make_unique<TRmtArray>();
      newRowArray = true;
    }
    // Read before the store, because Take moves away the object that given points to.
    TRmtValueKind kind = given->GetKind();
    if (mode == RmtPutMode::Take)
      row->SetObject(fi, std::move(take));
    else
      row->SetObjectCopy(fi, copySrc);
    FieldDef& f = fields_[static_cast<std::size_t>(fi)];
    // The first value with a known kind fixes the type; later values of other kinds leave it
    // alone.
    if (f.type == TRmtFieldTypes::ft_Unknown) f.type = RmtFieldTypeOfKind(kind);
    return nullptr;
  } catch (...) {
    // Covers a row that existed as null before this call. Rows added by this call fall to the
    // resize below.
    if (newRowArray && static_cast<std::size_t>(row_) < rows_.size())
      rows_[static_cast<std::size_t>(row_)].reset();
    rows_.resize(oldRows);
    while (fields_.size() > oldFields) {
      // The name was not in the index before this call, so erasing its key cannot hide an older
      // field. It must go before pop_back, which destroys the name.
      index_.erase(RmtUpperCase(fields_.back().name));
      fields_.pop_back();
    }
    throw;
  }
}

void TRmtDataSet::Clear() {
  fields_.clear();
  index_.clear();
  rows_.clear();
}

std::string TRmtDataSet::FieldName(int index) const {
  if (index < 0 || index >= FieldCount()) return {};
  return fields_[static_cast<std::size_t>(index)].name;
}

TRmtFieldTypes TRmtDataSet::FieldType(const std::string& name) const {
  int i = IndexOf(name);
  return i < 0 ? TRmtFieldTypes::ft_Unknown : fields_[static_cast<std::size_t>(i)].type;
}

int TRmtDataSet::FieldSize(const std::string& name) const {
  int i = IndexOf(name);
  return i < 0 ? 0 : fields_[static_cast<std::size_t>(i)].size;
}

bool TRmtDataSet::FieldRequired(const std::string& name) const {
  int i = IndexOf(name);
  return i < 0 ? false : fields_[static_cast<std::size_t>(i)].required;
}

void TRmtDataSet::SetFieldType(const std::string& name, TRmtFieldTypes type) {
  FieldFor(name, "Can not set field type without field name.").type = type;
}

void TRmtDataSet::SetFieldSize(const std::string& name, int size) {
  FieldFor(name, "Can not set field size without field name.").size = size;
}

void TRmtDataSet::SetFieldRequired(const std::string& name, bool required) {
  FieldFor(name, "Can not set required property for field without a field name.").required = required;
}

void TRmtDataSet::SetRow(int row) {
  if (row < -1) throw ERmtError("Can not move to a Row beyond BOF, index out of bounds.");
  row_ = row;
}

void TRmtDataSet::First() { row_ = 0; }

// With no rows the index becomes 0, where Eof is already true.
void TRmtDataSet::Last() { row_ = rows_.empty() ? 0 : RowCount() - 1; }

void TRmtDataSet::Next() {
  // Stops at RowCount(), one past the last row, which is the position Eof reports. From -1 it
  // moves to row 0.
  if (row_ < RowCount()) ++row_;
}

bool TRmtDataSet::Eof() const { return rows_.empty() || row_ >= RowCount(); }

// Opens a null row at the current index and moves the rows from there on down by one. The index
// stays, so the next Put fills the new row. Past the end the table grows until the index is its
// last row.
void TRmtDataSet::Insert() {
  if (row_ < 0) row_ = 0;
  if (row_ < RowCount())
    rows_.insert(rows_.begin() + row_, nullptr);
  else
    rows_.resize(static_cast<std::size_t>(row_) + 1);
}

void TRmtDataSet::Append() {
  // One past the last row, so Insert takes its growing branch and the new row becomes current.
  row_ = RowCount();
  Insert();
}

void TRmtDataSet::Delete() {
  if (row_ < 0) throw ERmtError("Can not delete a row before first row.");
  if (row_ >= RowCount()) throw ERmtError("Can not delete a row after last row.");
  rows_.erase(rows_.begin() + row_);
  // After removing the last row the index steps back to the new last one; after removing the sole
  // row it stays 0.
  if (row_ >= RowCount() && row_ > 0) --row_;
}

std::string TRmtDataSet::TextForm() const {
  std::string s;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    if (r > 0) s += "\r\n";
    s += '(';
    // Tracks written values, not field positions, so empty leading fields leave no stray
    // separator. A row without values gives "()".
    bool first = true;
    const TRmtArray* row = rows_[r].get();
    for (int fi = 0; row && fi < FieldCount(); ++fi) {
      TRmtValueObject* o = row->GetObject(fi);
      if (!o) continue;
      if (!first) s += "; ";
      first = false;
      s += fields_[static_cast<std::size_t>(fi)].name;
      s += '=';
      s += RmtAccess::AsString(o, kCanNot);
    }
    s += ')';
  }
  return s;
}

void TRmtDataSet::CopyFrom(const TRmtValueObject& other) {
  auto* o = dynamic_cast<const TRmtDataSet*>(&other);
  // The lines below use o unchecked and so rely on CopyMismatch not returning.
  if (!o) CopyMismatch(other);
  if (o == this) return;
  if (!fields_.empty() || !rows_.empty())
    throw ERmtError("Can not merge DataSets. This DataSet already has data assigned.");
  // Rows are copied into a local list, so an element that fails to copy leaves this dataset empty.
  std::vector<std::unique_ptr<TRmtArray>> rows;
  rows.reserve(o->rows_.size());
  for (const auto& r : o->rows_) {
    std::unique_ptr<TRmtArray> copy;
    if (r) {
      copy = std::make_unique<TRmtArray>();
      copy->CopyFrom(*r);
    }
    rows.push_back(std::move(copy));
  }
  // Takes its list by value, so the source keeps its fields and the index is rebuilt here.
  AssignFields(o->fields_);
  rows_ = std::move(rows);
}

std::unique_ptr<TRmtValueObject> TRmtDataSet::CopyOf() const { return RmtCopyInto(NewInstance(), *this); }

// Writes the field count, the field definitions, the row count and then the rows. A required
// string field NAME of size 20 reads "NAME:S,20,T;". from_Code expects exactly this order.
void TRmtDataSet::to_Code(TRmtTextBuilder& b) const {
  RmtWritePlainItem(b, "DS", std::to_string(fields_.size()));
  for (const FieldDef& f : fields_) {
    b.Add(f.name);
    b.Add(':');
    b.Add(RmtFieldTypeCode(f.type));
    b.Add(',');
    b.Add(std::to_string(f.size));
    b.Add(',');
    b.Add(f.required ? "T;" : "F;");
  }
  RmtWritePlainItem(b, "ROWS", std::to_string(rows_.size()));
  for (const auto& r : rows_) RmtWriteObject(b, r.get());
}

void TRmtDataSet::from_Code(const std::string& text, int64_t& pos) {
  if (!fields_.empty() || !rows_.empty())
    throw ERmtError("Can not merge DataSet data. TRmtDataSet object is already in use.");
  // Parsing moves a local position; the caller's pos changes after everything has been read, so a
  // throw leaves both pos and this dataset as they were.
  int64_t p = pos;
  std::string countText = RmtReadPlainItem(text, p, "DS");
  int32_t count = 0;
  // An empty count text means 0; a negative count also reads no fields, since the loop does not
  // run.
  if (!countText.empty() && !RmtTryStrToInt(countText, count))
    throw ERmtError("TRmtDataSet.from_Code: Field Count missing.");
  std::vector<FieldDef> fields;
  for (int32_t i = 0; i < count; ++i) {
    FieldDef f;
    f.name = RmtReadUpTo(text, p, ':', "END-MARK missing.");
    std::string code = RmtReadUpTo(text, p, ',', "MID-MARK missing.");
    std::string size = RmtReadUpTo(text, p, ',', "MID-MARK missing.");
    std::string required = RmtReadUpTo(text, p, ';', "END-MARK missing.");
    std::string upper = RmtUpperCase(code);
    // The position found in the code table is the enum ordinal, hence the cast below. Codes match
    // in either case.
    int type = -1;
    for (std::size_t t = 0; t < kFieldTypeCodes.size(); ++t) {
      if (upper == kFieldTypeCodes[t]) {
        type = static_cast<int>(t);
        break;
      }
    }
    if (type < 0) throw ERmtError("Unknown Field Type specifier \"" + code + "\".");
    f.type = static_cast<TRmtFieldTypes>(type);
    f.size = RmtStrToInt(size);
    f.required = RmtUpperCase(required) == "T";
    fields.push_back(std::move(f));
  }
  std::string rowText = RmtReadPlainItem(text, p, "ROWS");
  int32_t rowCount = 0;
  if (!rowText.empty() && !RmtTryStrToInt(rowText, rowCount))
    throw ERmtError("TRmtDataSet.from_Code: Row Count missing.");
  std::vector<std::unique_ptr<TRmtArray>> rows;
  for (int32_t i = 0; i < rowCount; ++i) {
    auto obj = ReadObjectFromCode(text, p);
    // A null object passes and becomes a row without values. Anything else must be an array, which
    // the static_cast below depends on.
    if (obj && obj->GetKind() != TRmtValueKind::Array)
      throw ERmtError("Expected object type specifier not found.");
    rows.emplace_back(static_cast<TRmtArray*>(obj.release()));
  }
  AssignFields(std::move(fields));
  rows_ = std::move(rows);
  pos = p;
}

void TRmtDataSet::ReleaseExtractedInto(std::unique_ptr<TRmtValueObject> self, TRmtExtracted& into) {
  // The dataset is handed over whole, with its ownership, as an object.
  into.Object = std::move(self);
}

std::unique_ptr<TRmtDataSet> TRmtDataSet::CreateFromCode(const std::string& text, int64_t& pos) {
  return RmtCreateFromCode<TRmtDataSet>(text, pos);
}

std::unique_ptr<TRmtDataSet> TRmtDataSet::CreateFromCode(const std::string& text) {
  return RmtCreateFromCode<TRmtDataSet>(text);
}
