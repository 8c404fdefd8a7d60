/* LineProbe3: tests a DSL access line over one Ethernet interface with its own PPPoE and PPP.
 * The caller owns every buffer it passes; pointers handed to callbacks point into the library
 * and are valid only during the call. Callback contexts and event values that carry pointers
 * are pointer-sized. Functions of one group must not run concurrently. The record last given to
 * DSL2PADxTest or PPPRunTest stays in use after the call (late replies land in it, the session's
 * frames are built from it) until the next such call or DSL2CheckDeInit: keep it alive until then. */
#ifndef LINEPROBE3_H
#define LINEPROBE3_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LINEPROBE3_API __attribute__((visibility("default")))

/* PPPoE codes: the code argument of DSL2PADxTest (PADI, PADR, PADT; only the low byte counts)
 * and the record's code on return (PADO, PADS, PADT, or a session frame). */
enum {
  PADX_CODE_SESSION = 0x00,
  PADX_CODE_PADO = 0x07,
  PADX_CODE_PADI = 0x09,
  PADX_CODE_PADR = 0x19,
  PADX_CODE_PADS = 0x65,
  PADX_CODE_PADT = 0xA7
};

/* PPPoE tag types: the type of a filled PadxTag slot. */
enum {
  PADX_TAG_SERVICE_NAME = 0x0101,
  PADX_TAG_AC_NAME = 0x0102,
  PADX_TAG_HOST_UNIQ = 0x0103,
  PADX_TAG_AC_COOKIE = 0x0104,
  PADX_TAG_RELAY_SESSION_ID = 0x0110,
  PADX_TAG_SERVICE_NAME_ERROR = 0x0201,
  PADX_TAG_AC_SYSTEM_ERROR = 0x0202,
  PADX_TAG_GENERIC_ERROR = 0x0203
};

/* Results of DSL2CheckInit and DSL2PADxTest. Two share -2: each belongs to its own call, so the
 * call that returned it says which is meant. */
enum {
  PADX_RESULT_OK = 0,
  PADX_RESULT_NO_MAC_ADDRESS = -2,     /* DSL2CheckInit: the adapter's address cannot be read */
  PADX_RESULT_NOT_OPEN = -2,           /* DSL2PADxTest: no adapter is open */
  PADX_RESULT_CANNOT_OPEN = -3,
  PADX_RESULT_NO_EVENT = -4,           /* not produced on this system; kept for callers' tables */
  PADX_RESULT_NO_RECEIVE_BUFFERS = -6, /* not produced on this system; kept for callers' tables */
  PADX_RESULT_CANNOT_RECEIVE = -7,
  PADX_RESULT_LINK_DOWN = -11,
  PADX_RESULT_TAGS_TOO_LONG = -12,
  PADX_RESULT_SEND_FAILED = -13,
  PADX_RESULT_REFUSED = -14            /* null record, unknown code, or a PPP test is running */
};

/* One PPPoE tag as received: the value is not terminated, its length is `length`. */
typedef struct PadxTag {
  uint16_t type;
  uint16_t length;
  uint8_t value[256];
} PadxTag;

enum { PADX_SERVICE_NAME_SLOTS = 16 };

/* The caller-owned discovery and session record. Numbers are in the machine's byte order. */
typedef struct PadxRecord {
  PadxTag hostUniq;                                 /* PADX_TAG_HOST_UNIQ once received */
  PadxTag acName;                                   /* PADX_TAG_AC_NAME once received */
  PadxTag serviceNames[PADX_SERVICE_NAME_SLOTS];    /* filled slots have PADX_TAG_SERVICE_NAME */
  PadxTag acCookie;                                 /* echoed in the next PADR */
  PadxTag relaySessionId;                           /* echoed in the next PADR */
  PadxTag error;                                    /* one of the three error tag types */
  uint8_t acAddress[6];                             /* the access concentrator */
  uint16_t sessionId;
  /* On return the PADX_CODE_* of the last frame received; on entry to a PADI or PADR the
   * number of replies to wait for. */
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

/* Results of PPPInit, PPPConfig and PPPRunTest. */
enum { PPP_RESULT_OK = 0, PPP_RESULT_FAILED = -1 };

/* PppEventCallback(event, detail, value): the events. */
enum {
  PPP_EVENT_LCP_OPTION = 1,          /* detail: PPP_LCP_OPTION_*; value: the negotiated value */
  PPP_EVENT_NEGOTIATION_STATUS = 2,  /* detail: PPP_STATUS_* */
  PPP_EVENT_ADDRESS = 3,             /* detail: PPP_ADDRESS_*; value: pointer to 4 bytes, network order */
  PPP_EVENT_SERVER_MESSAGE = 4,      /* detail: length; value: pointer to the text, not terminated */
  PPP_EVENT_SESSION_FRAME = 5,       /* a session frame of the current session arrived */
  PPP_EVENT_PHASE = 6,               /* detail: PPP_PHASE_* */
  PPP_EVENT_SERVER_TEXT = 7          /* CHAP Challenge; detail: name length; value: pointer to the terminated name */
};

/* Details of PPP_EVENT_LCP_OPTION: the LCP option numbers. */
enum {
  PPP_LCP_OPTION_MRU = 1,
  PPP_LCP_OPTION_AUTHENTICATION = 3,              /* value: PPP_PROTOCOL_PAP or PPP_PROTOCOL_CHAP */
  PPP_LCP_OPTION_PROTOCOL_COMPRESSION = 7,        /* value 1; also a PPP_CONFIG_LCP_OPTION payload */
  PPP_LCP_OPTION_ADDRESS_CONTROL_COMPRESSION = 8  /* value 1; also a PPP_CONFIG_LCP_OPTION payload */
};

/* Authentication protocols. */
enum { PPP_PROTOCOL_PAP = 0xC023, PPP_PROTOCOL_CHAP = 0xC223 };

/* Details of PPP_EVENT_NEGOTIATION_STATUS: the PPP test's result signal. */
enum {
  PPP_STATUS_NONE = 0,
  PPP_STATUS_RUN_SUCCEEDED = 0, /* the last event before PPPRunTest returns PPP_RESULT_OK */
  PPP_STATUS_SUCCESS = 1,       /* the network layer is up */
  PPP_STATUS_ABORTED = 3,       /* the peer terminated the link */
  PPP_STATUS_TIMED_OUT = 4,     /* PPPRunTest's time limit passed, or the link's Terminate-Requests went unanswered */
  PPP_STATUS_FINAL = 5          /* authentication failed */
};

/* Details of PPP_EVENT_PHASE. */
enum {
  PPP_PHASE_LCP_START = 1, /* value: the authentication protocol the probe will accept */
  PPP_PHASE_LCP_SUCCESS = 2,
  PPP_PHASE_LCP_FAILURE = 3, /* the peer sent a Terminate-Request */
  PPP_PHASE_PAP_START = 4,
  PPP_PHASE_PAP_SUCCESS = 5,
  PPP_PHASE_PAP_FAILURE = 6,
  PPP_PHASE_CHAP_START = 7,
  PPP_PHASE_CHAP_SUCCESS = 8,
  PPP_PHASE_CHAP_FAILURE = 9,
  PPP_PHASE_IPCP_START = 10,
  PPP_PHASE_IPCP_SUCCESS = 11, /* after the four PPP_EVENT_ADDRESS reports */
  PPP_PHASE_IPCP_NO_ADDRESS = 12 /* IPCP opened without an address or DNS server: the caller's verdict, never sent */
};

/* Details of PPP_EVENT_ADDRESS. */
enum {
  PPP_ADDRESS_LOCAL = 1,
  PPP_ADDRESS_PEER = 2,
  PPP_ADDRESS_PRIMARY_DNS = 3,
  PPP_ADDRESS_SECONDARY_DNS = 4
};

/* HttpStatusCallback(context, status): the status's low 16 bits; with HTTP_STATUS_PROGRESS the
 * high 16 bits hold the percent of the current document stored. Every started transfer ends
 * with exactly one of FINISHED, FAILED, TIMED_OUT or ABORTED. */
enum {
  HTTP_STATUS_FINISHED = 0, /* every document fetched, each answered with 200 */
  HTTP_STATUS_CONNECTED = 1,
  HTTP_STATUS_PROGRESS = 2,
  HTTP_STATUS_FAILED = 0x8001, /* another final status than 200, or the connection failed */
  HTTP_STATUS_TIMED_OUT = 0x8002, /* no data for 10 seconds */
  HTTP_STATUS_ABORTED = 0x8004    /* http_abort */
};

/* Results of download_url and post_testreport; only a started transfer calls back. */
enum {
  HTTP_RESULT_STARTED = 0,
  HTTP_RESULT_NOT_STARTED = 14, /* out of memory, no stack, no download folder, no connection */
  HTTP_RESULT_BAD_URL = 87,
  HTTP_RESULT_NOT_RESOLVED = 0x8003
};

/* http_set_user_agent takes 1 to this many characters. */
enum { HTTP_USER_AGENT_LIMIT = 255 };

/* On the receive thread, for every discovery answer stored in the current record (the one of the
 * running DSL2PADxTest or PPPRunTest), and for every PADT: a PADT for a session other than the
 * current record's (an earlier PADR's, or another concentrator's) arrives in a copy of the record
 * that names that session and its concentrator; the current record keeps its own session. */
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
