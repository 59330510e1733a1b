#pragma once
// Salted PBKDF2-HMAC-SHA256 digests of passwords, kept as
// "pbkdf2-sha256$<iterations>$<salt hex>$<digest hex>"; a password is never
// stored in clear. Verification runs in constant time over the digest.

#include <string>

std::string MakePasswordDigest(const std::string& APassword);
// False for an empty or malformed digest.
bool VerifyPasswordDigest(const std::string& APassword, const std::string& ADigest);
