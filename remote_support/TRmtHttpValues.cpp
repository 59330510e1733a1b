/*
 * Keeps a name=value list in two forms, items and text, and converts one into the other when a
 * caller next needs the stale form. Parse splits added text before a getter or SetValue touches
 * the items, and BuildText joins changed items before the text is read or extended. Because either
 * side is brought up to date before the other is changed, the two change flags are not set
 * together. A long text moves to a temporary file, and text_ is empty while that file is in use.
 */
#include "remote_support/TRmtHttpValues.h"

#include <unistd.h>

#include "remote_support/RmtConvert.h"
#include "remote_support/RmtErrors.h"
#include "remote_support/RmtFileUtils.h"

TRmtHttpValues::~TRmtHttpValues() { DropSpool(); }

void TRmtHttpValues::DropSpool() {
  if (!spoolFile_.empty()) ::unlink(spoolFile_.c_str());
  spoolFile_.clear();
}

int TRmtHttpValues::IndexOf(const std::string& name) const {
  auto it = index_.find(RmtUpperCase(name));
  return it == index_.end() ? -1 : static_cast<int>(it->second);
}

void TRmtHttpValues::AddItem(const std::string& name, const std::string& value) {
  // The position is taken before push_back, so it is the one the new item gets.
  index_.emplace(RmtUpperCase(name), items_.size());
  items_.push_back(Item{name, value});
}

void TRmtHttpValues::Parse() {
  if (!textChanged_) return;
  textChanged_ = false;
  if (!spoolFile_.empty()) {
    text_ = ReadWholeFile(spoolFile_, ShareExclusive);
    DropSpool();
  }
  // The first separator met decides for the whole text and is kept until Clear. In "a=1;b=2&c=3"
  // it is ";", so b gets the value "2&c=3".
  if (delimiter_.empty()) {
    std::size_t semi = text_.find(';');
    std::size_t amp = text_.find('&');
    if (semi != std::string::npos && (amp == std::string::npos || semi < amp))
      delimiter_ = ";";
    else if (amp != std::string::npos)
      delimiter_ = "&";
  }
  std::size_t start = 0;
  while (start <= text_.size()) {
    std::size_t end = delimiter_.empty() ? std::string::npos : text_.find(delimiter_[0], start);
    if (end == std::string::npos) end = text_.size();
    std::size_t eq = end > start ? text_.substr(start, end - start).find('=') : std::string::npos;
    if (eq != std::string::npos) {
      eq += start;
      std::string name = RmtTrim(text_.substr(start, eq - start));
      std::string value = text_.substr(eq + 1, end - eq - 1);
      // A repeated name replaces the value but keeps the first position and spelling, so "a=1&A=2"
      // gives one item a=2. This also lets Parse run over the whole text again after AddText
      // without doubling items.
      int i = IndexOf(name);
      if (i < 0)
        AddItem(name, value);
      else
        items_[static_cast<std::size_t>(i)].value = value;
    }
    start = end + 1;
  }
}

void TRmtHttpValues::BuildText() {
  if (!itemsChanged_) return;
  itemsChanged_ = false;
  DropSpool();
  std::string d = Delimiter();
  text_.clear();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) text_ += d;
    text_ += items_[i].name;
    text_ += '=';
    text_ += items_[i].value;
  }
}

std::string TRmtHttpValues::Value(const std::string& name) {
  Parse();
  int i = IndexOf(name);
  return i < 0 ? std::string() : items_[static_cast<std::size_t>(i)].value;
}

void TRmtHttpValues::SetValue(const std::string& name, const std::string& value) {
  Parse();
  int i = IndexOf(name);
  if (i < 0) {
    if (value.empty()) return;
    AddItem(name, value);
  } else {
    Item& item = items_[static_cast<std::size_t>(i)];
    if (item.value == value) return;
    item.value = value;
  }
  itemsChanged_ = true;
}

int TRmtHttpValues::Count() {
  Parse();
  return static_cast<int>(items_.size());
}

std::string TRmtHttpValues::ItemName(int index) {
  Parse();
  if (index < 0 || index >= static_cast<int>(items_.size())) return {};
  return items_[static_cast<std::size_t>(index)].name;
}

std::string TRmtHttpValues::ItemValue(int index) {
  Parse();
  if (index < 0 || index >= static_cast<int>(items_.size())) return {};
  return items_[static_cast<std::size_t>(index)].value;
}

std::string TRmtHttpValues::ListText() {
  BuildText();
  if (!spoolFile_.empty()) return ReadWholeFile(spoolFile_, ShareExclusive);
  return text_;
}

void TRmtHttpValues::SetListText(const std::string& text) {
  Clear();
  AddText(text);
}

void TRmtHttpValues::AddText(const std::string& text) {
  // Changed items are written out first, so the text stays the whole list.
  BuildText();
  if (!spoolFile_.empty()) {
    if (!text.empty() && !WriteFileAt(spoolFile_, text, ShareExclusive, -1))
      throw ERmtError("Error writing a temporary file.");
  } else if (text_.size() + text.size() >= SpoolThreshold) {
    // The limit counts the joined text: 15990 bytes plus 10 more goes to the file. The members
    // change after the write has succeeded, so a failure leaves the old text in text_.
    std::string file = NewTempFile();
    if (file.empty()) throw ERmtError("Error creating a temporary file.");
    if (!WriteFileAt(file, text_ + text, ShareExclusive, 0)) {
      ::unlink(file.c_str());
      throw ERmtError("Error writing a temporary file.");
    }
    spoolFile_ = file;
    text_.clear();
  } else {
    text_ += text;
  }
  textChanged_ = true;
}

void TRmtHttpValues::Clear() {
  items_.clear();
  index_.clear();
  text_.clear();
  delimiter_.clear();
  itemsChanged_ = false;
  textChanged_ = false;
  DropSpool();
}
