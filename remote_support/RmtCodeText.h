#pragma once
// Building blocks of the code text: plain items "T=value;", string items
// "T=length\"data\";" and the reader of one item of any kind.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "remote_support/RmtTextBuilder.h"
#include "remote_support/TRmtValueObject.h"

// Capital type code of a kind ("" for Variant).
const char* RmtTypeCode(TRmtValueKind kind);

void RmtWritePlainItem(TRmtTextBuilder& b, std::string_view code, std::string_view value);
// Empty data writes "code=;" with no length and no quotes.
void RmtWriteStringItem(TRmtTextBuilder& b, std::string_view code, std::string_view data);
void RmtWriteNullItem(TRmtTextBuilder& b);

// Reads an item of the expected type code (compared without case) and
// answers its value text or data; pos moves past the item.
std::string RmtReadPlainItem(const std::string& text, int64_t& pos, std::string_view code);
std::string RmtReadStringItem(const std::string& text, int64_t& pos, std::string_view code);
// The text from pos up to the next mark, which pos moves past.
std::string RmtReadUpTo(const std::string& text, int64_t& pos, char mark, const char* missing);

// Reads one item of any kind; nothing for a Null item.
std::unique_ptr<TRmtValueObject> ReadObjectFromCode(const std::string& text, int64_t& pos);

// Containers nest at most this deep in text that is read.
constexpr int RmtMaxCodeNesting = 500;
