#pragma once
// The encryption state of one gateway session: the HELLO and START keys,
// the control code of the last request and the two running ciphers.

#include <memory>
#include <string>

#include "remote_support/TRmtCrypt.h"
#include "remote_support/TRmtValueObject.h"

class TRmtCryptClient : public TRmtObject {
 public:
  bool HaveHello = false;
  bool HaveStart = false;
  int ControlCounter = 0;
  std::string ClientHello;
  std::string ServerHello;
  std::string ClientKey;
  std::string ServerKey;
  std::string ControlKey;
  std::unique_ptr<TRmtCrypt> ReadCipher;
  std::unique_ptr<TRmtCrypt> WriteCipher;

  // Clears both flags, the counter and the keys, and frees both ciphers.
  void Reset();
  // Advances the counter and makes a fresh ControlKey.
  const std::string& NewControlKey();
};
