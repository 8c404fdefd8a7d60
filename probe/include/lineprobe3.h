/* LineProbe3: tests a DSL access line over one Ethernet interface with its own PPPoE and PPP.
 * The caller owns every buffer it passes; pointers handed to callbacks point into the library
 * and are valid only during the call. Callback contexts and event values that carry pointers
 * are pointer-sized. Functions of one group must not run concurrently. */
#ifndef LINEPROBE3_H
#define LINEPROBE3_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LINEPROBE3_API __attribute__((visibility("default")))

/* One PPPoE tag as received: the value is not terminated, its length is `length`. */
typedef struct PadxTag {
  uint16_t type;
  uint16_t length;
  uint8_t value[256];
} PadxTag;

enum { PADX_SERVICE_NAME_SLOTS = 16 };

/* The caller-owned discovery and session record. Numbers are in the machine's byte order. */
typedef struct PadxRecord {
  PadxTag hostUniq;                                 /* type 0x0103 once received */
  PadxTag acName;                                   /* type 0x0102 once received */
  PadxTag serviceNames[PADX_SERVICE_NAME_SLOTS];    /* filled slots have type 0x0101 */
  PadxTag acCookie;                                 /* 0x0104, echoed in the next PADR */
  PadxTag relaySessionId;                           /* 0x0110, echoed in the next PADR */
  PadxTag error;                                    /* 0x0201, 0x0202 or 0x0203 */
  uint8_t acAddress[6];                             /* the access concentrator */
  uint16_t sessionId;
  /* On return the PPPoE code of the last frame received (0x07 PADO, 0x65 PADS, 0xA7 PADT,
   * 0x00 session); on entry to a PADI or PADR the number of replies to wait for. */
  uint32_t code;
} PadxRecord;

typedef struct PppConfigRequest {
  uint32_t code;
  uint32_t size;
  const void* payload;
} PppConfigRequest;

typedef struct PapUserRecord {
  char user[128];
  char password[128];
} PapUserRecord;

typedef struct ChapSecretRecord {
  char name[101];
  char secret[35]; /* at most 32 bytes used */
  uint32_t secretLength;
} ChapSecretRecord;

/* PPPConfig codes */
enum {
  PPP_CONFIG_CHAP_ADD_SECRET = 0x00001,
  PPP_CONFIG_CHAP_CLEAR_SECRETS = 0x00002,
  PPP_CONFIG_CHAP_MACHINE_NAME = 0x00004,
  PPP_CONFIG_IP_ADDRESS = 0x00020,
  PPP_CONFIG_VJ_COMPRESSION = 0x00040,
  PPP_CONFIG_PRIMARY_DNS = 0x00080,
  PPP_CONFIG_SECONDARY_DNS = 0x00100,
  PPP_CONFIG_WANT_CHAP = 0x01000,
  PPP_CONFIG_MRU = 0x04000,
  PPP_CONFIG_LCP_OPTION = 0x08000,
  PPP_CONFIG_WANT_PAP = 0x10000,
  PPP_CONFIG_PAP_USER = 0x40000
};

typedef void (*DiscoveryCallback)(PadxRecord* record);
typedef void (*PppEventCallback)(int event, int detail, intptr_t value);
typedef void (*HttpStatusCallback)(intptr_t context, int status);

LINEPROBE3_API int DSL2CheckInit(DiscoveryCallback callback, const char* adapter, char* description,
                                 uint32_t descriptionSize);
LINEPROBE3_API int DSL2CheckDeInit(void);
LINEPROBE3_API int DSL2PADxTest(PadxRecord* record, int code, const char* serviceName, const char* hostUniq);

LINEPROBE3_API int PPPInit(PppEventCallback callback);
LINEPROBE3_API int PPPConfig(const PppConfigRequest* request);
LINEPROBE3_API int PPPRunTest(PadxRecord* record);
LINEPROBE3_API int PPPDeinit(void);

/* Addresses in network byte order. */
LINEPROBE3_API int init_ip(uint32_t address, uint32_t netmask, uint32_t gateway, uint32_t primaryDns,
                           uint32_t secondaryDns);
LINEPROBE3_API int deinit_ip(void);
LINEPROBE3_API int download_url(const char* url, HttpStatusCallback callback, intptr_t context);
LINEPROBE3_API int post_testreport(const char* url, const char* prefixLine, const char* xmlBody,
                                   HttpStatusCallback callback, intptr_t context);
LINEPROBE3_API void http_abort(void);
LINEPROBE3_API int http_set_user_agent(const char* agent);

#ifdef __cplusplus
}
static_assert(sizeof(PadxTag) == 260);
static_assert(sizeof(PadxRecord) == 5472);
static_assert(sizeof(PapUserRecord) == 256);
static_assert(sizeof(ChapSecretRecord) == 140);
#endif

#endif
