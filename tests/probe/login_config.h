// The PPP configuration the wizard sends before a test login: PAP and/or CHAP for the account,
// MRU 1492, an address and both DNS servers from the peer.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "probe/api/probe_library.h"

namespace ratimo::test {

// PppInit must come first, and ASSERT_EQ returns from the function if it fails; the later
// PppConfig calls use EXPECT_EQ, so one refused option is reported with its code in hex and the
// rest are still sent.
inline void ConfigureLogin(probe::ProbeLibrary& probe, PppEventCallback events, const char* user,
                           const char* password, bool pap, bool chap) {
  ASSERT_EQ(probe.PppInit(events), 0);
  auto config = [&](std::uint32_t code, std::uint32_t size = 0, const void* payload = nullptr) {
    PppConfigRequest request{code, size, payload};
    EXPECT_EQ(probe.PppConfig(&request), 0) << std::hex << code;
  };
  if (pap) {
    PapUserRecord account{};
    // The record is zero-initialised and at most size-1 bytes are copied, so the field always ends
    // in a NUL; a longer user or password is cut short.
    std::strncpy(account.user, user, sizeof account.user - 1);
    std::strncpy(account.password, password, sizeof account.password - 1);
    config(PPP_CONFIG_WANT_PAP);
    config(PPP_CONFIG_PAP_USER, sizeof account, &account);
  }
  if (chap) {
    char machine[101] = {};
    std::strncpy(machine, user, sizeof machine - 1);
    ChapSecretRecord secret{};
    std::strncpy(secret.name, user, sizeof secret.name - 1);
    // At most 32 bytes of the password are copied, and secretLength counts what was copied, not
    // the caller's string.
    std::strncpy(secret.secret, password, 32);
    secret.secretLength = static_cast<std::uint32_t>(std::strlen(secret.secret));
    config(PPP_CONFIG_WANT_CHAP);
    config(PPP_CONFIG_CHAP_MACHINE_NAME, sizeof machine, machine);
    config(PPP_CONFIG_CHAP_ADD_SECRET, sizeof secret, &secret);
  }
  // The MRU goes to PppConfig as a 4-byte payload; the option codes after it carry no payload.
  const std::uint32_t mru = 1492;
  config(PPP_CONFIG_MRU, 4, &mru);
  config(PPP_CONFIG_IP_ADDRESS);
  config(PPP_CONFIG_PRIMARY_DNS);
  config(PPP_CONFIG_SECONDARY_DNS);
}

}  // namespace ratimo::test
