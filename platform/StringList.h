#pragma once
// TStringList: an ordered list of strings, each with an optional untyped
// object pointer (not owned), optional sorting, case-insensitive search by
// default, name=value pairs, comma and delimited text.

#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/TextFile.h"

enum class TDuplicates { dupIgnore, dupAccept, dupError };

struct TStringListItem {
  std::string text;
  void* object = nullptr;
};

class TStringList {
 public:
  using TStringListSortCompare = std::function<int(const TStringList& list, int index1, int index2)>;

  TStringList() = default;
  TStringList(const TStringList&) = default;
  TStringList& operator=(const TStringList&) = default;
  TStringList(TStringList&&) = default;
  TStringList& operator=(TStringList&&) = default;
  virtual ~TStringList() = default;

  int Add(const std::string& s);  // index of the new (or, dupIgnore, the existing) item
  int AddObject(const std::string& s, void* obj);
  void AddStrings(const TStringList& other);
  void Assign(const TStringList& other);         // strings and objects only
  void Insert(int index, const std::string& s);  // not allowed when sorted
  void InsertObject(int index, const std::string& s, void* obj);
  // Virtual so that a list owning its objects can release them.
  virtual void Delete(int index);
  virtual void Clear();
  void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);
  int Count() const { return static_cast<int>(items_.size()); }

  const std::string& operator[](int index) const { return Strings(index); }
  const std::string& Strings(int index) const;
  void SetString(int index, const std::string& s);
  void* Objects(int index) const;
  void SetObject(int index, void* obj);

  int IndexOf(const std::string& s) const;
  int IndexOfObject(const void* obj) const;
  bool Find(const std::string& s, int& index) const;  // binary search; list must be sorted

  bool Sorted() const { return sorted_; }
  void SetSorted(bool v);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates v) { duplicates_ = v; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool v);
  void Sort();
  void CustomSort(const TStringListSortCompare& cmp);  // stable
  // Compares two strings the way this list sorts and searches.
  int CompareStrings(const std::string& a, const std::string& b) const;

  // name=value pairs
  std::string Names(int index) const;
  std::string Values(const std::string& name) const;
  void SetValue(const std::string& name, const std::string& value);  // "" deletes the pair
  std::string ValueFromIndex(int index) const;
  void SetValueFromIndex(int index, const std::string& value);
  int IndexOfName(const std::string& name) const;
  char NameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }

  // Comma text: items with blanks, commas or quotes are "quoted" (quotes
  // doubled); parsing splits at commas and blanks outside quotes.
  std::string CommaText() const;
  void SetCommaText(const std::string& s);
  std::string DelimitedText() const;
  void SetDelimitedText(const std::string& s);
  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char c) { delimiter_ = c; }
  char QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char c) { quoteChar_ = c; }
  bool StrictDelimiter() const { return strictDelimiter_; }
  void SetStrictDelimiter(bool v) { strictDelimiter_ = v; }

  // Every line followed by LineBreak (the last one too).
  std::string Text() const;
  void SetText(const std::string& s);  // splits at CR, LF, CRLF
  const std::string& LineBreak() const { return lineBreak_; }
  void SetLineBreak(const std::string& s) { lineBreak_ = s; }

  void LoadFromFile(const std::string& path);  // by the text file reading rules
  void SaveToFile(const std::string& path, TTextEncoding enc = TTextEncoding::Utf8Bom,
                  const std::string& lineBreak = "\r\n") const;

  bool Equals(const TStringList& other) const;  // same strings in the same order

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = const std::string&;
    const_iterator() = default;
    reference operator*() const { return it_->text; }
    pointer operator->() const { return &it_->text; }
    const_iterator& operator++() {
      ++it_;
      return *this;
    }
    const_iterator operator++(int) {
      auto t = *this;
      ++it_;
      return t;
    }
    bool operator==(const const_iterator& o) const { return it_ == o.it_; }

   private:
    friend class TStringList;
    explicit const_iterator(std::vector<TStringListItem>::const_iterator it) : it_(it) {}
    std::vector<TStringListItem>::const_iterator it_;
  };
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }

 private:
  void CheckIndex(int index) const;
  int AddItem(const std::string& s, void* obj);
  std::vector<TStringListItem> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
  char nameValueSeparator_ = '=';
  char delimiter_ = ',';
  char quoteChar_ = '"';
  bool strictDelimiter_ = false;
  std::string lineBreak_ = "\r\n";
};
