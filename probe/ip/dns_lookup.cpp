#include "probe/ip/dns_lookup.h"

#include <array>
#include <vector>

#include "probe/ip/dns_message.h"
#include "probe/ip/lwip.h"

namespace ratimo::probe {
namespace {

// One lookup: one control block for every query, so that a reply to an earlier query (to
// either server) is taken while a later one is awaited.
struct Exchange {
  IpStack& stack;
  const std::vector<std::uint8_t>& query;
  std::array<std::uint32_t, 2> servers;  // 0: none
  std::array<bool, 2> answered{};        // the server replied without an address
  std::optional<std::uint32_t> address;

  bool Done() const {
    if (address || !stack.Running()) return true;
    for (std::size_t i = 0; i < servers.size(); ++i)
      if (servers[i] != 0 && !answered[i]) return false;
    return true;
  }
};

// Runs on the stack's worker thread with the lock held.
void OnReply(void* arg, struct udp_pcb*, struct pbuf* p, const ip_addr_t* from, u16_t port) {
  auto& exchange = *static_cast<Exchange*>(arg);
  std::vector<std::uint8_t> message(p->tot_len);
  pbuf_copy_partial(p, message.data(), p->tot_len, 0);
  pbuf_free(p);
  if (port != dns::kServerPort || exchange.address) return;
  const auto reply = dns::DecodeReply(message, exchange.query);
  if (reply.kind == dns::ReplyKind::kOtherQuery) return;
  for (std::size_t i = 0; i < exchange.servers.size(); ++i) {
    if (exchange.servers[i] == 0 || exchange.servers[i] != ip4_addr_get_u32(ip_2_ip4(from))) continue;
    if (reply.kind == dns::ReplyKind::kAddress) exchange.address = reply.address;
    // The same server as both primary and secondary has answered for both.
    exchange.answered[i] = true;
  }
  exchange.stack.WakeWaiters();
}

// Sends the query to one server; false when it cannot be sent.
bool Send(struct udp_pcb* pcb, std::uint32_t server, const std::vector<std::uint8_t>& query) {
  struct pbuf* p = pbuf_alloc(PBUF_TRANSPORT, static_cast<u16_t>(query.size()), PBUF_RAM);
  if (!p) return false;
  pbuf_take(p, query.data(), static_cast<u16_t>(query.size()));
  ip_addr_t to;
  ip_addr_set_ip4_u32_val(to, server);
  const bool sent = udp_sendto(pcb, p, &to, dns::kServerPort) == ERR_OK;
  pbuf_free(p);
  return sent;
}

}  // namespace

std::optional<std::uint32_t> DnsLookup(IpStack& stack, std::string_view host) {
  const auto query = dns::EncodeQuery(host, dns::kQueryId);
  if (!query) return std::nullopt;
  IpStack::Guard guard(stack);
  if (!stack.Running()) return std::nullopt;
  const IpStack::Config& config = stack.Configuration();
  Exchange exchange{stack, *query, {config.primaryDns, config.secondaryDns}, {}, std::nullopt};
  if (exchange.Done()) return std::nullopt;
  struct udp_pcb* pcb = udp_new();
  if (!pcb) return std::nullopt;
  if (udp_bind(pcb, IP4_ADDR_ANY, 0) == ERR_OK) {
    udp_recv(pcb, &OnReply, &exchange);
    for (const auto wait : kDnsRoundWaits) {
      for (std::size_t i = 0; i < exchange.servers.size() && !exchange.Done(); ++i) {
        if (exchange.servers[i] == 0 || exchange.answered[i]) continue;
        if (Send(pcb, exchange.servers[i], *query))
          guard.WaitUntil(std::chrono::steady_clock::now() + wait, [&] { return exchange.Done() || exchange.answered[i]; });
      }
    }
  }
  udp_remove(pcb);
  return exchange.address;
}

}  // namespace ratimo::probe
