/*
 * Keeps up to five CHAP name/secret pairs in a fixed table, where an empty name marks a free
 * entry, and computes the CHAP response with OpenSSL's MD5. Add fills the first free entry, Clear
 * frees them all, and First returns the secret at index zero.
 */
#include "probe/ppp/secrets.h"

#include <openssl/evp.h>

#include <algorithm>

namespace ratimo::probe {

int ChapSecrets::Add(std::string_view name, std::span<const std::uint8_t> secret) {
  if (name.empty() || name.size() > kMaxName || secret.size() > kMaxSecret) return auth_error::kInvalidParameter;
  // Names are not compared, so adding a name that is already present takes another free entry.
  auto free = std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.name.empty(); });
  if (free == entries_.end()) return auth_error::kTableFull;
  *free = Entry{std::string(name), std::vector<std::uint8_t>(secret.begin(), secret.end())};
  return 0;
}

std::optional<std::span<const std::uint8_t>> ChapSecrets::First() const {
  if (entries_[0].name.empty()) return std::nullopt;
  return std::span<const std::uint8_t>(entries_[0].secret);
}

std::array<std::uint8_t, 16> ChapDigest(std::uint8_t identifier, std::span<const std::uint8_t> secret,
                                        std::span<const std::uint8_t> challenge) {
  std::array<std::uint8_t, 16> digest{};
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  unsigned int size = 0;
  // If any OpenSSL step fails, Final is skipped and the value-initialised digest comes back all
  // zero.
  if (context && EVP_DigestInit_ex(context, EVP_md5(), nullptr) == 1 &&
      EVP_DigestUpdate(context, &identifier, 1) == 1 &&
      EVP_DigestUpdate(context, secret.data(), secret.size()) == 1 &&
      EVP_DigestUpdate(context, challenge.data(), challenge.size()) == 1)
    EVP_DigestFinal_ex(context, digest.data(), &size);
  EVP_MD_CTX_free(context);
  return digest;
}

}  // namespace ratimo::probe
