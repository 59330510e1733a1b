#pragma once
// The INI reading rules of the valuation file: every line trimmed; empty
// lines and lines beginning with ";" skipped; "[name]" starts a section
// (name trimmed); other lines belong to the current section (lines before
// the first section are dropped); a line with "=" has its key and value
// trimmed, split at the first "=".

#include <string>
#include <unordered_map>
#include <vector>

class TORUClassInfo;
class TStringList;

struct TORUFileLine {
  std::string Key;    // empty for a line without "="
  std::string Value;  // the whole line when it has no "="
  bool HasEquals = false;
};

struct TORUFileSection {
  std::string Name;
  std::vector<TORUFileLine> Lines;
  // The value of the first line whose key matches, ignoring case; null when none.
  const std::string* Find(const std::string& key) const;
};

// `text` is UTF-8 (decoded already).
std::vector<TORUFileSection> ParseValuationFileText(const std::string& text);

// The class key of a section name: the text before the first ":" (empty when
// there is none).
std::string ClassKeyOfSection(const std::string& sectionName);

// True when the key holds an id or a reference to one: ORUID, ParentID,
// ExternalReference and every other key ending in "ID" (letter case ignored)
// that names a string property of the section's class (any such key when the
// class is not known).
bool IsIDKey(const TORUClassInfo* info, const std::string& key);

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
// The same in parsed sections.
void ReplaceIDsInSection(TORUFileSection& section, const TORUIDMap& ids);
