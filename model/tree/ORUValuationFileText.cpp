#include "model/tree/ORUValuationFileText.h"

#include "platform/SysUtils.h"
#include "platform/TextFile.h"

const std::string* TORUFileSection::Find(const std::string& key) const {
  for (const TORUFileLine& line : Lines) {
    if (line.HasEquals && SameText(line.Key, key)) return &line.Value;
  }
  return nullptr;
}

std::vector<TORUFileSection> ParseValuationFileText(const std::string& text) {
  std::vector<TORUFileSection> sections;
  for (const std::string& raw : SplitLines(text)) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      sections.push_back({Trim(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    if (sections.empty()) continue;
    TORUFileLine entry;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      entry.Value = line;
    } else {
      entry.Key = Trim(line.substr(0, eq));
      entry.Value = Trim(line.substr(eq + 1));
      entry.HasEquals = true;
    }
    sections.back().Lines.push_back(std::move(entry));
  }
  return sections;
}
