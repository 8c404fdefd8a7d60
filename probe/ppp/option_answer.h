// The answer to a peer's Configure-Request, gathered option by option: it starts as an Ack;
// a worse verdict (Nak over Ack, Reject over Nak) drops what was gathered and raises the code;
// options of the answer's code are kept in the order received.
#pragma once
#include <span>
#include <vector>

#include "probe/ppp/fsm.h"
#include "probe/wire/lcp.h"

namespace ratimo::probe {

class OptionAnswer {
 public:
  void Ack(std::span<const std::uint8_t> option) { Add(wire::cp::kConfigureAck, option); }
  // `requested` is the option as the peer sent it, for turning the Nak into a Reject.
  void Nak(std::span<const std::uint8_t> suggestion, std::span<const std::uint8_t> requested) {
    Add(wire::cp::kConfigureNak, suggestion);
    if (code_ == wire::cp::kConfigureNak) requested_.insert(requested_.end(), requested.begin(), requested.end());
  }
  void Reject(std::span<const std::uint8_t> option) { Add(wire::cp::kConfigureReject, option); }

  std::uint8_t code() const { return code_; }
  FsmProtocol::Answer Finish() const { return {code_, options_}; }
  // The Nak as a Reject of the options it concerned.
  FsmProtocol::Answer AsReject() const {
    if (requested_.empty()) return Finish();
    return {wire::cp::kConfigureReject, requested_};
  }

 private:
  void Add(std::uint8_t code, std::span<const std::uint8_t> option) {
    if (code < code_) return;
    if (code > code_) {
      code_ = code;
      options_.clear();
      requested_.clear();
    }
    options_.insert(options_.end(), option.begin(), option.end());
  }

  std::uint8_t code_ = wire::cp::kConfigureAck;
  std::vector<std::uint8_t> options_;
  std::vector<std::uint8_t> requested_;
};

}  // namespace ratimo::probe
