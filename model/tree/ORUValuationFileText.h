#pragma once
// The INI reading rules of the valuation file: every line trimmed; empty
// lines and lines beginning with ";" skipped; "[name]" starts a section
// (name trimmed); other lines belong to the current section (lines before
// the first section are dropped); a line with "=" has its key and value
// trimmed, split at the first "=".

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class TORUClassInfo;
class TStringList;

// Keys and names compared as the reader does: ASCII letters without regard to case.
bool SameFileKey(std::string_view a, std::string_view b);

struct TORUFileLine {
  std::string_view Key;    // empty for a line without "="
  std::string_view Value;  // the whole line when it has no "="
  bool HasEquals = false;
};

// The lines of a section's text, read one at a time as they are walked
// (empty lines and lines beginning with ";" left out).
class TORUFileLines {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TORUFileLine;
    using difference_type = std::ptrdiff_t;
    using pointer = const TORUFileLine*;
    using reference = const TORUFileLine&;

    iterator() = default;
    reference operator*() const { return line_; }
    pointer operator->() const { return &line_; }
    iterator& operator++() {
      Next();
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      Next();
      return was;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    friend class TORUFileLines;
    iterator(std::string_view text, size_t at) : text_(text), at_(at) { Next(); }
    void Next();
    std::string_view text_;
    size_t at_ = 0;    // where the current line begins; the text's size past the last
    size_t next_ = 0;  // where the next line begins
    TORUFileLine line_;
  };

  explicit TORUFileLines(std::string_view text) : text_(text) {}
  iterator begin() const { return iterator(text_, 0); }
  iterator end() const {
    iterator e;
    e.at_ = text_.size();
    return e;
  }

 private:
  std::string_view text_;
};

struct TORUFileSection {
  std::string_view Name;
  std::string_view Body;  // the text of its lines
  TORUFileLines Lines() const { return TORUFileLines(Body); }
  // The value of the first line whose key matches, ignoring case; none when none.
  std::optional<std::string_view> Find(std::string_view key) const;
};

// Valuation-file text read into sections. Names, keys and values are views
// into the text it holds (or into text kept with Keep), valid as long as it
// lives, moves included. The lines of a section are read when they are walked.
class TORUFileText {
 public:
  TORUFileText() = default;
  // `text` is UTF-8 (decoded already).
  explicit TORUFileText(std::string text);

  size_t size() const { return sections_.size(); }
  bool empty() const { return sections_.empty(); }
  TORUFileSection& operator[](size_t i) { return sections_[i]; }
  const TORUFileSection& operator[](size_t i) const { return sections_[i]; }
  std::vector<TORUFileSection>::const_iterator begin() const { return sections_.begin(); }
  std::vector<TORUFileSection>::const_iterator end() const { return sections_.end(); }

  // Holds a text that replaces a name or a section's body; the view lives as long as this.
  std::string_view Keep(std::string text);

 private:
  std::unique_ptr<std::string> text_;
  std::vector<TORUFileSection> sections_;
  std::vector<std::unique_ptr<std::string>> kept_;
};

inline TORUFileText ParseValuationFileText(std::string text) { return TORUFileText(std::move(text)); }

// The class key of a section name: the text before the first ":" (empty when
// there is none).
std::string ClassKeyOfSection(std::string_view sectionName);

// True when the key holds an id or a reference to one: ORUID, ParentID,
// ExternalReference and every other key ending in "ID" (letter case ignored)
// that names a string property of the section's class (any such key when the
// class is not known).
bool IsIDKey(const TORUClassInfo* info, std::string_view key);

// Old ids and their replacements; old ids are matched without regard to
// letter case.
class TORUIDMap {
 public:
  // False (and nothing changed) when the old id is mapped already.
  bool Add(const std::string& oldID, const std::string& newID);
  // The replacement of the id, or null when it has none.
  const std::string* Find(const std::string& id) const;
  bool Empty() const { return map_.empty(); }

 private:
  std::unordered_map<std::string, std::string> map_;  // upper-case old id -> new id
};

// Replaces whole ids through the map in valuation-file text held as lines:
// the id of each section header "[Key:ID]", and every value of an id key
// (see IsIDKey) that is an old id. Nothing else changes.
void ReplaceIDsInLines(TStringList& lines, const TORUIDMap& ids);
// The same in one section of parsed text; ParentID values through their own
// map when one is given.
void ReplaceIDsInSection(TORUFileText& file, size_t section, const TORUIDMap& ids,
                         const TORUIDMap* parentIDs = nullptr);
