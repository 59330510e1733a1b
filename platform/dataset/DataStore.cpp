/*
 * Keeps the rows of a dataset in memory, copies and finds them, takes changes back, and supplies
 * the value comparison and date reading that filter expressions also use. NewRow hands out rows
 * with an id and a sequence number, and CopyRow and DeepCopy call each other to duplicate nested
 * stores. Changes arrive as entries through Journal, and RollBack undoes them from the newest
 * backwards until the wanted position is reached. Journal, ForgetJournal and RollBack share
 * journalBase, which counts the entries no longer held, so a position stays comparable after
 * entries are dropped.
 */
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"
#include "platform/TDateTime.h"
#include "platform/dataset/DataSetInternal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>

// One counter serves the whole process, so rows created in different stores get different ids, and
// the atomic add keeps this true when threads create rows at the same time. CopyRow doesn't call
// it: a copy keeps the id of its source.
uint64_t NextRowId() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

// Looks for nested dataset fields once, so that NewRow can leave the nested vector empty when
// there are none. Code that indexes nested must therefore check its size first.
TDataStore::TDataStore(const TFieldDefs& d) : defs(d) {
  for (const TFieldDef& def : defs)
    if (def.DataType() == TFieldType::ftDataSet) hasNested_ = true;
}

// The row comes back unattached: it isn't in rows until the caller puts it there, but its sequence
// number is already used up. The value vector has one slot per field definition from the start, so
// fields can be indexed at once.
std::unique_ptr<TRow> TDataStore::NewRow() {
  auto r = std::make_unique<TRow>();
  r->id = NextRowId();
  r->seq = nextSeq++;
  r->v.resize(static_cast<size_t>(defs.Count()));
  if (hasNested_) r->nested.resize(static_cast<size_t>(defs.Count()));
  return r;
}

// Compares addresses, not ids, so a copy of a row is not found. With five rows the order of tests
// is 4, 0, 3, 1, 2. A row that has moved to the deleted list gives -1.
int TDataStore::IndexOfRow(const TRow* r) const {
  // from both ends: rows are mostly found near the end or the start
  size_t lo = 0, hi = rows.size();
  while (lo < hi) {
    if (rows[hi - 1].get() == r) return static_cast<int>(hi - 1);
    if (rows[lo].get() == r) return static_cast<int>(lo);
    --hi;
    ++lo;
  }
  return -1;
}

// Makes sequence numbers follow the present order of rows: three rows become 1, 2, 3 and nextSeq
// becomes 4, so the next new row sorts after them.
void TDataStore::Renumber() {
  uint64_t s = 1;
  for (auto& r : rows) r->seq = s++;
  nextSeq = s;
}

// Keeps id and seq, so the copy still answers to the same id in FindRow. With deepNested false
// both rows point to the same nested stores, and a change made through one is seen through the
// other; with true each nested store is duplicated with its rows.
std::unique_ptr<TRow> CopyRow(const TRow& r, bool deepNested) {
  auto c = std::make_unique<TRow>();
  c->id = r.id;
  c->seq = r.seq;
  c->v = r.v;
  c->status = r.status;
  if (r.original) c->original = std::make_unique<std::vector<TVariant>>(*r.original);
  c->nested.resize(r.nested.size());
  for (size_t i = 0; i < r.nested.size(); ++i)
    if (r.nested[i]) c->nested[i] = deepNested ? r.nested[i]->DeepCopy() : r.nested[i];
  return c;
}

// Copies live and deleted rows, and nextSeq with them, so rows added to the copy don't repeat a
// sequence number. Journal entries are not carried over, which means changes made before the copy
// can't be rolled back in it.
std::shared_ptr<TDataStore> TDataStore::DeepCopy() const {
  auto s = std::make_shared<TDataStore>(defs);
  s->nextSeq = nextSeq;
  s->logChanges = logChanges;
  for (const auto& r : rows) s->rows.push_back(CopyRow(*r, true));
  for (const auto& r : deleted) s->deleted.push_back(CopyRow(*r, true));
  return s;
}

void TDataStore::Journal(TUndoEntry entry) {
  if (!Journaling()) {
    // The change still counts as a position although nothing is stored. Save points taken before
    // it fall below journalBase, and RollBack refuses them instead of skipping a change it can't
    // undo.
    ++journalBase;
    return;
  }
  journal.push_back(std::move(entry));
}

void TDataStore::ForgetJournal() {
  // The base takes over the number of dropped entries before they go. With base 0 and three
  // entries it becomes 3, so a later RollBack to position 2 returns false.
  journalBase += static_cast<int>(journal.size());
  journal.clear();
  journaling = false;
}

// Tries the expected index first, which makes the usual case constant time, and scans only if
// another row stands there. Returns -1 if no live row has the id.
int TDataStore::FindRow(uint64_t id, size_t expected) const {
  if (expected < rows.size() && rows[expected]->id == id) return static_cast<int>(expected);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i]->id == id) return static_cast<int>(i);
  return -1;
}

// Refuses a position outside the range still held, before anything is touched. Otherwise entries
// are undone newest first, so each one meets the rows as they were just after its own change, and
// its stored index normally still fits.
bool TDataStore::RollBack(int position) {
  if (position < journalBase || position > SavePointPosition()) return false;
  while (SavePointPosition() > position) {
    TUndoEntry e = std::move(journal.back());
    journal.pop_back();
    switch (e.kind) {
      case TUndoEntry::Kind::Insert: {
        const int i = FindRow(e.id, e.index);
        if (i >= 0) rows.erase(rows.begin() + i);
        break;
      }
      case TUndoEntry::Kind::Modify: {
        const int i = FindRow(e.id, e.index);
        if (i < 0) break;
        TRow& r = *rows[static_cast<size_t>(i)];
        r.v = std::move(e.v);
        // Only undoing the first change to a row may drop the original values. If the row was
        // already changed or inserted before this entry, its status and original stay as they are.
        if (e.status == TUpdateStatus::usUnmodified) {
          r.original.reset();
          r.status = TUpdateStatus::usUnmodified;
        }
        break;
      }
      case TUndoEntry::Kind::Delete: {
        std::unique_ptr<TRow> r = std::move(e.row);
        // An entry without a row of its own means the row went to the deleted list. The search
        // runs from the end because the latest deletions are there.
        if (!r) {
          for (size_t i = deleted.size(); i-- > 0;)
            if (deleted[i]->id == e.id) {
              r = std::move(deleted[i]);
              deleted.erase(deleted.begin() + static_cast<std::ptrdiff_t>(i));
              break;
            }
          if (!r) break;
          r->status = e.status;
          if (e.status == TUpdateStatus::usModified) {
            // The deleted row holds its original values in v, so they move back to original before
            // the edited values from the entry replace them. The other order would lose the
            // originals.
            r->original = std::make_unique<std::vector<TVariant>>(std::move(r->v));
            r->v = std::move(e.v);
          }
        }
        // The index is capped at the row count so that the insert position stays valid: index 7
        // with five rows appends.
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(std::min(e.index, rows.size())), std::move(r));
        break;
      }
    }
  }
  // Raised once per successful call, even if there was nothing to undo.
  ++version;
  return true;
}

// ---------------------------------------------------------------- comparing

namespace {

// Folds ASCII letters and the Latin-1 letters of two-byte UTF-8 (C3 80..9E).
inline unsigned FoldAt(const std::string& s, size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return static_cast<unsigned>(std::tolower(c));
  }
  if (c == 0xC3 && i + 1 < s.size()) {
    unsigned char d = static_cast<unsigned char>(s[i + 1]);
    i += 2;
    if (d >= 0x80 && d <= 0x9E && d != 0x97) d = static_cast<unsigned char>(d + 0x20);
    return 0xC300u | d;
  }
  ++i;
  return c << 8;  // other bytes after ASCII, in byte order
}

inline bool IsLowerAt(const std::string& s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return std::islower(c) != 0;
  if (c == 0xC3 && i + 1 < s.size()) {
    const unsigned char d = static_cast<unsigned char>(s[i + 1]);
    return d >= 0xA0;
  }
  return false;
}

// Walks both strings with separate positions, since one folded step may take one byte or two. If
// one string runs out first, it sorts first: "ab" comes before "abc".
int CompareFolded(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const unsigned x = FoldAt(a, i);
    const unsigned y = FoldAt(b, j);
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

// Case only breaks ties. "a" sorts before "B" because the folded letters differ, while "a" and "A"
// fold alike and need the second pass, which gives -1. With caseInsensitive set, that pair is
// equal.
int CompareStrings(const std::string& a, const std::string& b, bool caseInsensitive) {
  const int c = CompareFolded(a, b);
  if (c != 0 || caseInsensitive) return c;
  // same letters: lower case before upper case at the first difference
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) {
      const bool la = IsLowerAt(a, i), lb = IsLowerAt(b, i);
      if (la != lb) return la ? -1 : 1;
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    }
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// An empty prefix matches every string.
bool StartsWithText(const std::string& s, const std::string& prefix, bool caseInsensitive) {
  if (!caseInsensitive) return s.compare(0, prefix.size(), prefix) == 0;
  size_t i = 0, j = 0;
  while (j < prefix.size()) {
    if (i >= s.size()) return false;
    if (FoldAt(s, i) != FoldAt(prefix, j)) return false;
  }
  return true;
}

// A null sorts before any value and equals another null. Pairs of currency or of integers are
// compared as 64-bit integers, because going through double would make large neighbours such as
// 9007199254740992 and 9007199254740993 equal. If just one side is text, both are compared as
// text.
int CompareFieldValues(const TVariant& a, const TVariant& b, bool caseInsensitive) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
  if (a.IsString() && b.IsString()) return CompareStrings(a.StrRef(), b.StrRef(), caseInsensitive);
  if (a.VarType() == TVarType::varBoolean && b.VarType() == TVarType::varBoolean)
    return a.AsBoolean() == b.AsBoolean() ? 0 : (a.AsBoolean() ? 1 : -1);
  if (a.VarType() == TVarType::varCurrency && b.VarType() == TVarType::varCurrency) {
    const int64_t x = a.AsCurrency().Raw(), y = b.AsCurrency().Raw();
    return x == y ? 0 : (x < y ? -1 : 1);
  }
  if (a.VarType() == TVarType::varInteger && b.VarType() == TVarType::varInteger) {
    const int64_t x = a.AsInt64(), y = b.AsInt64();
    return x == y ? 0 : (x < y ? -1 : 1);
  }
  if (a.IsString() || b.IsString()) return CompareStrings(a.AsString(), b.AsString(), caseInsensitive);
  const double x = a.AsFloat(), y = b.AsFloat();
  return x == y ? 0 : (x < y ? -1 : 1);
}

// ---------------------------------------------------------------- dates in text

namespace {

// Tries the configured month names first, then the first three letters against English ones, so
// "October" gives 10 under any locale. The result 0 stands for no match.
int MonthFromName(const std::string& t) {
  const TFormatSettings& fs = FormatSettings();
  for (int m = 0; m < 12; ++m)
    if (SameText(t, fs.ShortMonthNames[static_cast<size_t>(m)]) ||
        SameText(t, fs.LongMonthNames[static_cast<size_t>(m)]))
      return m + 1;
  static const char* en[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m)
    if (t.size() >= 3 && SameText(t.substr(0, 3), en[m])) return m + 1;
  return 0;
}

// Empty text is not a number here, which is what makes a time such as "10:" fail.
bool AllDigits(const std::string& t) {
  if (t.empty()) return false;
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Digits as a number; a run too long for a date or time part reads as -1 (no date).
int Num(const std::string& t) {
  int v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size() ? v : -1;
}

}  // namespace

// Leaves out untouched unless the whole text is accepted. Both date and time parts may use the
// configured or fixed separators, and range checks are left to TryEncodeDate and TryEncodeTime.
bool ParseDateText(const std::string& text, TDateTime& out) {
  const std::string s = Trim(text);
  if (s.empty()) return false;
  // date part and optional time part ("T" or blank before a time with ':')
  std::string datePart = s, timePart;
  const size_t colon = s.find(':');
  if (colon != std::string::npos) {
    // Searches backwards from the first colon, so the blanks in "6 May 2024 10:30" stay in the
    // date part and only the last one splits. A time alone has no such blank and is refused.
    size_t cut = s.find_last_of(" T", colon);
    if (cut == std::string::npos) return false;
    datePart = Trim(s.substr(0, cut));
    timePart = Trim(s.substr(cut + 1));
  }
  std::vector<std::string> parts;
  std::string cur;
  for (char c : datePart) {
    if (c == '-' || c == '/' || c == '.' || c == ' ' || c == FormatSettings().DateSeparator) {
      // Empty pieces are dropped, so "6. 5. 2024" yields three parts although a dot and a blank
      // follow each other.
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  int y = 0, m = 0, d = 0;
  if (parts.size() == 1 && parts[0].size() == 8 && AllDigits(parts[0])) {
    y = Num(parts[0].substr(0, 4));
    m = Num(parts[0].substr(4, 2));
    d = Num(parts[0].substr(6, 2));
  } else if (parts.size() == 3) {
    if (parts[0].size() == 4 && AllDigits(parts[0])) {  // year first
      y = Num(parts[0]);
      m = AllDigits(parts[1]) ? Num(parts[1]) : MonthFromName(parts[1]);
      if (!AllDigits(parts[2])) return false;
      d = Num(parts[2]);
    } else {
      if (!AllDigits(parts[0]) || !AllDigits(parts[2]) || parts[2].size() > 4) return false;
      const std::string& order = FormatSettings().ShortDateFormat;
      // The first letter of the short date format decides between day and month: "5/6/2024" is 6
      // May when it is m, else 5 June. A month written as a name is expected in the middle
      // whatever the format.
      const bool monthFirst = !order.empty() && (order[0] == 'm' || order[0] == 'M');
      if (AllDigits(parts[1])) {
        d = Num(monthFirst ? parts[1] : parts[0]);
        m = Num(monthFirst ? parts[0] : parts[1]);
      } else {
        d = Num(parts[0]);
        m = MonthFromName(parts[1]);
      }
      y = Num(parts[2]);
      // One or two digits are given a century by the window: with a window of 50, 49 becomes 2049
      // and 50 becomes 1950.
      if (parts[2].size() <= 2) y += y < FormatSettings().TwoDigitYearCenturyWindow ? 2000 : 1900;
    }
  } else {
    return false;
  }
  TDateTime dt = 0;
  if (!TryEncodeDate(y, m, d, dt)) return false;
  if (!timePart.empty()) {
    int h = 0, n = 0, sec = 0, ms = 0;
    std::vector<std::string> tp;
    std::string c2;
    for (char c : timePart) {
      if (c == ':' || c == '.') {
        tp.push_back(c2);
        c2.clear();
      } else {
        c2 += c;
      }
    }
    tp.push_back(c2);
    for (const auto& t : tp)
      if (!AllDigits(t)) return false;
    if (tp.size() < 2) return false;
    h = Num(tp[0]);
    n = Num(tp[1]);
    if (tp.size() > 2) sec = Num(tp[2]);
    if (tp.size() > 3) ms = Num(tp[3].substr(0, 3));
    TDateTime t = 0;
    if (!TryEncodeTime(h, n, sec, ms, t)) return false;
    // In a negative TDateTime the fraction still counts forward from midnight, so the time is
    // subtracted: day -1 at 06:00 is -1.25, not -0.75.
    dt += dt < 0 ? -t : t;
  }
  out = dt;
  return true;
}
