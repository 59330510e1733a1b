/*
 * Reads and writes items of the form code, equals sign, value, semicolon. The item readers check
 * everything first and move the caller's position only once the whole item has been accepted, so a
 * failed read leaves it where it was. For objects, ReadObjectFromCode looks up the code in the
 * type table, creates an object of that kind and lets it read its own item, while RmtWriteObject
 * lets the object write itself. Both count their depth per thread, so deep nesting ends in an
 * error and not in an exhausted stack.
 */
#include "remote_support/RmtCodeText.h"

#include <array>

#include "remote_support/RmtConvert.h"
#include "remote_support/RmtErrors.h"

namespace {

// The place in this table is the numeric value of the kind, used in both directions by RmtTypeCode
// and ReadObjectFromCode. The order must therefore match TRmtValueKind.
constexpr std::array<const char*, 17> kTypeCodes = {"X", "V", "FC", "E", "AR", "RE", "DS", "T", "S",
                                                    "W", "B", "I",  "L", "F",  "C",  "D",  "BS"};

// Separate counters per thread keep parallel reads from using up each other's limit.
thread_local int gNesting = 0;       // items being read
thread_local int gWriteNesting = 0;  // members being written

class NestingGuard {
 public:
  NestingGuard(int& depth, int limit) : depth_(depth) {
    // The test comes before the increment because a throwing constructor runs no destructor;
    // otherwise the count would stay one too high.
    if (depth_ >= limit) throw ERmtError("Code text nested too deeply.");
    ++depth_;
  }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};

// Checks the position and "code=" at it; answers the index after the "=".
std::size_t ExpectTypeCode(const std::string& text, int64_t pos, std::string_view code) {
  if (pos < 0) throw ERmtError("Starting position < 0 !?");
  if (static_cast<uint64_t>(pos) >= text.size())
    throw ERmtError("No more data. Starting position beyond end-of-String.");
  // The position is now known to lie inside the text, so the subtraction below cannot wrap around.
  std::size_t p = static_cast<std::size_t>(pos);
  if (text.size() - p < code.size() + 1 || !RmtSameName(text.substr(p, code.size()), std::string(code)) ||
      text[p + code.size()] != '=')
    throw ERmtError("Expected object type specifier not found.");
  return p + code.size() + 1;
}

}  // namespace

const char* RmtTypeCode(TRmtValueKind kind) {
  int k = static_cast<int>(kind);
  if (k < 0 || k >= static_cast<int>(kTypeCodes.size())) return "";
  return kTypeCodes[static_cast<std::size_t>(k)];
}

void RmtWritePlainItem(TRmtTextBuilder& b, std::string_view code, std::string_view value) {
  b.Add(code);
  b.Add('=');
  b.Add(value);
  b.Add(';');
}

void RmtWriteStringItem(TRmtTextBuilder& b, std::string_view code, std::string_view data) {
  b.Add(code);
  b.Add('=');
  if (!data.empty()) {
    b.Add(std::to_string(data.size()));
    b.Add('"');
    b.Add(data);
    b.Add('"');
  }
  b.Add(';');
}

void RmtWriteNullItem(TRmtTextBuilder& b) { b.Add("X=;"); }

void RmtWriteObject(TRmtTextBuilder& b, const TRmtValueObject* obj) {
  if (!obj) {
    RmtWriteNullItem(b);
    return;
  }
  // One level is kept for the outermost item, which a reader of any kind
  // counts too: what is written here always reads back.
  NestingGuard guard(gWriteNesting, RmtMaxCodeNesting - 1);
  obj->to_Code(b);
}

// The value ends at the first semicolon, so it cannot contain one. With "I=42;" at 0, start is 2,
// end is 4, "42" is returned and pos becomes 5.
std::string RmtReadPlainItem(const std::string& text, int64_t& pos, std::string_view code) {
  std::size_t start = ExpectTypeCode(text, pos, code);
  std::size_t end = text.find(';', start);
  if (end == std::string::npos) throw ERmtError("END-MARK missing.");
  pos = static_cast<int64_t>(end + 1);
  return text.substr(start, end - start);
}

// The stated length, not a search for the closing quote, decides where the data ends, so data may
// hold quotes and semicolons. In S=3"a;b"; the data starts at 4, the closing quote is checked at
// 7, the semicolon at 8, and pos becomes 9.
std::string RmtReadStringItem(const std::string& text, int64_t& pos, std::string_view code) {
  std::size_t start = ExpectTypeCode(text, pos, code);
  if (start < text.size() && text[start] == ';') {
    pos = static_cast<int64_t>(start + 1);
    return {};
  }
  std::size_t quote = text.find('"', start);
  if (quote == std::string::npos) throw ERmtError("String START-MARK missing.");
  std::string lengthText = text.substr(start, quote - start);
  int32_t length = 0;
  // A negative length announces no data that could be read.
  if (!lengthText.empty() && (!RmtTryStrToInt(lengthText, length) || length < 0))
    throw ERmtError("Length value missing.");
  std::size_t dataStart = quote + 1;
  std::size_t len = static_cast<std::size_t>(length);
  // The two extra characters are the closing quote and the semicolon, which makes both index
  // accesses below valid.
  if (text.size() - dataStart < len + 2) throw ERmtError("Not enough data.");
  if (text[dataStart + len] != '"') throw ERmtError("String END-MARK missing.");
  if (text[dataStart + len + 1] != ';') throw ERmtError("COMMAND END-MARK missing.");
  pos = static_cast<int64_t>(dataStart + len + 2);
  return text.substr(dataStart, len);
}

std::string RmtReadUpTo(const std::string& text, int64_t& pos, char mark, const char* missing) {
  if (pos < 0 || static_cast<uint64_t>(pos) > text.size()) throw ERmtError(missing);
  std::size_t p = static_cast<std::size_t>(pos);
  std::size_t end = text.find(mark, p);
  if (end == std::string::npos) throw ERmtError(missing);
  pos = static_cast<int64_t>(end + 1);
  return text.substr(p, end - p);
}

std::unique_ptr<TRmtValueObject> ReadObjectFromCode(const std::string& text, int64_t& pos) {
  if (pos < 0 || static_cast<uint64_t>(pos) > text.size())
    throw ERmtError("Object type specifier not found.");
  std::size_t p = static_cast<std::size_t>(pos);
  std::size_t eq = text.find('=', p);
  if (eq == std::string::npos) throw ERmtError("Object type specifier not found.");
  std::string code = text.substr(p, eq - p);
  std::string upper = RmtUpperCase(code);
  int kind = -1;
  for (std::size_t i = 0; i < kTypeCodes.size(); ++i) {
    if (upper == kTypeCodes[i]) {
      kind = static_cast<int>(i);
      break;
    }
  }
  if (kind < 0) throw ERmtError("Unknown object type specifier \"" + code + "\".");
  if (kind == static_cast<int>(TRmtValueKind::Null)) {
    RmtReadPlainItem(text, pos, "X");
    return nullptr;
  }
  NestingGuard guard(gNesting, RmtMaxCodeNesting);
  auto obj = ObjectFromType(static_cast<TRmtValueKind>(kind));
  // The position still stands at the type code here, and the guard is already held, so reads
  // nested inside from_Code count as one level deeper.
  obj->from_Code(text, pos);
  return obj;
}
