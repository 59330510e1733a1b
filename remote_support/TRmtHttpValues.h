#pragma once
// A list of name=value pairs: the query part of a request URI and the cookie
// header. Items and their text are kept in step lazily; a text that grows
// large is spooled to a temporary file.

#include <string>
#include <unordered_map>
#include <vector>

class TRmtHttpValues {
 public:
  static constexpr std::size_t SpoolThreshold = 16000;

  TRmtHttpValues() = default;
  TRmtHttpValues(const TRmtHttpValues&) = delete;
  TRmtHttpValues& operator=(const TRmtHttpValues&) = delete;
  ~TRmtHttpValues();

  std::string Value(const std::string& name);
  // Empty text removes the item's value and keeps its name.
  void SetValue(const std::string& name, const std::string& value);

  int Count();
  std::string ItemName(int index);   // "" out of range
  std::string ItemValue(int index);  // "" out of range

  // The delimiter found in the text, "&" when none was found.
  std::string Delimiter() const { return delimiter_.empty() ? "&" : delimiter_; }

  std::string ListText();
  void SetListText(const std::string& text);
  // Raises ERmtError "Error creating a temporary file." when spooling fails.
  void AddText(const std::string& text);
  void Clear();

 private:
  struct Item {
    std::string name;
    std::string value;
  };

  void Parse();      // items from the text, when the text changed
  void BuildText();  // text from the items, when the items changed
  int IndexOf(const std::string& name) const;
  void AddItem(const std::string& name, const std::string& value);
  void DropSpool();

  std::vector<Item> items_;
  std::unordered_map<std::string, std::size_t> index_;
  std::string text_;
  std::string spoolFile_;  // holds the text when not empty
  std::string delimiter_;
  bool itemsChanged_ = false;
  bool textChanged_ = false;
};
