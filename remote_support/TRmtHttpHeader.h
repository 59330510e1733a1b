#pragma once
// The objects of one HTTP exchange with the support gateway: the header
// lines with their cookie values, the request and the response. Reading
// header text never fails: lines that do not fit are skipped.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "remote_support/TRmtHttpValues.h"

class TRmtInfo;

class TRmtHttpHeader {
 public:
  TRmtHttpHeader() = default;
  TRmtHttpHeader(const TRmtHttpHeader&) = delete;
  TRmtHttpHeader& operator=(const TRmtHttpHeader&) = delete;
  virtual ~TRmtHttpHeader();

  // Lines "NAME: value\r\n" for the entries with a value, then the cookie header.
  virtual std::string HeaderText();
  // Adds the lines of the text to the entries already there.
  virtual void SetHeaderText(const std::string& text);
  // "COOKIE" for a request, "SET-COOKIE" for a response.
  virtual std::string CookieName() const = 0;
  virtual void Clear();

  // The cookie header name reads and writes the cookie values' text.
  std::string Value(const std::string& name);
  void SetValue(const std::string& name, const std::string& value);

  // 0 when empty; EConvertError for a value that is not a number.
  int64_t ContentLength();
  void SetContentLength(int64_t length);
  void SetContentType(const std::string& type);

  TRmtHttpValues& Cookie();

 protected:
  void ReadHeaderLines(const std::string& text);

 private:
  struct Entry {
    std::string name;
    std::string value;
  };
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
  std::unique_ptr<TRmtHttpValues> cookie_;
};

class TRmtRequest : public TRmtHttpHeader {
 public:
  TRmtRequest();
  ~TRmtRequest() override;

  std::string CookieName() const override { return "COOKIE"; }
  // A request line ("POST /path HTTP/1.1") first sets Method and URI.
  void SetHeaderText(const std::string& text) override;
  void Clear() override;

  const std::string& Method() const { return method_; }
  void SetMethod(const std::string& method);  // stored in capitals
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName);

  // The URI path, and "?" with the query text when there is one.
  std::string URI();
  void SetURI(const std::string& uri);

  std::string Host() { return Value("HOST"); }
  void SetHost(const std::string& v) { SetValue("HOST", v); }
  std::string Agent() { return Value("USER-AGENT"); }
  void SetAgent(const std::string& v) { SetValue("USER-AGENT", v); }

  TRmtHttpValues& Query();
  // The caller's per-request data; never sent.
  TRmtInfo& Info();

 private:
  std::string method_;
  std::string fileName_;
  std::string uriPath_;
  std::unique_ptr<TRmtHttpValues> query_;
  std::unique_ptr<TRmtInfo> info_;
};

class TRmtResponse : public TRmtHttpHeader {
 public:
  std::string CookieName() const override { return "SET-COOKIE"; }
  // A status line ("HTTP/1.1 200 OK") first sets StatusCode and StatusText.
  void SetHeaderText(const std::string& text) override;

  int StatusCode() const { return statusCode_; }
  void SetStatusCode(int v) { statusCode_ = v; }
  const std::string& StatusText() const { return statusText_; }
  void SetStatusText(const std::string& v) { statusText_ = v; }

 private:
  int statusCode_ = 0;
  std::string statusText_;
};
