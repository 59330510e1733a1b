/*
 * Keeps an INI text in memory as sections of lines, each with its raw text, so comments, order and
 * spacing survive and only changed lines are rewritten. LoadFromText fills sections_, lookups go
 * through FindSection and FindKey, and the typed readers and writers convert to and from text on
 * top of ReadString and WriteString. Changes set modified_, and UpdateFile joins the lines again
 * and saves them. sections_[0] is always the part before the first header, which lookups by name
 * skip. TIniFile saves straight after a change.
 */
#include "platform/IniFile.h"

#include <cmath>

#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

// For a key line, raw and value must be changed together, because ContentText writes raw while the
// readers take value. Other lines keep only raw.
struct TMemIniFile::Line {
  std::string raw;  // the text as read, or as last written
  bool isKey = false;
  std::string key;    // trimmed
  std::string value;  // trimmed
};

struct TMemIniFile::Section {
  std::string name;
  bool hasHeader = false;  // false only for the lines before the first header
  std::string headerRaw;
  std::vector<Line> lines;
};

namespace {

bool IsCommentOrBlank(const std::string& trimmed) {
  return trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#';
}

std::string DetectLineBreak(const std::string& text) {
  const size_t p = text.find_first_of("\r\n");
  if (p == std::string::npos) return "\r\n";
  if (text[p] == '\n') return "\n";
  return (p + 1 < text.size() && text[p + 1] == '\n') ? "\r\n" : "\r";
}

}  // namespace

TMemIniFile::TMemIniFile(const std::string& fileName) : fileName_(fileName) {
  sections_.push_back(std::make_unique<Section>());
  if (!fileName_.empty() && FileExists(fileName_)) {
    TTextEncoding found;
    const std::string text = ReadTextFile(fileName_, found);
    // Whatever is not plain UTF-8 will be written back as UTF-8 with a byte order mark, even if it
    // was read in another encoding.
    encoding_ = found == TTextEncoding::Utf8 ? TTextEncoding::Utf8 : TTextEncoding::Utf8Bom;
    LoadFromText(text);
  }
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::LoadFromText(const std::string& text) {
  sections_.clear();
  sections_.push_back(std::make_unique<Section>());
  lineBreak_ = DetectLineBreak(text);
  // Lets ContentText end the way the text did; empty text counts as ended, so content added later
  // gets a final line break.
  finalLineBreak_ = text.empty() || text.back() == '\n' || text.back() == '\r';
  for (const std::string& raw : SplitLines(text)) {
    const std::string t = Trim(raw);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      auto sec = std::make_unique<Section>();
      sec->name = Trim(t.substr(1, t.size() - 2));
      sec->hasHeader = true;
      sec->headerRaw = raw;
      sections_.push_back(std::move(sec));
      continue;
    }
    Line line;
    line.raw = raw;
    const size_t eq = t.find('=');
    // A line without "=" is kept as raw text, but no lookup finds it. The first "=" splits, so
    // a=b=c has the value b=c.
    if (!IsCommentOrBlank(t) && eq != std::string::npos) {
      line.isKey = true;
      line.key = Trim(t.substr(0, eq));
      line.value = Trim(t.substr(eq + 1));
    }
    sections_.back()->lines.push_back(std::move(line));
  }
  modified_ = false;
}

std::string TMemIniFile::ContentText() const {
  std::string out;
  bool first = true;
  auto add = [&](const std::string& s) {
    if (!first) out += lineBreak_;
    out += s;
    first = false;
  };
  for (const auto& sec : sections_) {
    if (sec->hasHeader) add(sec->headerRaw);
    for (const Line& l : sec->lines) add(l.raw);
  }
  if (!first && finalLineBreak_) out += lineBreak_;
  return out;
}

// Where a name occurs twice the first section wins; keyed reads and writes do not reach the later
// one, though EraseSection removes both.
const TMemIniFile::Section* TMemIniFile::FindSection(const std::string& name) const {
  for (const auto& sec : sections_)
    if (sec->hasHeader && SameText(sec->name, name)) return sec.get();
  return nullptr;
}

TMemIniFile::Section* TMemIniFile::FindSection(const std::string& name) {
  for (auto& sec : sections_)
    if (sec->hasHeader && SameText(sec->name, name)) return sec.get();
  return nullptr;
}

const TMemIniFile::Line* TMemIniFile::FindKey(const std::string& section, const std::string& ident) const {
  const Section* sec = FindSection(section);
  if (!sec) return nullptr;
  for (const Line& l : sec->lines)
    if (l.isKey && SameText(l.key, ident)) return &l;
  return nullptr;
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& def) const {
  const Line* l = FindKey(section, ident);
  return l ? l->value : def;
}

void TMemIniFile::WriteString(const std::string& section, const std::string& ident,
                              const std::string& value) {
  const std::string key = Trim(ident);
  const std::string val = Trim(value);
  Section* sec = FindSection(section);
  if (!sec) {
    Section& last = *sections_.back();
    const bool lastHasContent = last.hasHeader || !last.lines.empty();
    // Puts a blank line ahead of the new header unless there is no content yet or the last line is
    // already blank.
    if (lastHasContent && (last.lines.empty() || !Trim(last.lines.back().raw).empty()))
      last.lines.push_back(Line{});
    auto s = std::make_unique<Section>();
    s->name = section;
    s->hasHeader = true;
    s->headerRaw = "[" + section + "]";
    // The section lives on the heap behind its unique_ptr, so sec stays valid when s is moved and
    // the vector grows.
    sec = s.get();
    sections_.push_back(std::move(s));
  }
  for (Line& l : sec->lines) {
    if (l.isKey && SameText(l.key, key)) {
      // An equal value keeps the line's own spacing and leaves modified_ alone, so it causes no
      // save by itself.
      if (l.value == val) return;
      l.value = val;
      l.raw = l.key + "=" + val;
      modified_ = true;
      return;
    }
  }
  // The new line goes in before trailing blanks: with x=1, a blank and then [B], it lands under
  // x=1 and the blank still parts the sections.
  size_t pos = sec->lines.size();
  while (pos > 0 && Trim(sec->lines[pos - 1].raw).empty()) --pos;
  Line line;
  line.isKey = true;
  line.key = key;
  line.value = val;
  line.raw = key + "=" + val;
  sec->lines.insert(sec->lines.begin() + static_cast<std::ptrdiff_t>(pos), std::move(line));
  modified_ = true;
}

int TMemIniFile::ReadInteger(const std::string& section, const std::string& ident, int def) const {
  return StrToIntDef(ReadString(section, ident, ""), def);
}

void TMemIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
  WriteString(section, ident, IntToStr(value));
}

double TMemIniFile::ReadFloat(const std::string& section, const std::string& ident, double def) const {
  const std::string s = ReadString(section, ident, "");
  const TFormatSettings inv = TFormatSettings::Invariant();
  double v;
  if (TryStrToFloat(s, v, inv)) return v;
  // Accepts a decimal comma, so "1,5" reads as 1.5. Text that holds a point is not retried, so its
  // comma is never taken for the decimal mark.
  if (s.find('.') == std::string::npos) {
    TFormatSettings comma = inv;
    comma.DecimalSeparator = ',';
    if (TryStrToFloat(s, v, comma)) return v;
  }
  return def;
}

void TMemIniFile::WriteFloat(const std::string& section, const std::string& ident, double value) {
  WriteString(section, ident, FloatToStr(value, TFormatSettings::Invariant()));
}

bool TMemIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

TDateTime TMemIniFile::ReadDateTime(const std::string& section, const std::string& ident,
                                    TDateTime def) const {
  const std::string s = ReadString(section, ident, "");
  double v;
  // A plain number, the form the date writers below store, is tried first and does not depend on
  // the display settings. Date text is read by the current FormatSettings() before the file form,
  // so its result can change with those settings.
  if (TryStrToFloat(s, v, TFormatSettings::Invariant())) return v;
  TDateTime dt;
  if (TryStrToDateTime(s, dt, FormatSettings())) return dt;
  if (TryStrToDateTime(s, dt, TFormatSettings::Invariant())) return dt;
  return def;
}

TDateTime TMemIniFile::ReadDate(const std::string& section, const std::string& ident, TDateTime def) const {
  return ReadDateTime(section, ident, def);
}

TDateTime TMemIniFile::ReadTime(const std::string& section, const std::string& ident, TDateTime def) const {
  return ReadDateTime(section, ident, def);
}

void TMemIniFile::WriteDate(const std::string& section, const std::string& ident, TDateTime value) {
  WriteString(section, ident, FloatToStr(std::trunc(value), TFormatSettings::Invariant()));
}

void TMemIniFile::WriteDateTime(const std::string& section, const std::string& ident, TDateTime value) {
  WriteString(section, ident, FloatToStr(value, TFormatSettings::Invariant()));
}

void TMemIniFile::WriteTime(const std::string& section, const std::string& ident, TDateTime value) {
  WriteString(section, ident, FloatToStr(TimeOf(value), TFormatSettings::Invariant()));
}

bool TMemIniFile::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

bool TMemIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  return FindKey(section, ident) != nullptr;
}

void TMemIniFile::ReadSection(const std::string& section, TStringList& keys) const {
  keys.Clear();
  if (const Section* sec = FindSection(section))
    for (const Line& l : sec->lines)
      if (l.isKey) keys.Add(l.key);
}

void TMemIniFile::ReadSections(TStringList& list) const {
  list.Clear();
  for (const auto& sec : sections_)
    if (sec->hasHeader) list.Add(sec->name);
}

void TMemIniFile::ReadSectionValues(const std::string& section, TStringList& values) const {
  values.Clear();
  if (const Section* sec = FindSection(section))
    for (const Line& l : sec->lines)
      if (l.isKey) values.Add(l.key + "=" + l.value);
}

void TMemIniFile::EraseSection(const std::string& section) {
  // Runs from the back so that erasing does not shift sections still to be visited, and stops at 1
  // to keep the headerless part.
  for (size_t i = sections_.size(); i-- > 1;) {
    if (sections_[i]->hasHeader && SameText(sections_[i]->name, section)) {
      sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
      modified_ = true;
    }
  }
}

void TMemIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  Section* sec = FindSection(section);
  if (!sec) return;
  for (size_t i = 0; i < sec->lines.size(); ++i) {
    if (sec->lines[i].isKey && SameText(sec->lines[i].key, ident)) {
      // Only the first match goes; a duplicate further down then becomes the one that lookups
      // find.
      sec->lines.erase(sec->lines.begin() + static_cast<std::ptrdiff_t>(i));
      modified_ = true;
      return;
    }
  }
}

void TMemIniFile::Clear() {
  sections_.clear();
  // The headerless section must be put back, since WriteString takes sections_.back() without
  // checking for an empty list.
  sections_.push_back(std::make_unique<Section>());
  modified_ = true;
}

void TMemIniFile::GetStrings(TStringList& list) const {
  list.Clear();
  for (const auto& sec : sections_) {
    if (sec->hasHeader) list.Add(sec->headerRaw);
    for (const Line& l : sec->lines) list.Add(l.raw);
  }
}

void TMemIniFile::SetStrings(const TStringList& list) {
  // The text is joined with "\n", which LoadFromText would adopt as the line break, so the former
  // one is saved and put back. LoadFromText also clears modified_, so the flag has to be set after
  // it.
  const std::string lb = lineBreak_;
  std::string text;
  for (const std::string& s : list) text += s + "\n";
  LoadFromText(text);
  lineBreak_ = lb;
  modified_ = true;
}

void TMemIniFile::UpdateFile() {
  if (fileName_.empty()) return;
  WriteTextFile(fileName_, ContentText(), encoding_);
  // If WriteTextFile throws, this is not reached and the changes stay marked as unsaved.
  modified_ = false;
}

void TMemIniFile::Rename(const std::string& newName, bool reload) {
  fileName_ = newName;
  // Without reload the content stays and the next UpdateFile writes it under the new name. With
  // reload unsaved changes are dropped, and a missing file gives empty content.
  if (!reload) return;
  encoding_ = TTextEncoding::Utf8Bom;
  if (FileExists(fileName_)) {
    TTextEncoding found;
    const std::string text = ReadTextFile(fileName_, found);
    encoding_ = found == TTextEncoding::Utf8 ? TTextEncoding::Utf8 : TTextEncoding::Utf8Bom;
    LoadFromText(text);
  } else {
    LoadFromText("");
  }
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  TMemIniFile::WriteString(section, ident, value);
  // The base call comes first because it decides whether anything changed. Changes left over from
  // an earlier failed save are written here too.
  if (Modified()) UpdateFile();
}

void TIniFile::EraseSection(const std::string& section) {
  TMemIniFile::EraseSection(section);
  if (Modified()) UpdateFile();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  TMemIniFile::DeleteKey(section, ident);
  if (Modified()) UpdateFile();
}
