/*
 * Applies one configuration request from the library's caller to the negotiation settings. It
 * handles the CHAP secrets and machine name, the IPCP values to ask for, Van Jacobson compression,
 * the authentication and MRU wanted from the peer, and the PAP user. A payload is refused unless
 * its declared size matches the expected type exactly. Each case returns PPP_RESULT_OK or
 * PPP_RESULT_FAILED, and any unknown code fails.
 */
#include "probe/ppp/config_request.h"

#include <cstring>
#include <string>
#include <string_view>

#include "probe/core/trace.h"
#include "probe/wire/ipcp.h"
#include "probe/wire/lcp.h"
#include "probe/wire/ppp.h"
#include "probe/wire/pppoe.h"

namespace ratimo::probe {

namespace {

namespace proto = wire::ppp;

template <typename T>
const T* Payload(const PppConfigRequest& request, std::uint32_t size) {
  // A payload is used only with the exact expected size and a non-null pointer; past that, the
  // cast reads it with no further check.
  if (request.size != size || !request.payload) return nullptr;
  return static_cast<const T*>(request.payload);
}

// The machine name's payload: the name and its terminator.
constexpr std::size_t kMachineNameSize = ChapSecrets::kMaxName + 1;

// Traces the error code in hex through the given format and always returns failure.
int Refused(const char* trace, int error) {
  Trace(TraceLevel::kError, trace, static_cast<unsigned>(error));
  return PPP_RESULT_FAILED;
}

}  // namespace

int ApplyConfigRequest(const PppConfigRequest& request, const PppSettings& settings) {
  LcpSide& lcpRemote = settings.lcp.remote;
  IpcpSide& ipcpLocal = settings.ipcp.local;
  constexpr auto kAuthBit = OptionBit(wire::lcp::kAuthentication);
  constexpr auto kMruBit = OptionBit(wire::lcp::kMru);
  switch (request.code) {
    case PPP_CONFIG_CHAP_ADD_SECRET: {
      const auto* record = Payload<ChapSecretRecord>(request, sizeof(ChapSecretRecord));
      if (!record) return PPP_RESULT_FAILED;
      // The declared secret length is bounded before it sizes the span passed to Add.
      if (record->secretLength > ChapSecrets::kMaxSecret)
        return Refused("at_chap_add_secret failed. [Error 0x%X]\n", auth_error::kInvalidParameter);
      // The name is read up to its terminator or the end of the field, so an unterminated name is
      // still bounded.
      const std::string_view name(record->name, strnlen(record->name, sizeof record->name));
      const auto* secret = reinterpret_cast<const std::uint8_t*>(record->secret);
      if (const int error = settings.chap.Secrets().Add(name, {secret, record->secretLength}))
        return Refused("at_chap_add_secret failed. [Error 0x%X]\n", error);
      return PPP_RESULT_OK;
    }
    case PPP_CONFIG_CHAP_CLEAR_SECRETS:
      settings.chap.Secrets().Clear();
      return PPP_RESULT_OK;
    case PPP_CONFIG_CHAP_MACHINE_NAME: {
      const auto* name = Payload<char>(request, kMachineNameSize);
      if (!name) return PPP_RESULT_FAILED;
      const std::size_t length = strnlen(name, kMachineNameSize);
      // strnlen returns kMaxName + 1 only when the payload holds no terminator, and that case is
      // refused.
      if (length > ChapSecrets::kMaxName)
        return Refused("at_chap_machine_name failed. [Error 0x%X]\n", auth_error::kInvalidParameter);
      settings.chap.SetMachineName(std::string(name, length));
      return PPP_RESULT_OK;
    }
    case PPP_CONFIG_IP_ADDRESS:
    case PPP_CONFIG_PRIMARY_DNS:
    case PPP_CONFIG_SECONDARY_DNS: {
      const std::uint8_t bit = request.code == PPP_CONFIG_IP_ADDRESS    ? ipcp_bit::kIpAddress
                               : request.code == PPP_CONFIG_PRIMARY_DNS ? ipcp_bit::kPrimaryDns
                                                                         : ipcp_bit::kSecondaryDns;
      // Each of the three codes resets only its own wanted value to 0 and sets only its own bit,
      // so separate calls add up.
      if (bit == ipcp_bit::kIpAddress) ipcpLocal.want.address = 0;
      if (bit == ipcp_bit::kPrimaryDns) ipcpLocal.want.primaryDns = 0;
      if (bit == ipcp_bit::kSecondaryDns) ipcpLocal.want.secondaryDns = 0;
      ipcpLocal.want.negotiate |= bit;
      ipcpLocal.will |= ipcp_bit::kAcceptSuggestion;
      return PPP_RESULT_OK;
    }
    case PPP_CONFIG_VJ_COMPRESSION:
      ipcpLocal.want.compression = wire::ipcp::kVanJacobson;
      // The highest slot ID is one less than the slot count, because slot IDs start at zero.
      ipcpLocal.want.maxSlotId = kVjSlots - 1;
      ipcpLocal.want.negotiate |= ipcp_bit::kCompression;
      ipcpLocal.will |= ipcp_bit::kCompression;
      return PPP_RESULT_OK;
    case PPP_CONFIG_WANT_CHAP:
      lcpRemote.will |= lcp_will::kChapMd5;
      lcpRemote.want.negotiate |= kAuthBit;
      lcpRemote.want.authentication = proto::kChap;
      lcpRemote.want.chapAlgorithm = wire::lcp::kChapMd5;
      return PPP_RESULT_OK;
    case PPP_CONFIG_MRU: {
      const auto* mru = Payload<std::uint32_t>(request, 4);
      if (!mru) return PPP_RESULT_FAILED;
      if (*mru < wire::lcp::kMinMru || *mru > wire::lcp::kMaxMru)
        return Refused("at_lcp_want_mru, REMOTE_HOST failed. [Error 0x%X]\n", auth_error::kInvalidParameter);
      lcpRemote.want.mru = static_cast<std::uint16_t>(*mru);
      // An MRU equal to kPppMtu clears the option bit, and any other accepted value sets it;
      // asking a different value and then kPppMtu leaves the bit clear.
      if (*mru == wire::pppoe::kPppMtu) lcpRemote.want.negotiate &= static_cast<std::uint16_t>(~kMruBit);
      else lcpRemote.want.negotiate |= kMruBit;
      lcpRemote.will |= lcp_will::kAnyMru;
      return PPP_RESULT_OK;
    }
    case PPP_CONFIG_LCP_OPTION: {
      const auto* option = Payload<std::uint32_t>(request, 4);
      if (!option) return PPP_RESULT_FAILED;
      // Only protocol compression and address/control compression are accepted here, and they are
      // asked for on the local side, unlike the MRU and authentication, which are wanted from the
      // remote.
      if (*option != wire::lcp::kProtocolCompression && *option != wire::lcp::kAddressControlCompression)
        return Refused("at_lcp_want_option failed. [Error 0x%X]\n", auth_error::kInvalidParameter);
      settings.lcp.local.want.negotiate |= OptionBit(*option);
      return PPP_RESULT_OK;
    }
    case PPP_CONFIG_WANT_PAP:
      lcpRemote.will |= lcp_will::kPap;
      // PAP becomes the wanted method only when CHAP is not already wanted, so CHAP wins whatever
      // the order of the two calls, while will still allows PAP.
      if (lcpRemote.want.authentication != proto::kChap) {
        lcpRemote.want.negotiate |= kAuthBit;
        lcpRemote.want.authentication = proto::kPap;
      }
      return PPP_RESULT_OK;
    case PPP_CONFIG_PAP_USER: {
      const auto* user = Payload<PapUserRecord>(request, sizeof(PapUserRecord));
      if (!user) return PPP_RESULT_FAILED;
      settings.pap.SetUser(user->user, user->password);
      return PPP_RESULT_OK;
    }
    default:
      return PPP_RESULT_FAILED;
  }
}

}  // namespace ratimo::probe
