/*
 * Words database failures for the user and checks column text before it is sent. CheckColumnText
 * raises an EDBError of its own, naming the column through ColumnCaption and testing the bytes
 * with Utf8Length, whose count also shapes the message about length. DatabaseErrorMessage supplies
 * the sentence for a kind of failure, while the server's own words go to std::clog through
 * LogDatabaseError.
 */
#include "data/database/DBErrors.h"

#include <cctype>
#include <iostream>
#include <optional>

#include "data/database/KestroDBSchema.h"
#include "platform/SysUtils.h"
#include "platform/dataset/Variant.h"

namespace {

// Characters of valid UTF-8 text; none when a sequence is broken.
std::optional<size_t> Utf8Length(const std::string& AText) {
  // Each turn reads one character: the lead byte's high bits give its length n and the following
  // bytes add six bits each. The bytes C3 A9 give n = 2 and the value 0xE9, counted as one
  // character while i moves on by two.
  size_t count = 0;
  for (size_t i = 0; i < AText.size(); ++count) {
    const auto c = static_cast<unsigned char>(AText[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // n is 0 for a byte that cannot start a character, such as a stray continuation byte. The
    // length test comes before the inner loop, so a sequence cut off at the end is not read past
    // the text.
    if (n == 0 || i + n > AText.size()) return std::nullopt;
    unsigned long cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
      const auto d = static_cast<unsigned char>(AText[i + k]);
      if ((d & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point.
    static constexpr unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by n and holds the smallest value that needs that many bytes. C0 80
    // decodes to 0, below 0x80, and is refused.
    if (cp < kLeast[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
    i += n;
  }
  return count;
}

}  // namespace

std::string DatabaseErrorMessage(TDBErrorKind AKind, int ATries) {
  // Only the conflict and key clash sentences use the count, as "1 time" or "6 times".
  const std::string tries = std::to_string(ATries) + (ATries == 1 ? " time" : " times");
  switch (AKind) {
    case TDBErrorKind::dekConflict:
      return "Another user is saving the same property; the save was tried " + tries +
             " and nothing was saved. Please try again in a moment.";
    case TDBErrorKind::dekKeyClash:
      return "The database already held the new row's id each of the " + tries +
             " the save was tried, and nothing was saved. Please try again.";
    // The 30 seconds repeat the limit in WaitForSQLiteWriter; a change to one calls for a change
    // to the other.
    case TDBErrorKind::dekBusy:
      return "The database is busy: another user has been writing to it for more than 30 seconds, and "
             "nothing was saved. Please try again in a moment.";
    case TDBErrorKind::dekConnectionLost:
      return "The connection to the database was lost and could not be reopened. Check that the database "
             "server is running and can be reached from this computer, then try again.";
    case TDBErrorKind::dekConnectFailed:
      return "Could not connect to the database. Check the connection (Database, Locate UDL File...) and "
             "that the database server is running, then try again.";
    case TDBErrorKind::dekTextTooLong:
      return "A text is longer than the database can hold, and nothing was saved. Shorten it and try again.";
    case TDBErrorKind::dekBadText:
      return "A text holds characters the database cannot store, and nothing was saved. Remove them and "
             "try again.";
    case TDBErrorKind::dekOther:
      break;
  }
  return "The database could not complete the action, and nothing was changed. The server's reason is in "
         "the log.";
}

void LogDatabaseError(const std::string& AServerText) {
  // An empty text leaves no line, and std::endl flushes, so the entry is written out at once.
  if (!AServerText.empty()) std::clog << "ORUKestro database: " << AServerText << std::endl;
}

std::string ColumnCaption(const std::string& AColumnName) {
  static const std::pair<const char*, const char*> kCaptions[] = {{"PropertyRef", "property reference"},
                                                                  {"UserReference", "user reference"},
                                                                  {"UnitRef", "unit reference"},
                                                                  {"TenantRef", "tenant reference"},
                                                                  {"YourRef", "reference"},
                                                                  {"ReportGroupID", "report group"},
                                                                  {"KestroFile", "valuation file"},
                                                                  {"DataFile", "valuation file"},
                                                                  {"AnalysisCategory", "analysis group name"},
                                                                  {"Name", "valuation name"},
                                                                  {"Tags", "tags"},
                                                                  {"SearchTags", "search tags"}};
  // The table comes first, for names whose own words would not read well; the comparison ignores
  // case.
  for (const auto& [name, caption] : kCaptions)
    if (SameText(AColumnName, name)) return caption;
  // Otherwise the words of the name: "TenantName" -> "tenant name".
  std::string words;
  // A space goes before a capital that follows a non-capital and before a digit that follows a
  // non-digit. "FloorArea2" becomes "floor area 2", while a run of capitals stays together:
  // "LeaseID" gives "lease id".
  for (size_t i = 0; i < AColumnName.size(); ++i) {
    const auto c = static_cast<unsigned char>(AColumnName[i]);
    if (std::isupper(c) && i > 0 && !std::isupper(static_cast<unsigned char>(AColumnName[i - 1])))
      words += ' ';
    words += std::isdigit(c) && i > 0 && !std::isdigit(static_cast<unsigned char>(AColumnName[i - 1]))
                 ? std::string(" ") + static_cast<char>(c)
                 : std::string(1, static_cast<char>(std::tolower(c)));
  }
  return words;
}

void CheckColumnText(const TDBColumn& AColumn, const TVariant& AValue) {
  // Nulls, numbers and dates have no text to check and pass.
  if (!AValue.IsString()) return;
  const std::string& text = AValue.StrRef();
  const std::string what = "The " + ColumnCaption(AColumn.Name);
  // Has to be tested on its own, since Utf8Length accepts a zero byte as a valid character.
  if (text.find('\0') != std::string::npos)
    throw EDBError(TDBErrorKind::dekBadText,
                   what +
                       " contains a NUL character, which the database cannot store. Remove it and "
                       "save again.");
  const std::optional<size_t> length = Utf8Length(text);
  if (!length)
    throw EDBError(TDBErrorKind::dekBadText,
                   what +
                       " holds bytes that are not valid text, which the database cannot store. "
                       "Retype it and save again.");
  // The size is counted in bytes of UTF-8, the narrowest any back end or
  // driver takes (an ODBC driver cuts a longer text short when it reads it).
  const size_t size =
      AColumn.Kind == TDBColumnKind::ckText || AColumn.Kind == TDBColumnKind::ckFlag ? AColumn.Size : 0;
  // A size of 0 means no limit, which is also how memo columns arrive here. A text of exactly size
  // bytes fits. With size 10, ten letters "é" take 20 bytes and are refused; as 10 characters
  // differ from 20 bytes, the message adds the note on accented letters.
  if (size > 0 && text.size() > size)
    throw EDBError(
        TDBErrorKind::dekTextTooLong,
        what + " is longer than " + std::to_string(size) + " characters" +
            (*length == text.size() ? "" : " (an accented letter or a symbol counts as two or more)") +
            ". Shorten it and save again.");
}
