/*
 * Checks how request and response headers are parsed, changed and written back as text.
 * SetHeaderText fills the request or status fields, the header values and the query or cookie
 * lists; HeaderText rebuilds the header lines without the request or status line. Reading skips
 * lines it cannot use, while setting a value with a line break throws. The query list keeps raw
 * text until a value is asked for, and large text waits in a temp file meanwhile.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "remote_support/TRmtHttpHeader.h"
#include "remote_support/TRmtRecord.h"
#include "tests/remote_support/RmtTestSupport.h"

namespace fs = std::filesystem;

TEST(RmtHttp, RequestLineQueryAndMethod) {
  TRmtRequest r;
  r.SetMethod("post");
  EXPECT_EQ(r.Method(), "POST");
  r.SetFileName("/$rdgate");
  r.Query().SetValue("ACTION", "HELLO");
  r.Query().SetValue("ID", "NEW");
  EXPECT_EQ(r.URI(), "/$rdgate?ACTION=HELLO&ID=NEW");
  r.Query().SetValue("ID", "");
  EXPECT_EQ(r.URI(), "/$rdgate?ACTION=HELLO&ID=");
  EXPECT_EQ(r.Query().Count(), 2);

  r.SetFileName("/other");  // the URI path follows while it equals the file name
  EXPECT_EQ(r.URI(), "/other?ACTION=HELLO&ID=");
  // The new URI has no query, so the old parameters are dropped; the file name is kept separately
  // and stays.
  r.SetURI("/x/gate");
  EXPECT_EQ(r.URI(), "/x/gate");
  EXPECT_EQ(r.FileName(), "/other");

  TRmtRequest in;
  in.SetHeaderText(
      "get /$rdgate?ID=7;ACTION=GET HTTP/1.1\r\nHost: gw:80\r\nno colon line\r\nUser-Agent:  RMT \r\n");
  EXPECT_EQ(in.Method(), "GET");
  EXPECT_EQ(in.FileName(), "/$rdgate");
  EXPECT_EQ(in.Query().Value("action"), "GET");
  // The delimiter comes from the text that was read: "ID=7;ACTION=GET" is split at the semicolon.
  EXPECT_EQ(in.Query().Delimiter(), ";");
  EXPECT_EQ(in.Host(), "gw:80");
  EXPECT_EQ(in.Agent(), "RMT");
  in.Info().SetAsInteger("Call", 1);
  in.Clear();
  EXPECT_EQ(in.URI(), "");
  EXPECT_EQ(in.HeaderText(), "");
}

TEST(RmtHttp, CookiesAndHeaderText) {
  TRmtResponse r;
  r.SetHeaderText("HTTP/1.1 200 OK\r\nSet-Cookie: ID=abc; path=/\r\nContent-Length:   42 \r\n");
  EXPECT_EQ(r.StatusCode(), 200);
  EXPECT_EQ(r.StatusText(), "OK");
  EXPECT_EQ(r.Cookie().Value("ID"), "abc");
  EXPECT_EQ(r.Cookie().Value("path"), "/");
  EXPECT_EQ(r.Cookie().Delimiter(), ";");
  EXPECT_EQ(r.ContentLength(), 42);
  r.SetContentLength(7);
  EXPECT_EQ(r.HeaderText(), "Content-Length: 7\r\nSET-COOKIE: ID=abc; path=/\r\n");

  TRmtResponse two;
  two.SetHeaderText("Set-Cookie: ID=1; a=b\r\nset-cookie: ID=2\r\n");
  // A later Set-Cookie line replaces the whole list, so "a" from the first one is gone.
  EXPECT_EQ(two.Cookie().Value("ID"), "2");
  EXPECT_EQ(two.Cookie().Value("a"), "");
  EXPECT_EQ(two.Cookie().Count(), 1);

  TRmtRequest req;
  req.SetHost("gw");
  req.SetValue("X-Empty", "");
  req.SetValue("Cookie", "ID=9");
  req.SetContentType("text/plain");
  // Empty values are left out, and the cookie goes last although it was set before the content
  // type.
  EXPECT_EQ(req.HeaderText(), "HOST: gw\r\nCONTENT-TYPE: text/plain\r\nCOOKIE: ID=9\r\n");
  EXPECT_EQ(req.Value("cookie"), "ID=9");
}

TEST(RmtHttp, StatusLineAndStopLine) {
  TRmtResponse r;
  r.SetStatusCode(500);
  r.SetHeaderText("HTTP/1.1 200\r\n");
  // A status line without a status text counts as unreadable, and the code 500 set before does not
  // survive it.
  EXPECT_EQ(r.StatusCode(), 0);
  r.SetHeaderText("http/1.0 404 Not Found\r\nA: 1\r\n\r\nB: 2\n\nC: 3\n");
  EXPECT_EQ(r.StatusCode(), 404);
  EXPECT_EQ(r.StatusText(), "Not Found");
  EXPECT_EQ(r.Value("B"), "2");  // a line of only CR does not stop the reading
  EXPECT_EQ(r.Value("C"), "");   // a lone line feed does
  r.SetHeaderText("HTTP/1.1 abc Bad\r\n");
  EXPECT_EQ(r.StatusCode(), 0);

  TRmtRequest q;
  // Storing accepts the text; the number is checked when ContentLength converts it.
  q.SetValue("Content-Length", "x1");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { q.ContentLength(); }), "'x1' is not a valid integer value");
}

TEST(RmtHttp, LineBreaksCannotAddHeaderLines) {
  TRmtRequest r;
  r.SetHost("gw");
  for (const char* bad : {"gw\r\nX-Evil: 1", "gw\nX-Evil: 1", "gw\rX"}) {
    EXPECT_EQ(ErrorOf<ERmtError>([&] { r.SetHost(bad); }), "Header value of HOST holds a line break.") << bad;
    EXPECT_EQ(ErrorOf<ERmtError>([&] { r.SetValue("Cookie", bad); }),
              "Header value of Cookie holds a line break.");
  }
  EXPECT_EQ(ErrorOf<ERmtError>([&] { r.SetValue("X\r\nEvil", "1"); }), "Invalid header name \"X\r\nEvil\".");
  EXPECT_EQ(ErrorOf<ERmtError>([&] { r.SetValue("A: b", "1"); }), "Invalid header name \"A: b\".");
  // The list itself accepts the break, so the check has to come again when HeaderText joins the
  // items.
  r.Cookie().SetValue("ID", "1\r\nX-Evil: 1");
  EXPECT_EQ(ErrorOf<ERmtError>([&] { (void)r.HeaderText(); }), "Header value of COOKIE holds a line break.");
  r.Cookie().SetValue("ID", "1");
  EXPECT_EQ(r.HeaderText(), "HOST: gw\r\nCOOKIE: ID=1\r\n");
  // Reading still never fails: a line with a lone CR inside is skipped.
  TRmtResponse in;
  in.SetHeaderText("HTTP/1.1 200 OK\r\nA: 1\rB: 2\r\nC: 3\r\n");
  EXPECT_EQ(in.Value("A"), "");
  EXPECT_EQ(in.Value("C"), "3");
}

TEST(RmtHttp, LargeQueryTextIsSpooled) {
  const fs::path dir = fs::temp_directory_path() / ("rmt_spool_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const char* old = std::getenv("TMPDIR");
  // Copied, because the setenv below may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  ::setenv("TMPDIR", dir.c_str(), 1);
  auto spoolFiles = [&] { return std::distance(fs::directory_iterator(dir), fs::directory_iterator()); };
  {
    TRmtHttpValues v;
    std::string text = "A=" + std::string(9000, 'a') + "&B=";
    v.AddText(text);
    EXPECT_EQ(spoolFiles(), 0);
    // The first 9005 bytes stayed in memory; these 7004 bring the text to 16009, which goes to a
    // file. B starts in the first piece and gets its 7000 bytes from this one.
    std::string more = std::string(7000, 'b') + "&C=c";
    v.AddText(more);
    EXPECT_EQ(spoolFiles(), 1);
    EXPECT_EQ(v.ListText(), text + more);
    EXPECT_EQ(v.Value("C"), "c");  // parsing takes the text back into memory
    EXPECT_EQ(spoolFiles(), 0);
    EXPECT_EQ(v.Value("B").size(), 7000u);
    v.SetListText(std::string(20000, 'z'));
    EXPECT_EQ(spoolFiles(), 1);
  }
  EXPECT_EQ(spoolFiles(), 0);  // deleted with the list
  if (old)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  fs::remove_all(dir);
}
