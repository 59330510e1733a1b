/*
 * Wipes one session's handshake state back to the start, and derives each new control key from a
 * counter that is advanced first and stored beside it.
 */
#include "remote_support/gateway/TRmtCryptClient.h"

#include "remote_support/gateway/RmtControlKey.h"

void TRmtCryptClient::Reset() {
  HaveHello = false;
  HaveStart = false;
  ControlCounter = 0;
  ClientHello.clear();
  ServerHello.clear();
  ClientKey.clear();
  ServerKey.clear();
  ControlKey.clear();
  ReadCipher.reset();
  WriteCipher.reset();
}

const std::string& TRmtCryptClient::NewControlKey() {
  ControlCounter = RmtNextCounter(ControlCounter);
  ControlKey = RmtMakeControlKey(ControlCounter);
  return ControlKey;
}
