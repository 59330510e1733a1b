/*
 * Runs response texts through the incremental HTTP reader and compares status, body and error
 * text. The helper resets a reader, feeds it, signals the end of the connection if asked, and
 * copies the outcome out before the reader is destroyed. Good responses are fed whole and byte by
 * byte, bad ones whole and under small limits. The last test covers where one response ends and
 * what an early close means.
 */
#include <gtest/gtest.h>

#include <string>

#include "remote_support/gateway/RmtHttpResponseReader.h"

namespace {

struct Outcome {
  bool done = false;
  bool failed = false;
  std::string error;
  int status = 0;
  std::string body;
  std::size_t used = 0;
};

// Feeds the text whole, or one byte at a time.
Outcome Read(const std::string& text, bool byteByByte, TRmtHttpLimits limits = {}, bool closeAtEnd = false) {
  TRmtHttpResponseReader r(limits);
  r.Reset();
  Outcome o;
  if (byteByByte) {
    for (char c : text) {
      // Stops at the first final state, so bytes after the end of a response are not offered to
      // the reader.
      if (r.Done() || r.Failed()) break;
      o.used += r.Feed(&c, 1);
    }
  } else {
    o.used = r.Feed(text.data(), text.size());
  }
  // Stands for the peer closing the connection. A response with neither a length nor chunks has no
  // other end, so it is complete only after this call.
  if (closeAtEnd) r.FeedEnd();
  o.done = r.Done();
  o.failed = r.Failed();
  o.error = r.Error();
  o.status = r.Response().StatusCode();
  // The body is taken only from a finished reader; after a failure it stays empty.
  if (o.done) o.body = r.TakeBody();
  return o;
}

}  // namespace

TEST(RmtHttpResponseReader, GoodResponses) {
  struct Case {
    const char* name;
    std::string text;
    int status;
    std::string body;
    bool closeAtEnd;
  };
  // The chunked case joins 3 and 2 bytes into "abcde", passing over the chunk extension and the
  // trailer line. The binary case gives its size, 38 header bytes plus 3 of body, because a string
  // built from a plain literal would end at the first zero.
  const Case cases[] = {
      {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello", false},
      {"length with blanks", "HTTP/1.1 200 OK\r\nCONTENT-LENGTH:   3 \r\n\r\nabc", 200, "abc", false},
      {"empty body", "HTTP/1.1 410 Gone\r\nContent-Length: 0\r\n\r\n", 410, "", false},
      {"no-content status", "HTTP/1.1 204 No Content\r\n\r\n", 204, "", false},
      {"chunked",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;x=y\r\nde\r\n0\r\nT: 1\r\n\r\n",
       200, "abcde", false},
      {"interim 100 first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz", 200,
       "z", false},
      {"body to the close", "HTTP/1.1 200 OK\r\n\r\nuntil close", 200, "until close", true},
      {"binary body with zeros", std::string("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n\0\r\0", 41), 200,
       std::string("\0\r\0", 3), false},
  };
  for (const Case& c : cases) {
    // Feeding single bytes splits line ends, numbers and chunk borders across calls, so the reader
    // has to keep its place between them.
    for (bool bytes : {false, true}) {
      const Outcome o = Read(c.text, bytes, {}, c.closeAtEnd);
      EXPECT_TRUE(o.done) << c.name << (bytes ? " (bytes)" : "") << ": " << o.error;
      EXPECT_EQ(o.status, c.status) << c.name;
      EXPECT_EQ(o.body, c.body) << c.name;
    }
  }
}

TEST(RmtHttpResponseReader, UntrustedRepliesFailCleanly) {
  TRmtHttpLimits small;
  small.MaxHeader = 256;
  small.MaxBody = 1000;
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  // No case signals the end of the connection, so the bytes alone must cause the failure. A
  // declared length of 1001 is refused before any body arrives, and the 400-character header
  // before its closing blank line is seen. The chunk size beyond 64 bits has 21 significant hex
  // digits where 16 fit, and must be reported as too large, not wrapped to a smaller number.
  const Case cases[] = {
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n",
       "Invalid Content-Length in the response."},
      {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n",
       "Invalid Content-Length in the response."},
      {"two lengths in one", "HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\n\r\n",
       "Invalid Content-Length in the response."},
      {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\n",
       "Response body too large."},
      {"length past the cap", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n", "Response body too large."},
      {"header block too long", "HTTP/1.1 200 OK\r\nX: " + std::string(400, 'a'),
       "Response header too long."},
      {"chunk past the cap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFF\r\n",
       "Response body too large."},
      {"chunk size past 64 bits",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n02" + std::string(20, 'd') + "\r\n",
       "Response body too large."},
      {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
       "Invalid chunk size in the response."},
      {"control character in the chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\x11\r\n",
       "Invalid chunk size in the response."},
      {"chunk not closed", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n",
       "Chunk not closed in the response."},
      {"unknown encoding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n",
       "Unsupported transfer encoding in the response."},
      {"no status line", "hello there\r\n\r\n", "Malformed status line in the response."},
      {"status out of range", "HTTP/1.1 999 What\r\n\r\n", "Malformed status line in the response."},
      {"body to the close past the cap", "HTTP/1.1 200 OK\r\n\r\n" + std::string(1001, 'x'),
       "Response body too large."},
  };
  for (const Case& c : cases) {
    const Outcome o = Read(c.text, false, small);
    EXPECT_TRUE(o.failed) << c.name;
    EXPECT_EQ(o.error, c.error) << c.name;
    EXPECT_TRUE(o.body.empty()) << c.name;
  }
}

TEST(RmtHttpResponseReader, StopsAtTheEndOfTheResponse) {
  const std::string one = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
  TRmtHttpResponseReader r;
  r.Reset();
  const std::string both = one + "HTTP/1.1 200 OK\r\n";
  // The return value counts the bytes used, which tells the caller where the next response begins.
  EXPECT_EQ(r.Feed(both.data(), both.size()), one.size());
  EXPECT_TRUE(r.Done());
  EXPECT_TRUE(r.CloseAfter());

  TRmtHttpResponseReader cut;
  cut.Reset();
  const std::string part = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc";
  cut.Feed(part.data(), part.size());
  // Only 3 of the 10 announced bytes came, so here the close is an error, unlike for a body
  // without a length.
  cut.FeedEnd();
  EXPECT_TRUE(cut.Failed());
  EXPECT_EQ(cut.Error(), "Connection closed before the response was complete.");
}
