// The XML data-packet form:
//   <?xml version="1.0" standalone="yes"?>
//   <DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="Name" fieldtype="string" WIDTH="20"/>
//   ...</FIELDS><PARAMS/></METADATA><ROWDATA><ROW Name="x"/></ROWDATA></DATAPACKET>
// A null value is a missing attribute. Dates are yyyymmdd, times hh:nn:sszzz,
// date-times yyyymmddThh:nn:sszzz (hh:nn:ss and hh:nn:ss.zzz are read too);
// numbers use a full stop; blobs and memos are base64; a nested dataset is an
// element named after the field holding its rows as ROW<field> elements
// (plain ROW elements are read too). A modified row (RowState 8) after its
// original row (RowState 1) carries the attributes that changed: an empty one
// for a value that became null; the others are the original's. PARAMS holds
// the change log (CHANGE_LOG: row, original row and row state of each change,
// rows counted from 1) and the LCID of the text.
#include "platform/dataset/DataPacket.h"

#include "platform/Currency.h"
#include "platform/SysUtils.h"
#include "platform/TDateTime.h"
#include "platform/TextFile.h"
#include "platform/dataset/DataSet.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <unordered_set>

namespace {

// ---------------------------------------------------------------- base64

const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four 6-bit characters, so "Man" becomes
// "TWFu". A tail of one byte gives two characters and "==", a tail of two gives three and "=", and
// empty input gives an empty string.
std::string Base64Encode(const std::string& in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap round for input shorter than two bytes.
  while (i + 2 < in.size()) {
    // The cast to unsigned char matters where char is signed: a byte such as 0xFF would otherwise
    // be sign-extended and overwrite the bits of its neighbours.
    const uint32_t n = (static_cast<unsigned char>(in[i]) << 16) |
                       (static_cast<unsigned char>(in[i + 1]) << 8) | static_cast<unsigned char>(in[i + 2]);
    out += kB64[(n >> 18) & 63];
    out += kB64[(n >> 12) & 63];
    out += kB64[(n >> 6) & 63];
    out += kB64[n & 63];
    i += 3;
  }
  // One or two bytes are left. The missing ones count as zero bits, and '=' takes the place of
  // each character that would hold nothing but those zeros.
  if (i < in.size()) {
    uint32_t n = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) n |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += kB64[(n >> 18) & 63];
    out += kB64[(n >> 12) & 63];
    out += i + 1 < in.size() ? kB64[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Returns false at the first character outside the alphabet, leaving in out what was decoded so
// far. Padding, line breaks and spaces are skipped wherever they stand, and up to 7 leftover bits
// at the end are dropped without an error.
bool Base64Decode(const std::string& in, std::string& out) {
  out.clear();
  out.reserve(in.size() / 4 * 3 + 3);
  uint32_t buf = 0;
  int bits = 0;
  for (char c : in) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else if (c == '=' || c == '\r' || c == '\n' || c == ' ')
      continue;
    else
      return false;
    // Bits already written drift up and out of the 32-bit buffer. At most 6 unread bits are
    // waiting here, so the unread part never needs more than 12.
    buf = (buf << 6) | static_cast<uint32_t>(v);
    bits += 6;
    // For "TWFu" the bit count runs 6, 12 (writes 'M', 4 left), 10 (writes 'a', 2 left), 8 (writes
    // 'n', 0 left).
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buf >> bits) & 0xFF);
    }
  }
  return true;
}

// ---------------------------------------------------------------- types

struct TypeName {
  // One line of the mapping between a field type and its fieldtype and SUBTYPE attributes; subtype
  // is null where no SUBTYPE is written.
  TFieldType type;
  const char* name;
  const char* subtype;
};

// Read in both directions: WriteFields searches by type, ReadFields by name and subtype. "bin.hex"
// and "r8" stand for several types, so there the subtype decides. A type without an entry here
// cannot be written.
const TypeName kTypes[] = {
    {TFieldType::ftString, "string", nullptr},      {TFieldType::ftWideString, "string.uni", nullptr},
    {TFieldType::ftMemo, "bin.hex", "Text"},        {TFieldType::ftBlob, "bin.hex", "Binary"},
    {TFieldType::ftGraphic, "bin.hex", "Graphics"}, {TFieldType::ftSmallint, "i2", nullptr},
    {TFieldType::ftInteger, "i4", nullptr},         {TFieldType::ftLargeint, "i8", nullptr},
    {TFieldType::ftFloat, "r8", nullptr},           {TFieldType::ftCurrency, "r8", "Money"},
    {TFieldType::ftBCD, "fixed", nullptr},          {TFieldType::ftFMTBcd, "fixedFMT", nullptr},
    {TFieldType::ftDate, "date", nullptr},          {TFieldType::ftTime, "time", nullptr},
    {TFieldType::ftDateTime, "dateTime", nullptr},  {TFieldType::ftBoolean, "boolean", nullptr},
    {TFieldType::ftDataSet, "nested", nullptr},
};

// Types read but written as their nearest type above.
const TypeName kReadOnlyTypes[] = {
    {TFieldType::ftInteger, "ui2", nullptr},
    {TFieldType::ftDateTime, "SQLdateTime", nullptr},
};

// Locale of the packet's text (English, United Kingdom).
constexpr int kPacketLCID = 2057;
// Nested datasets deeper than this are refused rather than read recursively.
constexpr int kMaxNesting = 64;

// Text from outside as valid UTF-8: Windows-1252 when it is not UTF-8.
std::string ValidText(const std::string& s) { return IsValidUtf8(s) ? s : Windows1252ToUtf8(s); }

// Being noreturn, it lets callers go on after the call without a dummy return value.
[[noreturn]] void Bad(const std::string& why) { throw EDatabaseError("Invalid data packet: " + why); }

// Characters XML 1.0 allows at the start of a name, and inside one.
bool NameStartChar(uint32_t c) {
  // The colon is not in the list, so a field name holding one gets a made-up attribute name from
  // AttrNames.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool NameChar(uint32_t c) {
  return NameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Next code point of valid UTF-8 text.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
  // The lead byte tells how many bytes follow, and 0x3F >> more keeps its payload bits. For E2 82
  // AC, more is 2, the mask is 0x0F, and 2, 0x02, 0x2C join to 0x20AC. i ends on the next
  // character, which is what moves the loop in ValidXmlName on.
  const unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  uint32_t cp = c & (0x3F >> more);
  for (int k = 0; k < more && i < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  return cp;
}

bool ValidXmlName(const std::string& n) {
  if (n.empty() || !IsValidUtf8(n)) return false;
  for (size_t i = 0; i < n.size();) {
    // Must be taken before NextCodePoint, which moves i.
    const bool first = i == 0;
    const uint32_t c = NextCodePoint(n, i);
    if (first ? !NameStartChar(c) : !NameChar(c)) return false;
  }
  // XML reserves names that begin with "xml" in any letter case.
  return !(n.size() >= 3 && SameText(n.substr(0, 3), "xml"));
}

// Attribute names of the fields of one level: the field name when it is a
// valid XML name, otherwise a made-up one (the real name goes in "fieldname").
std::vector<std::string> AttrNames(const TFieldDefs& defs) {
  // The result has to depend on the definitions and their order alone: WriteFields and WriteRows
  // each call this for the same level and must arrive at the same names, as must ReadRows for
  // nested tables.
  std::vector<std::string> out;
  std::unordered_set<std::string> taken;
  for (const TFieldDef& d : defs) {
    std::string a = d.Name();
    // A field called RowState would collide with the attribute that holds the row's state, so it
    // is renamed even though it is a valid name.
    if (!ValidXmlName(a) || SameText(a, "RowState")) {
      for (char& c : a)  // ASCII only: always a name
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) c = '_';
      // The leading underscore makes the name valid when it starts with a digit or is empty: "Unit
      // Price" becomes "_Unit_Price" and "2nd" becomes "_2nd".
      a = "_" + a;
    }
    // The number is added to the unnumbered base each time. "A B" and "A+B" both turn into "_A_B",
    // so the second becomes "_A_B_1" and a third would be "_A_B_2".
    const std::string base = a;
    int k = 1;
    while (taken.count(a) != 0) a = base + "_" + std::to_string(k++);
    taken.insert(a);
    out.push_back(a);
  }
  return out;
}

// to_chars gives the shortest text that reads back as the same double and pays no heed to the
// locale, so the decimal sign is a full stop.
std::string FloatText(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// The whole text has to be a number: "1.5x" and an empty string fail. from_chars does not take a
// leading plus sign, hence the skip.
bool ParseFloat(const std::string& s, double& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

// Decimal digits of a non-negative number, zero-padded to width.
void AppendDigits(std::string& out, int v, int width) {
  // A negative number is written as 0. A number with more digits than width is written in full: 7
  // at width 3 gives "007", 12345 at width 4 stays "12345".
  char b[16];
  auto r = std::to_chars(b, b + sizeof b, v < 0 ? 0 : v);
  for (int pad = width - static_cast<int>(r.ptr - b); pad > 0; --pad) out += '0';
  out.append(b, r.ptr);
}

std::string TimeText(TDateTime dt) {
  int h, n, s, ms;
  DecodeTime(dt, h, n, s, ms);
  std::string out;
  AppendDigits(out, h, 2);
  out += ':';
  AppendDigits(out, n, 2);
  out += ':';
  AppendDigits(out, s, 2);
  // The milliseconds follow the seconds with no separator: 9:05:03 and 45 ms gives "09:05:03045".
  AppendDigits(out, ms, 3);
  return out;
}

std::string DateText(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  std::string out;
  AppendDigits(out, y, 4);
  AppendDigits(out, m, 2);
  AppendDigits(out, d, 2);
  return out;
}

// Reads exactly len digits from a fixed place; signs and spaces fail. There is no overflow check,
// which holds because the callers ask for four digits at most.
bool ParseInt(const std::string& s, size_t from, size_t len, int& out) {
  if (from + len > s.size()) return false;
  out = 0;
  for (size_t i = from; i < from + len; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// The length must be exactly 8, so trailing text is refused. Whether the day exists in that month
// is left to TryEncodeDate.
bool ParseDatePart(const std::string& s, TDateTime& out) {
  int y, m, d;
  if (s.size() != 8 || !ParseInt(s, 0, 4, y) || !ParseInt(s, 4, 2, m) || !ParseInt(s, 6, 2, d)) return false;
  return TryEncodeDate(y, m, d, out);
}

// The length picks the form: 8 for hh:nn:ss with zero milliseconds, 11 for three digits straight
// after the seconds, 12 for the same after a full stop. Other lengths fail. The size test stands
// first so that s[2] and s[5] exist.
bool ParseTimePart(const std::string& s, TDateTime& out) {
  int h, n, sec, ms = 0;
  if (s.size() < 8 || s[2] != ':' || s[5] != ':' || !ParseInt(s, 0, 2, h) || !ParseInt(s, 3, 2, n) ||
      !ParseInt(s, 6, 2, sec))
    return false;
  if (s.size() == 11) {
    if (!ParseInt(s, 8, 3, ms)) return false;
  } else if (s.size() > 8) {
    if (s.size() != 12 || s[8] != '.' || !ParseInt(s, 9, 3, ms)) return false;
  }
  return TryEncodeTime(h, n, sec, ms, out);
}

// The value must not be null: a null has no text of its own, and WriteRows deals with it before
// calling here. WriteRows also uses this text to decide whether a value changed.
std::string ValueText(const TVariant& v, TFieldType t) {
  switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
      return IntToStr(v.AsInt64());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
      return FloatText(v.AsFloat());
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      return CurrToStr(v.AsCurrency());
    case TFieldType::ftDate:
      return DateText(v.AsDateTime());
    case TFieldType::ftTime:
      return TimeText(v.AsDateTime());
    case TFieldType::ftDateTime:
      return DateText(v.AsDateTime()) + "T" + TimeText(v.AsDateTime());
    case TFieldType::ftBoolean:
      return v.AsBoolean() ? "TRUE" : "FALSE";
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
      return Base64Encode(v.AsString());
    default:
      return v.AsString();
  }
}

TVariant ParseValue(const std::string& s, const TFieldDef& d) {
  // Bad never returns. The TVariant return type is there so that each case can write "return
  // fail()".
  auto fail = [&]() -> TVariant { Bad("value '" + s + "' of field '" + d.Name() + "'"); };
  switch (d.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
      int64_t i = 0;
      if (!TryStrToInt64(s, i)) return fail();
      // The text is parsed as 64 bits first and then held to the range of the field's type, so
      // 40000 is refused for a smallint rather than cut down to 16 bits.
      if (d.DataType() == TFieldType::ftSmallint && (i < -32768 || i > 32767)) return fail();
      if (d.DataType() == TFieldType::ftInteger && (i < INT32_MIN || i > INT32_MAX)) return fail();
      return TVariant(static_cast<long long>(i));
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
      double x = 0;
      if (!ParseFloat(s, x)) return fail();
      return TVariant(x);
    }
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: {
      Currency c;
      if (!TryStrToCurr(s, c, '.')) return fail();
      return TVariant(c);
    }
    case TFieldType::ftDate: {
      TDateTime dt = 0;
      if (!ParseDatePart(s, dt)) return fail();
      return TVariant::FromDateTime(dt);
    }
    case TFieldType::ftTime: {
      TDateTime dt = 0;
      if (!ParseTimePart(s, dt)) return fail();
      return TVariant::FromDateTime(dt);
    }
    case TFieldType::ftDateTime: {
      TDateTime d0 = 0, t0 = 0;
      const auto tpos = s.find('T');
      // A date without a time part is accepted and means midnight.
      if (tpos == std::string::npos) {
        if (!ParseDatePart(s, d0)) return fail();
        return TVariant::FromDateTime(d0);
      }
      if (!ParseDatePart(s.substr(0, tpos), d0) || !ParseTimePart(s.substr(tpos + 1), t0)) return fail();
      // In a TDateTime the fraction counts away from zero even for days before day 0, so the time
      // is subtracted there: day -1 at 06:00 is -1.25, not -0.75.
      return TVariant::FromDateTime(d0 < 0 ? d0 - t0 : d0 + t0);
    }
    case TFieldType::ftBoolean: {
      if (SameText(s, "TRUE")) return TVariant(true);
      if (SameText(s, "FALSE")) return TVariant(false);
      return fail();
    }
    case TFieldType::ftMemo: {
      std::string out;
      if (!Base64Decode(s, out)) return fail();
      // A memo is text, so its decoded bytes are brought to UTF-8; blobs and graphics below keep
      // their bytes untouched.
      return TVariant(ValidText(out));
    }
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic: {
      std::string out;
      if (!Base64Decode(s, out)) return fail();
      return TVariant(std::move(out));
    }
    case TFieldType::ftString:
    case TFieldType::ftWideString: {
      std::string t = ValidText(s);
      // Size counts characters, not bytes. The byte length is compared first because it is cheap
      // and never smaller than the character count, so most short values skip the counting. Longer
      // text is cut without an error.
      if (d.Size() > 0 && t.size() > static_cast<size_t>(d.Size()) &&
          Utf8Length(t) > static_cast<size_t>(d.Size()))
        t = Utf8Left(t, static_cast<size_t>(d.Size()));
      return TVariant(std::move(t));
    }
    default:
      return TVariant(ValidText(s));
  }
}

// ---------------------------------------------------------------- writing

// Appends text as XML character data or attribute value: valid UTF-8, markup
// escaped, tab and line breaks as references (so attribute values keep them),
// characters XML 1.0 forbids (other C0 controls, U+FFFE, U+FFFF) left out.
void AppendEscaped(std::string& out, const std::string& raw) {
  // Valid UTF-8 is not copied: converted stays empty and s refers to raw itself.
  const std::string converted = IsValidUtf8(raw) ? std::string() : Windows1252ToUtf8(raw);
  const std::string& s = converted.empty() ? raw : converted;
  size_t run = 0;  // start of the bytes not yet copied that need no escaping
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // 0xEF is singled out because U+FFFE and U+FFFF are the bytes EF BF BE and EF BF BF. Other
    // characters that start with EF are sorted out further down.
    const bool plain = c >= 0x20 && c != '&' && c != '<' && c != '>' && c != '"' && c != 0xEF;
    if (plain) continue;
    // Copies the untouched stretch before this byte and restarts the run after it. From here the
    // byte is lost unless a branch below writes it or its replacement.
    out.append(s, run, i - run);
    run = i + 1;
    switch (c) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\t':
        out += "&#9;";
        continue;
      case '\n':
        out += "&#10;";
        continue;
      case '\r':
        out += "&#13;";
        continue;
      default:
        break;
    }
    if (c < 0x20) continue;
    if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF)) {
      // Steps over the two remaining bytes, and run has to move too, or the next copy would bring
      // them back.
      i += 2;
      run = i + 1;
      continue;
    }
    // An ordinary character led by 0xEF: the lead byte is written here and its other bytes go out
    // with the next run.
    out += static_cast<char>(c);
  }
  out.append(s, run, s.size() - run);
}

// The name goes out as it is, so it must already be a valid XML name, as those from AttrNames are;
// just the value is escaped.
void AppendAttr(std::string& out, const std::string& name, const std::string& value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendEscaped(out, value);
  out += '"';
}

void WriteFields(std::string& out, const TFieldDefs& defs, int depth) {
  // The outermost level has depth 0, so 64 levels below it pass and one more is refused.
  // ReadFields applies the same limit.
  if (depth > kMaxNesting) Bad("nested fields deeper than " + std::to_string(kMaxNesting) + " levels");
  const std::vector<std::string> names = AttrNames(defs);
  out += "<FIELDS>";
  for (int i = 0; i < defs.Count(); ++i) {
    const TFieldDef& d = defs[i];
    const std::string& attr = names[static_cast<size_t>(i)];
    out += "<FIELD";
    AppendAttr(out, "attrname", attr);
    // The real name is stored when the attribute name had to be made up, so ReadFields can restore
    // it.
    if (attr != d.Name()) AppendAttr(out, "fieldname", d.Name());
    const TypeName* tn = nullptr;
    for (const auto& t : kTypes)
      if (t.type == d.DataType()) tn = &t;
    if (!tn) Bad("field type " + FieldTypeName(d.DataType()) + " cannot be stored");
    AppendAttr(out, "fieldtype", tn->name);
    if (d.Required()) AppendAttr(out, "required", "true");
    if (tn->subtype) AppendAttr(out, "SUBTYPE", tn->subtype);
    switch (d.DataType()) {
      case TFieldType::ftString:
        AppendAttr(out, "WIDTH", std::to_string(d.Size()));
        break;
      case TFieldType::ftWideString:
        // The width of this type is given as two per character: size 20 is written as 40, and
        // ReadFields halves it again.
        AppendAttr(out, "WIDTH", std::to_string(d.Size() * 2));
        break;
      case TFieldType::ftBCD:
      case TFieldType::ftFMTBcd:
        AppendAttr(out, "DECIMALS", std::to_string(d.Size()));
        // A definition without a precision is written with 18.
        AppendAttr(out, "WIDTH", std::to_string(d.Precision() > 0 ? d.Precision() : 18));
        break;
      default:
        break;
    }
    if (d.DataType() == TFieldType::ftDataSet) {
      out += '>';
      // The child definitions go inside this FIELD element, which is why its start tag was closed
      // with '>' rather than "/>".
      WriteFields(out, d.ChildDefs(), depth + 1);
      out += "<PARAMS/></FIELD>";
    } else {
      out += "/>";
    }
  }
  out += "</FIELDS>";
}

// The change log of one level: row, original row, row state (rows from 1).
std::string ChangeLogText(const TPacketTable& t) {
  // The rows Original, Modified, Inserted give "2 1 8 3 0 4": row 2 changed from row 1 with state
  // 8, then row 3 with no original and state 4. An original row has no entry of its own, and a
  // table without changes gives an empty string.
  std::string log;
  auto entry = [&](size_t row, size_t original, int state) {
    if (!log.empty()) log += ' ';
    log += std::to_string(row) + ' ' + std::to_string(original) + ' ' + std::to_string(state);
  };
  for (size_t i = 0; i < t.Rows.size(); ++i) {
    const int st = t.Rows[i].RowState;
    if ((st & PacketRowState::Modified) != 0)
      entry(i + 1, i > 0 && t.Rows[i - 1].RowState == PacketRowState::Original ? i : 0, st);
    else if (st != PacketRowState::Unmodified && st != PacketRowState::Original)
      entry(i + 1, 0, st);
  }
  return log;
}

void WriteRows(std::string& out, const TPacketTable& t, const std::string& rowName) {
  const std::vector<std::string> names = AttrNames(t.Fields);
  const size_t n = static_cast<size_t>(t.Fields.Count());
  const TPacketRow* original = nullptr;
  const size_t start = out.size();
  for (const TPacketRow& r : t.Rows) {
    // Comparing addresses finds the second row, the point where out has grown by exactly the first
    // row. With a first row of 100 bytes and 1000 rows, room for another 125064 bytes is reserved.
    if (&r == &t.Rows.front() + 1) {
      // room for the rest at the first row's size: one allocation, not many copies
      out.reserve(out.size() + (out.size() - start) * (t.Rows.size() + t.Rows.size() / 4) + 64);
    }
    // a modified row after its original row: only what changed
    const TPacketRow* base = (r.RowState & PacketRowState::Modified) != 0 ? original : nullptr;
    // Set after base was taken from it, and cleared by every other kind of row. An original
    // therefore serves just the row directly after it.
    original = r.RowState == PacketRowState::Original ? &r : nullptr;
    out += '<';
    out += rowName;
    if (r.RowState != PacketRowState::Unmodified) AppendAttr(out, "RowState", std::to_string(r.RowState));
    for (size_t i = 0; i < n; ++i) {
      const TFieldDef& d = t.Fields[static_cast<int>(i)];
      if (d.DataType() == TFieldType::ftDataSet) continue;
      // Stands in for values missing at the end of a row shorter than the field list, so they
      // count as null.
      const TVariant none;
      const TVariant& v = i < r.Values.size() ? r.Values[i] : none;
      if (base) {
        const TVariant& was = i < base->Values.size() ? base->Values[i] : none;
        if (v.IsNull() && was.IsNull()) continue;
        // Values are compared by the text they would be written as, so two that look the same in
        // the packet count as unchanged and are left out.
        if (!v.IsNull() && !was.IsNull() && ValueText(v, d.DataType()) == ValueText(was, d.DataType()))
          continue;
        AppendAttr(out, names[i], v.IsNull() ? std::string() : ValueText(v, d.DataType()));
        continue;
      }
      if (v.IsNull()) continue;
      AppendAttr(out, names[i], ValueText(v, d.DataType()));
    }
    bool open = false;
    for (size_t i = 0; i < n && i < r.Nested.size(); ++i) {
      // A missing or empty nested table writes nothing at all. The row's start tag is held open
      // until the first table that has rows, so a row without any can end in "/>".
      if (!r.Nested[i] || r.Nested[i]->Rows.empty()) continue;
      if (!open) out += '>';
      open = true;
      out += '<' + names[i] + '>';
      WriteRows(out, *r.Nested[i], "ROW" + names[i]);
      out += "</" + names[i] + '>';
    }
    if (open)
      out += "</" + rowName + '>';
    else
      out += "/>";
  }
}

// ---------------------------------------------------------------- reading

void ReadFields(pugi::xml_node fields, TFieldDefs& defs, std::vector<std::string>& attrNames, int depth) {
  if (depth > kMaxNesting) Bad("nested fields deeper than " + std::to_string(kMaxNesting) + " levels");
  for (pugi::xml_node f : fields.children("FIELD")) {
    const std::string attr = f.attribute("attrname").as_string();
    if (attr.empty()) Bad("a field without attrname");
    // A fieldname attribute carries the real name where attrname is a made-up one; without it the
    // two are the same.
    const std::string name =
        ValidText(f.attribute("fieldname") ? f.attribute("fieldname").as_string() : attr);
    const std::string type = f.attribute("fieldtype").as_string();
    const std::string sub = f.attribute("SUBTYPE").as_string();
    TFieldType ft = TFieldType::ftUnknown;
    // An entry with a subtype needs that exact SUBTYPE. One without accepts whatever SUBTYPE is
    // there, except the plain float, which needs it to be absent so that "r8" with "Money" stays a
    // currency.
    for (const auto& t : kTypes)
      if (type == t.name && (t.subtype ? sub == t.subtype : (sub.empty() || t.type != TFieldType::ftFloat)))
        ft = t.type;
    // The fallbacks run once the exact search has failed: "bin.hex" with another SUBTYPE is read
    // as a blob, "r8" with another one as a float, and last come the types that are read but not
    // written.
    if (ft == TFieldType::ftUnknown && type == "bin.hex") ft = TFieldType::ftBlob;
    if (ft == TFieldType::ftUnknown && type == "r8") ft = TFieldType::ftFloat;
    for (const auto& t : kReadOnlyTypes)
      if (ft == TFieldType::ftUnknown && type == t.name) ft = t.type;
    if (ft == TFieldType::ftUnknown) Bad("unknown field type '" + type + "'");
    int size = 0, precision = 0;
    if (ft == TFieldType::ftString) size = f.attribute("WIDTH").as_int();
    if (ft == TFieldType::ftWideString) size = f.attribute("WIDTH").as_int() / 2;
    if (ft == TFieldType::ftBCD || ft == TFieldType::ftFMTBcd) {
      size = f.attribute("DECIMALS").as_int();
      precision = f.attribute("WIDTH").as_int();
    }
    // The reference stays good through the recursion below, which adds to d.ChildDefs() and not to
    // defs.
    TFieldDef& d = defs.Add(name, ft, size, SameText(f.attribute("required").as_string(), "true"));
    d.SetPrecision(precision);
    if (ft == TFieldType::ftDataSet) {
      std::vector<std::string> childNames;
      ReadFields(f.child("FIELDS"), d.ChildDefs(), childNames, depth + 1);
    }
    // Pushed once per definition and in the same order, so attrNames[i] belongs to defs[i].
    // ReadRows relies on this.
    attrNames.push_back(attr);
  }
}

void ReadRows(pugi::xml_node parent, TPacketTable& t, const std::vector<std::string>& attrNames,
              const std::string& rowName) {
  // Names are matched with their exact letter case, as XML does.
  std::map<std::string, size_t> index;
  for (size_t i = 0; i < attrNames.size(); ++i) index[attrNames[i]] = i;
  const size_t n = attrNames.size();
  bool anyNested = false;
  for (const TFieldDef& d : t.Fields)
    if (d.DataType() == TFieldType::ftDataSet) anyNested = true;
  for (pugi::xml_node row : parent.children()) {
    if (row.type() != pugi::node_element || (std::string(row.name()) != "ROW" && row.name() != rowName))
      continue;
    TPacketRow r;
    r.Values.resize(n);
    if (anyNested) r.Nested.resize(n);
    // A row without the attribute gets 0, an unmodified row.
    r.RowState = row.attribute("RowState").as_int();
    // a modified row after its original carries only what changed
    const TPacketRow* base = nullptr;
    if ((r.RowState & PacketRowState::Modified) != 0 && !t.Rows.empty() &&
        t.Rows.back().RowState == PacketRowState::Original) {
      // Points into t.Rows, so it may be used until the push_back at the end of this pass, which
      // can move the rows.
      base = &t.Rows.back();
      // Starts from the original's values, and the attributes then overwrite the changed ones. If
      // the original is (1, "a") and the modified row carries just the second field as "b", the
      // result is (1, "b"). Nested tables are shared with the original, not copied.
      r.Values = base->Values;
      r.Nested = base->Nested;
      r.Values.resize(n);
      if (anyNested) r.Nested.resize(n);
    }
    for (pugi::xml_attribute a : row.attributes()) {
      const std::string an = a.name();
      if (an == "RowState") continue;
      auto it = index.find(an);
      if (it == index.end()) continue;  // unknown column
      const TFieldDef& d = t.Fields[static_cast<int>(it->second)];
      if (d.DataType() == TFieldType::ftDataSet) continue;
      // An empty attribute means null just where there is an original to differ from. In other
      // rows it goes to ParseValue like any other text.
      if (base && *a.value() == '\0')
        r.Values[it->second] = TVariant();  // became null
      else
        r.Values[it->second] = ParseValue(a.value(), d);
    }
    if (anyNested) {
      for (pugi::xml_node sub : row.children()) {
        auto it = index.find(sub.name());
        if (it == index.end()) continue;
        const TFieldDef& d = t.Fields[static_cast<int>(it->second)];
        if (d.DataType() != TFieldType::ftDataSet) continue;
        // A fresh table replaces one taken over from the original row, which keeps its own. The
        // recursion follows the field definitions, so the depth limit in ReadFields bounds it as
        // well.
        auto nt = std::make_shared<TPacketTable>();
        nt->Fields = d.ChildDefs();
        ReadRows(sub, *nt, AttrNames(nt->Fields), "ROW" + it->first);
        r.Nested[it->second] = nt;
      }
    }
    t.Rows.push_back(std::move(r));
  }
}

}  // namespace

// An empty packet gives an empty string, not a document without rows. The change log covers the
// outer table; nested rows carry their state in RowState alone.
std::string TDataPacket::ToXML() const {
  if (!table_) return std::string();
  std::string out = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>";
  WriteFields(out, table_->Fields, 0);
  out += "<PARAMS";
  const std::string log = ChangeLogText(*table_);
  if (!log.empty()) AppendAttr(out, "CHANGE_LOG", log);
  AppendAttr(out, "LCID", std::to_string(kPacketLCID));
  out += "/></METADATA><ROWDATA>";
  WriteRows(out, *table_, "ROW");
  out += "</ROWDATA></DATAPACKET>";
  return out;
}

// Fields are read before rows, because ReadRows needs their types to parse the values. PARAMS is
// not consulted: row states come from the RowState attributes.
TDataPacket TDataPacket::FromXML(const std::string& xml) {
  pugi::xml_document doc;
  const pugi::xml_parse_result res =
      doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_declaration);
  if (!res) Bad(res.description());
  pugi::xml_node root = doc.child("DATAPACKET");
  if (!root) Bad("no DATAPACKET element");
  pugi::xml_node fields = root.child("METADATA").child("FIELDS");
  // At least one FIELD is required. ROWDATA may be missing, since a null pugixml node simply has
  // no children, and the packet then has no rows.
  if (!fields || !fields.child("FIELD")) Bad("no field definitions (METADATA)");
  auto t = std::make_shared<TPacketTable>();
  std::vector<std::string> attrNames;
  ReadFields(fields, t->Fields, attrNames, 0);
  ReadRows(root.child("ROWDATA"), *t, attrNames, "ROW");
  return TDataPacket(t);
}
