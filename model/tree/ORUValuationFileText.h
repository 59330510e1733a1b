#pragma once
// The INI reading rules of the valuation file: every line trimmed; empty
// lines and lines beginning with ";" skipped; "[name]" starts a section
// (name trimmed); other lines belong to the current section (lines before
// the first section are dropped); a line with "=" has its key and value
// trimmed, split at the first "=".

#include <string>
#include <vector>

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
