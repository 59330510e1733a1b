#include "model/tree/ORUValuationFileText.h"

#include <cstring>
#include <string_view>

#include "model/tree/ORUClassInfo.h"
#include "model/tree/ORUPropertyText.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

namespace {
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Blanks and control characters off both ends, as Trim does.
std::string_view TrimmedView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Where the line from `at` ends: its first CR or LF, else the end of the text.
size_t LineEnd(std::string_view all, size_t at) {
  const char* from = all.data() + at;
  const size_t rest = all.size() - at;
  const void* lf = std::memchr(from, '\n', rest);
  const size_t upToLF = lf ? static_cast<size_t>(static_cast<const char*>(lf) - from) : rest;
  const void* cr = std::memchr(from, '\r', upToLF);
  return at + (cr ? static_cast<size_t>(static_cast<const char*>(cr) - from) : upToLF);
}

// Where the next line begins, after the line break at `end` (CR LF counts as one).
size_t AfterBreak(std::string_view all, size_t end) {
  if (end >= all.size()) return end;
  return end + (all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n' ? 2 : 1);
}

}  // namespace

bool SameFileKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Reads the line at at_ (skipping empty and ";" lines); at_ becomes the
// text's size when there is none.
void TORUFileLines::iterator::Next() {
  if (at_ < text_.size() && next_ > at_) at_ = next_;
  while (at_ < text_.size()) {
    const size_t end = LineEnd(text_, at_);
    const std::string_view line = TrimmedView(text_.substr(at_, end - at_));
    next_ = AfterBreak(text_, end);
    if (line.empty() || line[0] == ';') {
      at_ = next_;
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      line_ = {std::string_view(), line, false};
    } else {
      line_ = {TrimmedView(line.substr(0, eq)), TrimmedView(line.substr(eq + 1)), true};
    }
    return;
  }
  at_ = text_.size();
}

std::optional<std::string_view> TORUFileSection::Find(std::string_view key) const {
  for (const TORUFileLine& line : Lines()) {
    if (line.HasEquals && SameFileKey(line.Key, key)) return line.Value;
  }
  return std::nullopt;
}

// Lines end at CR, LF or CR LF. A section's body runs from the line after its
// header to the next header; lines before the first header are left out.
TORUFileText::TORUFileText(std::string text) : text_(std::make_unique<std::string>(std::move(text))) {
  const std::string_view all(*text_);
  size_t bodyStart = 0;  // of the last section found
  size_t at = 0;
  while (at < all.size()) {
    const size_t begin = at;
    const size_t end = LineEnd(all, at);
    const std::string_view line = TrimmedView(all.substr(at, end - at));
    at = AfterBreak(all, end);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      if (!sections_.empty()) sections_.back().Body = all.substr(bodyStart, begin - bodyStart);
      sections_.push_back({TrimmedView(line.substr(1, line.size() - 2)), std::string_view()});
      bodyStart = at;
    }
  }
  if (!sections_.empty()) sections_.back().Body = all.substr(bodyStart);
}

std::string_view TORUFileText::Keep(std::string text) {
  kept_.push_back(std::make_unique<std::string>(std::move(text)));
  return *kept_.back();
}

std::string ClassKeyOfSection(std::string_view sectionName) {
  const size_t colon = sectionName.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(sectionName.substr(0, colon));
}

bool IsIDKey(const TORUClassInfo* info, std::string_view key) {
  const bool named = (key.size() >= 2 && (key[key.size() - 2] | 0x20) == 'i' && (key.back() | 0x20) == 'd') ||
                     SameFileKey(key, "ExternalReference");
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
const std::string* MappedSectionName(std::string_view name, const TORUIDMap& ids, std::string& out) {
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos) return nullptr;
  const std::string* fresh = ids.Find(UnescapeFileValue(std::string(name.substr(colon + 1))));
  if (!fresh) return nullptr;
  out = std::string(name.substr(0, colon + 1)) + *fresh;
  return &out;
}

// The value (as written, escaped or not) replaced when it is an old id.
const std::string* MappedValue(std::string_view value, const TORUIDMap& ids) {
  return ids.Find(UnescapeFileValue(std::string(value)));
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
    if (const std::string* fresh = MappedValue(Trim(line.substr(eq + 1)), ids))
      lines.SetString(i, key + "=" + *fresh);
  }
}

void ReplaceIDsInSection(TORUFileText& file, size_t index, const TORUIDMap& ids, const TORUIDMap* parentIDs) {
  if (ids.Empty() && (!parentIDs || parentIDs->Empty())) return;
  TORUFileSection& section = file[index];
  TClassByKey classes;
  const TORUClassInfo* info = classes.Find(ClassKeyOfSection(section.Name));
  std::string renamed;
  if (MappedSectionName(section.Name, ids, renamed)) section.Name = file.Keep(renamed);
  // The lines again, one to a line, with the ids replaced; they read back the same.
  std::string body;
  bool changed = false;
  for (const TORUFileLine& line : section.Lines()) {
    const TORUIDMap& map =
        parentIDs && line.HasEquals && SameFileKey(line.Key, "ParentID") ? *parentIDs : ids;
    const std::string* fresh =
        line.HasEquals && IsIDKey(info, line.Key) ? MappedValue(line.Value, map) : nullptr;
    if (line.HasEquals) body.append(line.Key).append("=");
    body.append(fresh ? std::string_view(*fresh) : line.Value).append("\n");
    changed = changed || fresh;
  }
  if (changed) section.Body = file.Keep(std::move(body));
}
