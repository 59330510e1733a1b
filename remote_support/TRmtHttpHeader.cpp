/*
 * Turns the header text of requests and responses into named entries and back. Entries keep their
 * order in a list, with an index by capitalised name beside it; the cookie header is held apart as
 * a value list and written last. Requests and responses first take their own start line from the
 * text, then pass the remaining lines to the shared line reader, which stores each through
 * SetValue. Cookie, query and info objects are created on first use, so reading code tests the
 * pointers for null.
 */
#include "remote_support/TRmtHttpHeader.h"

#include "remote_support/RmtConvert.h"
#include "remote_support/RmtErrors.h"
#include "remote_support/TRmtRecord.h"

namespace {

// The first line without its line end, and the text after it.
void SplitFirstLine(const std::string& text, std::string& first, std::string& rest) {
  std::size_t lf = text.find('\n');
  // Without a line feed the whole text is the first line and the rest is empty.
  first = text.substr(0, lf);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  rest = lf == std::string::npos ? std::string() : text.substr(lf + 1);
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// A name or value that would end its header line early could add lines of
// its own to the header: refused.
void CheckHeaderText(const std::string& name, const std::string& value) {
  // A colon is refused too, because readers split a line at its first colon and would cut the name
  // short.
  if (HasLineBreak(name) || name.find(':') != std::string::npos)
    throw ERmtError("Invalid header name \"" + RmtTrim(name) + "\".");
  if (HasLineBreak(value)) throw ERmtError("Header value of " + name + " holds a line break.");
}

bool StartsNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && RmtSameName(s.substr(0, prefix.size()), prefix);
}

}  // namespace

// ---- TRmtHttpHeader ---------------------------------------------------------

TRmtHttpHeader::~TRmtHttpHeader() = default;

std::string TRmtHttpHeader::Value(const std::string& name) {
  // The name depends on the class: a request treats "SET-COOKIE" as an ordinary entry, and a
  // response does the same with "COOKIE".
  if (RmtSameName(name, CookieName())) return cookie_ ? cookie_->ListText() : std::string();
  auto it = index_.find(RmtUpperCase(name));
  return it == index_.end() ? std::string() : entries_[it->second].value;
}

void TRmtHttpHeader::SetValue(const std::string& name, const std::string& value) {
  CheckHeaderText(name, value);
  if (RmtSameName(name, CookieName())) {
    Cookie().SetListText(value);
    return;
  }
  std::string key = RmtUpperCase(name);
  auto it = index_.find(key);
  if (it != index_.end()) {
    // A repeated name replaces the value but keeps the first spelling and place, so the last of
    // several equal header lines wins.
    entries_[it->second].value = value;
    return;
  }
  index_.emplace(key, entries_.size());
  entries_.push_back(Entry{name, value});
}

std::string TRmtHttpHeader::HeaderText() {
  std::string s;
  for (const Entry& e : entries_) {
    // Setting an empty value thus drops the header from the text, though its entry stays in the
    // list.
    if (e.value.empty()) continue;
    s += e.name + ": " + e.value + "\r\n";
  }
  if (cookie_) {
    std::string c = cookie_->ListText();
    // Callers can change the values directly through Cookie(), past the check in SetValue, so the
    // text is checked again here.
    CheckHeaderText(CookieName(), c);
    if (!c.empty()) s += CookieName() + ": " + c + "\r\n";
  }
  return s;
}

void TRmtHttpHeader::ReadHeaderLines(const std::string& text) {
  // The added line feed ends the last line as well, so the find in the loop always succeeds.
  std::string all = text + "\n";
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t lf = all.find('\n', start);
    std::string line = all.substr(start, lf - start);
    start = lf + 1;
    if (line.empty()) break;
    if (line.back() == '\r') line.pop_back();
    std::size_t colon = line.find(':');
    // A carriage return left inside the line would make SetValue throw; skipping the line keeps
    // reading free of that error.
    if (colon == std::string::npos || HasLineBreak(line)) continue;
    // Splits at the first colon, so "HOST: a:80" gives the name "HOST" and the value "a:80".
    SetValue(RmtTrim(line.substr(0, colon)), RmtTrim(line.substr(colon + 1)));
  }
}

void TRmtHttpHeader::SetHeaderText(const std::string& text) { ReadHeaderLines(text); }

void TRmtHttpHeader::Clear() {
  entries_.clear();
  index_.clear();
  cookie_.reset();
}

int64_t TRmtHttpHeader::ContentLength() {
  std::string v = RmtTrim(Value("CONTENT-LENGTH"));
  return v.empty() ? 0 : RmtStrToInt64(v);
}

void TRmtHttpHeader::SetContentLength(int64_t length) { SetValue("CONTENT-LENGTH", std::to_string(length)); }

void TRmtHttpHeader::SetContentType(const std::string& type) { SetValue("CONTENT-TYPE", type); }

TRmtHttpValues& TRmtHttpHeader::Cookie() {
  if (!cookie_) cookie_ = std::make_unique<TRmtHttpValues>();
  return *cookie_;
}

// ---- TRmtRequest ------------------------------------------------------------

TRmtRequest::TRmtRequest() = default;
TRmtRequest::~TRmtRequest() = default;

void TRmtRequest::SetHeaderText(const std::string& text) {
  std::string first, rest;
  SplitFirstLine(text, first, rest);
  // Compares the end of the line except its last character, so any minor version fits. Text
  // without such a line is read as plain header lines.
  bool requestLine = (first.size() >= 8 && first.compare(first.size() - 8, 7, "HTTP/1.") == 0) ||
                     (first.size() >= 9 && first.compare(first.size() - 9, 8, "HTTPS/1.") == 0);
  if (!requestLine) {
    ReadHeaderLines(text);
    return;
  }
  // "POST /a?x=1 HTTP/1.1" has spaces at 4 and 11, giving the method "POST" and the 6 characters
  // "/a?x=1" as URI.
  std::size_t b1 = first.find(' ');
  SetMethod(first.substr(0, b1));
  std::string uri;
  if (b1 != std::string::npos) {
    std::size_t b2 = first.find(' ', b1 + 1);
    uri = first.substr(b1 + 1, b2 == std::string::npos ? std::string::npos : b2 - b1 - 1);
  }
  SetURI(uri);
  ReadHeaderLines(rest);
}

void TRmtRequest::Clear() {
  TRmtHttpHeader::Clear();
  info_.reset();
  query_.reset();
  method_.clear();
  fileName_.clear();
  uriPath_.clear();
}

void TRmtRequest::SetMethod(const std::string& method) {
  std::string m = RmtUpperCase(method);
  if (m != method_) method_ = m;
}

void TRmtRequest::SetFileName(const std::string& fileName) {
  // The path follows the file name while the two are equal; a path set apart from it stays. The
  // comparison needs the old file name, so it comes first.
  if (uriPath_ == fileName_) uriPath_ = fileName;
  fileName_ = fileName;
}

std::string TRmtRequest::URI() {
  std::string q = query_ ? query_->ListText() : std::string();
  return q.empty() ? uriPath_ : uriPath_ + "?" + q;
}

void TRmtRequest::SetURI(const std::string& uri) {
  std::size_t q = uri.find('?');
  uriPath_ = uri.substr(0, q);
  // The first URI also supplies the file name; later ones leave it alone until it is cleared.
  if (fileName_.empty()) fileName_ = uriPath_;
  if (q != std::string::npos)
    Query().SetListText(uri.substr(q + 1));
  else if (query_)
    query_->Clear();
}

TRmtHttpValues& TRmtRequest::Query() {
  if (!query_) query_ = std::make_unique<TRmtHttpValues>();
  return *query_;
}

TRmtInfo& TRmtRequest::Info() {
  if (!info_) info_ = std::make_unique<TRmtInfo>();
  return *info_;
}

// ---- TRmtResponse -----------------------------------------------------------

void TRmtResponse::SetHeaderText(const std::string& text) {
  if (!StartsNoCase(text, "HTTP/") && !StartsNoCase(text, "HTTPS/")) {
    ReadHeaderLines(text);
    return;
  }
  std::string first, rest;
  SplitFirstLine(text, first, rest);
  std::size_t b1 = first.find(' ');
  if (b1 != std::string::npos) {
    // Old values go first, so they cannot outlive a line whose code does not parse. "HTTP/1.1 404
    // Not Found" gives 404 and "Not Found", as the reason runs to the line's end.
    statusCode_ = 0;
    statusText_.clear();
    std::size_t b2 = first.find(' ', b1 + 1);
    if (b2 != std::string::npos) {
      std::string code = first.substr(b1 + 1, b2 - b1 - 1);
      std::string reason = first.substr(b2 + 1);
      int32_t n;
      if (!code.empty() && !reason.empty() && RmtTryStrToInt(code, n)) {
        statusCode_ = n;
        statusText_ = reason;
      }
    }
  }
  ReadHeaderLines(rest);
}
