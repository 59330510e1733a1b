/*
 * Implements a string list over one vector of text and object pairs; lookups by text and the
 * built-in sort share CompareStrings, so both follow the same case setting. Additions meet in
 * AddItem, which on a sorted list asks Find for the position and applies the duplicates rule. The
 * parsers for delimited text and lines clear the list and pass each item through Add, so loaded
 * content obeys the same rules. Find relies on the order made by Sort, which is why inserting at a
 * chosen index and overwriting text are refused while the list is sorted.
 */
#include "platform/StringList.h"

#include <algorithm>
#include <numeric>

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) const {
  return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

// Find leaves the insertion point in index even when nothing matches, so a sorted list stays in
// order; an unsorted one appends at Count(). With dupIgnore the existing item keeps its own object
// and obj is not stored.
int TStringList::AddItem(const std::string& s, void* obj) {
  int index = Count();
  if (sorted_) {
    if (Find(s, index)) {
      switch (duplicates_) {
        case TDuplicates::dupIgnore:
          return index;
        case TDuplicates::dupError:
          throw EStringListError("String list does not allow duplicates");
        case TDuplicates::dupAccept:
          break;
      }
    }
  }
  items_.insert(items_.begin() + index, TStringListItem{s, obj});
  return index;
}

int TStringList::Add(const std::string& s) { return AddItem(s, nullptr); }
int TStringList::AddObject(const std::string& s, void* obj) { return AddItem(s, obj); }

void TStringList::AddStrings(const TStringList& other) {
  const std::vector<TStringListItem> copy = other.items_;  // other may be *this
  for (const auto& it : copy) AddItem(it.text, it.object);
}

// Goes through AddStrings, so this list's own sorting and duplicates settings shape the result.
// Without the self check, Clear would empty the source first.
void TStringList::Assign(const TStringList& other) {
  if (this == &other) return;
  Clear();
  AddStrings(other);
}

void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, void* obj) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  if (index < 0 || index > Count())
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  items_.insert(items_.begin() + index, TStringListItem{s, obj});
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

void TStringList::Clear() { items_.clear(); }

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
}

void TStringList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  // newIndex is the final position, counted after the removal: Move(0, 2) on A B C D gives B C A
  // D. The item is erased directly, because an overridden Delete could release its object.
  TStringListItem item = items_[static_cast<size_t>(curIndex)];
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, item);
}

const std::string& TStringList::Strings(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].text;
}

void TStringList::SetString(int index, const std::string& s) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index);
  items_[static_cast<size_t>(index)].text = s;
}

void* TStringList::Objects(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].object;
}

void TStringList::SetObject(int index, void* obj) {
  CheckIndex(index);
  items_[static_cast<size_t>(index)].object = obj;
}

int TStringList::IndexOf(const std::string& s) const {
  if (sorted_) {
    int index;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(items_[static_cast<size_t>(i)].text, s) == 0) return i;
  return -1;
}

int TStringList::IndexOfObject(const void* obj) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].object == obj) return i;
  return -1;
}

bool TStringList::Find(const std::string& s, int& index) const {
  // Lower bound; with dupAccept the first of equal items is found.
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = CompareStrings(items_[static_cast<size_t>(mid)].text, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Unless duplicates are accepted, one match is enough: hi is already mid - 1, so lo = mid
        // ends the loop on the match. With dupAccept the search goes on to the left: looking for b
        // in a b b c hits 1, then 0, and ends at 1.
        if (duplicates_ != TDuplicates::dupAccept) lo = mid;
      }
    }
  }
  // Without a match lo is where s belongs: bb in a b c gives 2.
  index = lo;
  return found;
}

void TStringList::SetSorted(bool v) {
  if (v && !sorted_) {
    sorted_ = true;
    Sort();
  }
  sorted_ = v;
}

void TStringList::SetCaseSensitive(bool v) {
  if (v == caseSensitive_) return;
  caseSensitive_ = v;
  // The binary search in Find needs an order built with the same comparison, so a new case rule
  // means sorting again.
  if (sorted_) Sort();
}

void TStringList::Sort() {
  std::stable_sort(items_.begin(), items_.end(), [this](const TStringListItem& a, const TStringListItem& b) {
    return CompareStrings(a.text, b.text) < 0;
  });
}

void TStringList::CustomSort(const TStringListSortCompare& cmp) {
  // Sort an index permutation so that cmp sees the list as it stands.
  std::vector<int> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cmp(*this, a, b) < 0; });
  std::vector<TStringListItem> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(items_[static_cast<size_t>(i)]);
  items_ = std::move(sorted);
}

std::string TStringList::Names(int index) const {
  const std::string& s = Strings(index);
  const size_t p = s.find(nameValueSeparator_);
  return p == std::string::npos ? "" : s.substr(0, p);
}

// Scans from the start even on a sorted list, as the order covers whole lines and not names. Lines
// without a separator are skipped.
int TStringList::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = items_[static_cast<size_t>(i)].text;
    const size_t p = s.find(nameValueSeparator_);
    if (p != std::string::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

std::string TStringList::Values(const std::string& name) const {
  const int i = IndexOfName(name);
  return i < 0 ? "" : ValueFromIndex(i);
}

// An empty value for an unknown name does nothing. On an unsorted list only the text changes, so
// position and object remain; a sorted list removes the line and adds it again so that it lands in
// its new place.
void TStringList::SetValue(const std::string& name, const std::string& value) {
  const int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  const std::string line = name + nameValueSeparator_ + value;
  if (i < 0) {
    Add(line);
  } else if (sorted_) {
    Delete(i);
    Add(line);
  } else {
    items_[static_cast<size_t>(i)].text = line;
  }
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& s = Strings(index);
  const size_t p = s.find(nameValueSeparator_);
  // Only the first separator splits, so a=b=c has the name a and the value b=c.
  return p == std::string::npos ? "" : s.substr(p + 1);
}

void TStringList::SetValueFromIndex(int index, const std::string& value) {
  if (value.empty()) {
    Delete(index);
    return;
  }
  const std::string line = Names(index) + nameValueSeparator_ + value;
  if (sorted_) {
    Delete(index);
    Add(line);
  } else {
    items_[static_cast<size_t>(index)].text = line;
  }
}

std::string TStringList::DelimitedText() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = items_[static_cast<size_t>(i)].text;
    // A lone empty item must be written as a pair of quotes, or the output would equal that of an
    // empty list.
    bool quote = s.empty() && Count() == 1;
    for (char c : s) {
      if (c == quoteChar_ || c == delimiter_ || (!strictDelimiter_ && static_cast<unsigned char>(c) <= ' ')) {
        quote = true;
        break;
      }
    }
    if (i > 0) out += delimiter_;
    out += quote ? AnsiQuotedStr(s, quoteChar_) : s;
  }
  return out;
}

// Each pass takes one item and at most one delimiter after it: a,,b gives a, an empty item and b.
// A quote has meaning only at the start of an item, and a missing closing quote lets the item run
// to the end of the text.
void TStringList::SetDelimitedText(const std::string& text) {
  Clear();
  const auto isBlank = [&](char c) { return !strictDelimiter_ && static_cast<unsigned char>(c) <= ' '; };
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && isBlank(text[i])) ++i;
  while (i < n) {
    std::string item;
    if (text[i] == quoteChar_) {
      ++i;
      while (i < n) {
        if (text[i] == quoteChar_) {
          if (i + 1 < n && text[i + 1] == quoteChar_) {
            item += quoteChar_;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < n && text[i] != delimiter_ && !isBlank(text[i])) item += text[i++];
    }
    Add(item);
    while (i < n && isBlank(text[i])) ++i;
    if (i < n && text[i] == delimiter_) {
      ++i;
      if (i == n) Add("");  // a delimiter as the last character leaves an empty item
      while (i < n && isBlank(text[i])) ++i;
    }
  }
}

// Formats a temporary copy, since this const method cannot change its own delimiter settings.
std::string TStringList::CommaText() const {
  TStringList copy;
  copy.items_ = items_;
  copy.SetDelimiter(',');
  copy.SetQuoteChar('"');
  copy.SetStrictDelimiter(false);
  return copy.DelimitedText();
}

void TStringList::SetCommaText(const std::string& s) {
  const char d = delimiter_, q = quoteChar_;
  const bool strict = strictDelimiter_;
  delimiter_ = ',';
  quoteChar_ = '"';
  strictDelimiter_ = false;
  SetDelimitedText(s);
  delimiter_ = d;
  quoteChar_ = q;
  strictDelimiter_ = strict;
}

std::string TStringList::Text() const {
  size_t size = 0;
  for (const auto& it : items_) size += it.text.size() + lineBreak_.size();
  std::string out;
  out.reserve(size);
  for (const auto& it : items_) {
    out += it.text;
    out += lineBreak_;
  }
  return out;
}

void TStringList::SetText(const std::string& s) {
  Clear();
  for (const std::string& line : SplitLines(s)) Add(line);
}

void TStringList::LoadFromFile(const std::string& path) { SetText(ReadTextFile(path)); }

void TStringList::SaveToFile(const std::string& path, TTextEncoding enc, const std::string& lineBreak) const {
  size_t size = 0;
  for (const auto& it : items_) size += it.text.size() + lineBreak_.size();
  std::string out;
  out.reserve(size);
  for (const auto& it : items_) {
    out += it.text;
    out += lineBreak;
  }
  WriteTextFile(path, out, enc);
}

// Compares bytes, ignoring the case setting and the objects, so A and a differ even in a list that
// ignores case.
bool TStringList::Equals(const TStringList& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].text != other.items_[static_cast<size_t>(i)].text) return false;
  return true;
}
