// Developer tool: checks the code text and the stream cipher from a shell.
//   rmtcode code            reads code text, writes it again (a round trip)
//   rmtcode text            reads code text, writes the value's text form
//   rmtcode crypt KEY       enciphers standard input
//   rmtcode decrypt KEY     deciphers standard input

#include <iostream>
#include <iterator>
#include <string>

#include "platform/Exceptions.h"
#include "remote_support/TRmtCrypt.h"
#include "remote_support/TRmtValue.h"

namespace {

std::string ReadAll() {
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

int Usage() {
  std::cerr << "usage: rmtcode code | text | crypt KEY | decrypt KEY  (standard input to standard output)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  try {
    std::string out;
    if (command == "code" && argc == 2) {
      out = TRmtValue::CreateFromCode(ReadAll())->toCodeText();
    } else if (command == "text" && argc == 2) {
      out = TRmtValue::CreateFromCode(ReadAll())->AsString();
    } else if (command == "crypt" && argc == 3) {
      out = CryptString(ReadAll(), argv[2]);
    } else if (command == "decrypt" && argc == 3) {
      out = DeCryptString(ReadAll(), argv[2]);
    } else {
      return Usage();
    }
    std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
    return 0;
  } catch (const Exception& e) {
    std::cerr << "rmtcode: " << e.Message() << "\n";
    return 1;
  }
}
