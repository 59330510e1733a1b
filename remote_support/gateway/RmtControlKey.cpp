/*
 * Builds and checks control codes; both directions share RmtControlKeyCheck, so the weighting must
 * change for both ends together.
 */
#include "remote_support/gateway/RmtControlKey.h"

#include "remote_support/gateway/RmtRandom.h"

int RmtControlKeyCheck(std::string_view randomDigits) {
  int sum = 7 * static_cast<int>(randomDigits.size());
  int i = 1;
  // For "12345" the sum is 35 + 1 + 4 + 9 + 16 + 25 = 90; with counter 7 the code becomes
  // "900712345".
  for (char c : randomDigits) sum += i++ * (c - '0');
  return sum % 100;
}

std::string RmtMakeControlKey(int counter) {
  const int count = 5 + RmtRandomBelow(5);
  std::string random;
  for (int i = 0; i < count; ++i) random.push_back(static_cast<char>('0' + RmtRandomBelow(10)));
  const int check = RmtControlKeyCheck(random);
  std::string key;
  key.push_back(static_cast<char>('0' + check / 10));
  key.push_back(static_cast<char>('0' + check % 10));
  key.push_back(static_cast<char>('0' + counter / 10 % 10));
  key.push_back(static_cast<char>('0' + counter % 10));
  return key + random;
}

bool RmtControlKeyValid(std::string_view key) {
  // Four leading digits plus 5 to 9 random ones.
  if (key.size() < 9 || key.size() > 13) return false;
  for (char c : key)
    if (c < '0' || c > '9') return false;
  const int counter = (key[2] - '0') * 10 + (key[3] - '0');
  if (counter < 1) return false;
  const int check = (key[0] - '0') * 10 + (key[1] - '0');
  return check == RmtControlKeyCheck(key.substr(4));
}
