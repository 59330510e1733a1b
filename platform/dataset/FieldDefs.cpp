/*
 * Keeps ordered lists of column and index definitions that are looked up by name, and splits field
 * lists written as one string. A column definition can own a further list of columns for a nested
 * dataset, so copying one copies the whole tree below it. Both lists hold their items by value in
 * a vector, so a reference or pointer from Add or Find must not be kept across a later Add, Delete
 * or Clear.
 */
#include "platform/dataset/FieldDefs.h"

#include "platform/SysUtils.h"

TFieldDef::TFieldDef(const std::string& name, TFieldType type, int size, bool required)
    : name_(name), type_(type), size_(size), required_(required) {}

TFieldDef::TFieldDef(const TFieldDef& o)
    : name_(o.name_),
      type_(o.type_),
      size_(o.size_),
      precision_(o.precision_),
      required_(o.required_),
      providerFlags_(o.providerFlags_),
      children_(o.children_ ? std::make_unique<TFieldDefs>(*o.children_) : nullptr) {}

TFieldDef& TFieldDef::operator=(const TFieldDef& o) {
  if (this != &o) {
    name_ = o.name_;
    type_ = o.type_;
    size_ = o.size_;
    precision_ = o.precision_;
    required_ = o.required_;
    providerFlags_ = o.providerFlags_;
    children_ = o.children_ ? std::make_unique<TFieldDefs>(*o.children_) : nullptr;
  }
  return *this;
}

TFieldDef::~TFieldDef() = default;

// Creates the list on first use, so even a read through a non-const definition can leave an empty
// list behind. HasChildDefs therefore checks the count as well as the pointer.
TFieldDefs& TFieldDef::ChildDefs() {
  if (!children_) children_ = std::make_unique<TFieldDefs>();
  return *children_;
}

const TFieldDefs& TFieldDef::ChildDefs() const {
  static const TFieldDefs empty;
  return children_ ? *children_ : empty;
}

bool TFieldDef::HasChildDefs() const { return children_ && children_->Count() > 0; }

// Does not look for an existing name: a duplicate is appended, and IndexOf keeps answering the
// earlier one.
TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType type, int size, bool required) {
  defs_.emplace_back(name, type, size, required);
  return defs_.back();
}

TFieldDef& TFieldDefs::AddFieldDef(const TFieldDef& def) {
  defs_.push_back(def);
  return defs_.back();
}

void TFieldDefs::Delete(int i) { defs_.erase(defs_.begin() + i); }

int TFieldDefs::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (SameText(defs_[i].Name(), name)) return static_cast<int>(i);
  return -1;
}

TFieldDef* TFieldDefs::Find(const std::string& name) {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : &defs_[static_cast<size_t>(i)];
}

const TFieldDef* TFieldDefs::Find(const std::string& name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : &defs_[static_cast<size_t>(i)];
}

TIndexDef& TIndexDefs::Add(const std::string& name, const std::string& fields, TIndexOptions options) {
  // A name that differs only in case counts as the same index. Its entry is overwritten in place,
  // which also empties DescFields and CaseInsFields and puts GroupingLevel back to 0.
  if (TIndexDef* d = Find(name)) {
    *d = TIndexDef(name, fields, options);
    return *d;
  }
  defs_.emplace_back(name, fields, options);
  return defs_.back();
}

void TIndexDefs::Delete(int i) { defs_.erase(defs_.begin() + i); }

int TIndexDefs::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (SameText(defs_[i].Name(), name)) return static_cast<int>(i);
  return -1;
}

TIndexDef* TIndexDefs::Find(const std::string& name) {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : &defs_[static_cast<size_t>(i)];
}

const TIndexDef* TIndexDefs::Find(const std::string& name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : &defs_[static_cast<size_t>(i)];
}

std::vector<std::string> SplitFieldNames(const std::string& names) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : names) {
    if (c == ';' || c == ',') {
      std::string t = Trim(cur);
      // Blank pieces are dropped, so "A;;B," gives just A and B.
      if (!t.empty()) out.push_back(t);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // No separator follows the last name, so it is still waiting in cur here.
  std::string t = Trim(cur);
  if (!t.empty()) out.push_back(t);
  return out;
}
