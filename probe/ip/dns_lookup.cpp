#include "probe/ip/dns_lookup.h"

#include <vector>

#include "probe/ip/dns_message.h"
#include "probe/ip/lwip.h"

namespace ratimo::probe {
namespace {

struct Waiter {
  IpStack& stack;
  const std::vector<std::uint8_t>& query;
  bool answered = false;
  std::optional<std::uint32_t> address;
};

// Runs on the stack's worker thread with the lock held.
void OnReply(void* arg, struct udp_pcb*, struct pbuf* p, const ip_addr_t*, u16_t) {
  auto& waiter = *static_cast<Waiter*>(arg);
  std::vector<std::uint8_t> message(p->tot_len);
  pbuf_copy_partial(p, message.data(), p->tot_len, 0);
  pbuf_free(p);
  const auto reply = dns::DecodeReply(message, waiter.query);
  if (reply.kind == dns::ReplyKind::kOtherQuery || waiter.answered) return;
  waiter.answered = true;
  if (reply.kind == dns::ReplyKind::kAddress) waiter.address = reply.address;
  waiter.stack.WakeWaiters();
}

// One query to one server; the control block lives only for this exchange.
std::optional<std::uint32_t> Ask(IpStack& stack, std::uint32_t server, const std::vector<std::uint8_t>& query) {
  Waiter waiter{stack, query, false, std::nullopt};
  IpStack::Guard guard(stack);
  if (!stack.Running()) return std::nullopt;
  struct udp_pcb* pcb = udp_new();
  if (!pcb) return std::nullopt;
  ip_addr_t to;
  ip_addr_set_ip4_u32_val(to, server);
  struct pbuf* p = pbuf_alloc(PBUF_TRANSPORT, static_cast<u16_t>(query.size()), PBUF_RAM);
  if (p && udp_connect(pcb, &to, dns::kServerPort) == ERR_OK) {
    udp_recv(pcb, &OnReply, &waiter);
    pbuf_take(p, query.data(), static_cast<u16_t>(query.size()));
    if (udp_send(pcb, p) == ERR_OK)
      guard.WaitUntil(std::chrono::steady_clock::now() + kDnsWait,
                      [&] { return waiter.answered || !stack.Running(); });
  }
  if (p) pbuf_free(p);
  udp_remove(pcb);
  return waiter.address;
}

}  // namespace

std::optional<std::uint32_t> DnsLookup(IpStack& stack, std::string_view host) {
  const auto query = dns::EncodeQuery(host, dns::kQueryId);
  if (!query) return std::nullopt;
  IpStack::Config config;
  {
    IpStack::Guard guard(stack);
    config = stack.Configuration();
  }
  for (const std::uint32_t server : {config.primaryDns, config.secondaryDns}) {
    if (server == 0) continue;
    if (auto address = Ask(stack, server, *query)) return address;
  }
  return std::nullopt;
}

}  // namespace ratimo::probe
