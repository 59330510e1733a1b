#include "model/tree/ORUValuationFileText.h"

#include <string_view>

#include "model/tree/ORUClassInfo.h"
#include "model/tree/ORUPropertyText.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

const std::string* TORUFileSection::Find(const std::string& key) const {
  for (const TORUFileLine& line : Lines) {
    if (line.HasEquals && SameText(line.Key, key)) return &line.Value;
  }
  return nullptr;
}

namespace {
// Blanks and control characters off both ends, as Trim does.
std::string_view TrimmedView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}
}  // namespace

// Lines end at CR, LF or CR LF; each is read in place, and only the names,
// keys and values kept are copied.
std::vector<TORUFileSection> ParseValuationFileText(const std::string& text) {
  std::vector<TORUFileSection> sections;
  const std::string_view all(text);
  size_t at = 0;
  while (at < all.size()) {
    size_t end = at;
    while (end < all.size() && all[end] != '\r' && all[end] != '\n') ++end;
    const std::string_view line = TrimmedView(all.substr(at, end - at));
    at = end;
    if (at < all.size()) at += all[at] == '\r' && at + 1 < all.size() && all[at + 1] == '\n' ? 2 : 1;
    if (line.empty() || line[0] == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      sections.push_back({std::string(TrimmedView(line.substr(1, line.size() - 2))), {}});
      continue;
    }
    if (sections.empty()) continue;
    TORUFileLine entry;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      entry.Value = std::string(line);
    } else {
      entry.Key = std::string(TrimmedView(line.substr(0, eq)));
      entry.Value = std::string(TrimmedView(line.substr(eq + 1)));
      entry.HasEquals = true;
    }
    sections.back().Lines.push_back(std::move(entry));
  }
  return sections;
}

std::string ClassKeyOfSection(const std::string& sectionName) {
  const size_t colon = sectionName.find(':');
  return colon == std::string::npos ? std::string() : sectionName.substr(0, colon);
}

bool IsIDKey(const TORUClassInfo* info, const std::string& key) {
  const bool named = (key.size() >= 2 && (key[key.size() - 2] | 0x20) == 'i' && (key.back() | 0x20) == 'd') ||
                     SameText(key, "ExternalReference");
  if (!named || !info) return named;
  const TORUPropInfo* prop = info->FindProperty(key);
  return prop && prop->Type == TORUPropType::ptString;
}

bool TORUIDMap::Add(const std::string& oldID, const std::string& newID) {
  return map_.emplace(UpperCase(oldID), newID).second;
}

const std::string* TORUIDMap::Find(const std::string& id) const {
  if (id.empty() || map_.empty()) return nullptr;
  auto it = map_.find(UpperCase(id));
  return it == map_.end() ? nullptr : &it->second;
}

namespace {

// Class information by class key, looked up once per key.
class TClassByKey {
 public:
  const TORUClassInfo* Find(const std::string& key) {
    auto [it, fresh] = cache_.try_emplace(key, nullptr);
    if (fresh) {
      try {
        it->second = &ClassInfoForKey(key);
      } catch (const Exception&) {
      }
    }
    return it->second;
  }

 private:
  std::unordered_map<std::string, const TORUClassInfo*> cache_;
};

// The section name with its id replaced (in `out`); null when the id has no replacement.
const std::string* MappedSectionName(const std::string& name, const TORUIDMap& ids, std::string& out) {
  const size_t colon = name.find(':');
  if (colon == std::string::npos) return nullptr;
  const std::string* fresh = ids.Find(UnescapeFileValue(name.substr(colon + 1)));
  if (!fresh) return nullptr;
  out = name.substr(0, colon + 1) + *fresh;
  return &out;
}

// The value (as written, escaped or not) replaced when it is an old id.
const std::string* MappedValue(const std::string& value, const TORUIDMap& ids) {
  return ids.Find(UnescapeFileValue(value));
}

}  // namespace

void ReplaceIDsInLines(TStringList& lines, const TORUIDMap& ids) {
  if (ids.Empty()) return;
  TClassByKey classes;
  const TORUClassInfo* info = nullptr;
  std::string renamed;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = Trim(lines[i]);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string name = Trim(line.substr(1, line.size() - 2));
      info = classes.Find(ClassKeyOfSection(name));
      if (MappedSectionName(name, ids, renamed)) lines.SetString(i, "[" + renamed + "]");
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    if (!IsIDKey(info, key)) continue;
    if (const std::string* fresh = MappedValue(Trim(line.substr(eq + 1)), ids)) lines.SetString(i, key + "=" + *fresh);
  }
}

void ReplaceIDsInSection(TORUFileSection& section, const TORUIDMap& ids) {
  if (ids.Empty()) return;
  TClassByKey classes;
  const TORUClassInfo* info = classes.Find(ClassKeyOfSection(section.Name));
  std::string renamed;
  if (MappedSectionName(section.Name, ids, renamed)) section.Name = renamed;
  for (TORUFileLine& line : section.Lines) {
    if (!line.HasEquals || !IsIDKey(info, line.Key)) continue;
    if (const std::string* fresh = MappedValue(line.Value, ids)) line.Value = *fresh;
  }
}
