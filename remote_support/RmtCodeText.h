#pragma once
// Building blocks of the code text: plain items "T=value;", string items
// "T=length\"data\";" and the reader of one item of any kind.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "remote_support/RmtErrors.h"
#include "remote_support/RmtTextBuilder.h"
#include "remote_support/TRmtValueObject.h"

// Capital type code of a kind ("" for Variant).
const char* RmtTypeCode(TRmtValueKind kind);

void RmtWritePlainItem(TRmtTextBuilder& b, std::string_view code, std::string_view value);
// Empty data writes "code=;" with no length and no quotes.
void RmtWriteStringItem(TRmtTextBuilder& b, std::string_view code, std::string_view data);
void RmtWriteNullItem(TRmtTextBuilder& b);
// A member's own item; the Null item for nothing. Members nest at most
// RmtMaxCodeNesting - 1 deep below the outermost item, so that what is
// written reads back ("Code text nested too deeply." otherwise).
void RmtWriteObject(TRmtTextBuilder& b, const TRmtValueObject* obj);

// Reads an item of the expected type code (compared without case) and
// answers its value text or data; pos moves past the item.
std::string RmtReadPlainItem(const std::string& text, int64_t& pos, std::string_view code);
std::string RmtReadStringItem(const std::string& text, int64_t& pos, std::string_view code);
// The text from pos up to the next mark, which pos moves past.
std::string RmtReadUpTo(const std::string& text, int64_t& pos, char mark, const char* missing);

// Reads one item of any kind; nothing for a Null item.
std::unique_ptr<TRmtValueObject> ReadObjectFromCode(const std::string& text, int64_t& pos);

// A new T read from its item at pos; pos moves past the item only when it
// reads without error.
template <class T>
std::unique_ptr<T> RmtCreateFromCode(const std::string& text, int64_t& pos) {
  auto obj = std::make_unique<T>();
  int64_t p = pos;
  obj->from_Code(text, p);
  pos = p;
  return obj;
}

// The same for a text that is the item and nothing more.
template <class T>
std::unique_ptr<T> RmtCreateFromCode(const std::string& text) {
  int64_t pos = 0;
  auto obj = RmtCreateFromCode<T>(text, pos);
  if (static_cast<uint64_t>(pos) != text.size()) throw ERmtError("String contains more data than expected.");
  return obj;
}

// Items nest at most this deep in text that is read.
constexpr int RmtMaxCodeNesting = 500;
