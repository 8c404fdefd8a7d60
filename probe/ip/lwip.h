// The packaged lwIP headers the probe uses, with the library's own configuration: struct
// layouts must match the shared library, so no lwipopts.h of ours is ever added.
#pragma once
#include <lwip/init.h>
#include <lwip/ip4.h>
#include <lwip/ip4_frag.h>
#include <lwip/netif.h>
#include <lwip/pbuf.h>
#include <lwip/priv/tcp_priv.h>
#include <lwip/tcp.h>
#include <lwip/udp.h>
