#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets' corpora: for each parser a few well-formed
inputs and the malformed kinds its checks exist for. Run from anywhere; it rewrites only the
files named here, so the inputs of past findings stay. Keep each seed small: the fuzzer
mutates them, the replay runs them in every build."""
import pathlib
import struct

TOP = pathlib.Path(__file__).resolve().parents[2]


def write(corpus, seeds):
    folder = TOP / corpus
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


def be16(*values):
    return struct.pack(f">{len(values)}H", *values)


# PPPoE discovery frames: Ethernet header, version/type, code, session, length, payload.
def pppoe(code, payload, ethertype=0x8863, session=0, padding=b"", length=None):
    header = bytes.fromhex("ffffffffffff020000000001") + be16(ethertype) + bytes([0x11, code]) + be16(session)
    return header + be16(len(payload) if length is None else length) + payload + padding


def tags(*pairs):
    return b"".join(be16(kind, len(value)) + value for kind, value in pairs)


SERVICE, AC_NAME, HOST_UNIQ, COOKIE, VENDOR, RELAY = 0x0101, 0x0102, 0x0103, 0x0104, 0x0105, 0x0110
PPPOE_SEEDS = {
    "padi": pppoe(0x09, tags((SERVICE, b""), (HOST_UNIQ, b"\x00\x00\x12\x34"))),
    "pado": pppoe(0x07, tags((AC_NAME, b"RigAC"), (SERVICE, b"internet"), (SERVICE, b""),
                             (COOKIE, bytes(range(16))), (HOST_UNIQ, b"\x00\x00\x12\x34"),
                             (RELAY, b"\x01\x02"), (VENDOR, b"\x00\x00\x0d\xe9ab"), (0x0000, b""))),
    "pado-padded": pppoe(0x07, tags((AC_NAME, b"ac")), padding=bytes(20)),
    "pads-service-name-error": pppoe(0x65, tags((0x0201, b"no such service"))),
    "padt-generic-error": pppoe(0xA7, tags((0x0203, b"session ended")), session=0x0100),
    "ac-name-longer-than-its-slot": pppoe(0x07, tags((AC_NAME, b"a" * 300))),
    "more-service-names-than-slots": pppoe(0x07, tags(*[(SERVICE, b"s%d" % i) for i in range(20)])),
    "tag-past-payload": pppoe(0x07, be16(AC_NAME, 40) + b"ac"),
    "tag-header-cut": pppoe(0x07, tags((AC_NAME, b"ac")) + b"\x01\x01"),
    "length-past-frame": pppoe(0x07, tags((AC_NAME, b"ac")), length=100),
    "session-frame": pppoe(0x00, b"\xc0\x21\x09\x01\x00\x08\x12\x34\x56\x78", ethertype=0x8864, session=0x0100),
    "other-ethertype": pppoe(0x07, tags((AC_NAME, b"ac")), ethertype=0x0800),
    "shorter-than-header": bytes(12),
}


# PPP control packets (code, identifier, length, data); the first byte picks the fuzz target's
# path: 0 LCP, 1 IPCP, 2 PAP data, 3 CHAP value, 4 protocol field and option list.
def control(path, code, identifier, data, length=None):
    return bytes([path, code, identifier]) + be16(4 + len(data) if length is None else length) + data


def option(kind, data):
    return bytes([kind, 2 + len(data)]) + data


LCP, IPCP = 0, 1
PPP_SEEDS = {
    "lcp-configure-request-pap": control(LCP, 1, 1, option(1, be16(1492)) + option(3, be16(0xC023))
                                         + option(5, b"\x12\x34\x56\x78")),
    "lcp-configure-request-chap": control(LCP, 1, 2, option(3, be16(0xC223) + b"\x05")),
    "lcp-configure-ack": control(LCP, 2, 1, option(1, be16(1400))),
    "lcp-configure-nak-mru": control(LCP, 3, 1, option(1, be16(1500))),
    "lcp-configure-reject-accm": control(LCP, 4, 1, option(2, bytes(4))),
    "lcp-echo-request": control(LCP, 9, 7, b"\x12\x34\x56\x78"),
    "lcp-terminate-request": control(LCP, 5, 3, b""),
    "lcp-option-length-zero": control(LCP, 1, 4, b"\x01\x00\x05\xd4"),
    "lcp-option-past-end": control(LCP, 1, 5, b"\x01\x08\x05\xd4"),
    "lcp-length-past-packet": control(LCP, 1, 6, option(1, be16(1492)), length=64),
    "ipcp-configure-request": control(IPCP, 1, 1, option(3, bytes([10, 64, 0, 1]))),
    "ipcp-configure-nak-address-dns": control(IPCP, 3, 1, option(3, bytes([10, 64, 0, 2]))
                                              + option(129, bytes([10, 64, 0, 53]))),
    "ipcp-configure-reject-vj": control(IPCP, 4, 1, option(2, be16(0x002D) + b"\x0f\x01")),
    "pap-request": b"\x02\x05alice\x06secret",
    "pap-peer-id-past-end": b"\x02\x09al",
    "pap-message": b"\x02\x08Login ok",
    "chap-challenge": b"\x03\x10" + bytes(range(16)) + b"isp",
    "chap-value-past-end": b"\x03\x20\x01\x02\x03\x04",
    "protocol-lcp-options": b"\x04\xc0\x21" + option(1, be16(1492)) + option(7, b""),
    "protocol-compressed-ip": b"\x04\x21\x45\x00",
    "protocol-second-byte-even": b"\x04\xc0\x20",
}


# TCP/IP for the header decompressor: the first byte sets the slots (bit 0: slot ids may be
# left out; the rest: slots - 1), then records of a kind byte (1: compressed), a length and
# the frame. An uncompressed frame carries its slot in the IP protocol byte.
def tcp_ip(slot, data=b"hello", ip_options=b"", tcp_options=b"", total=None):
    ip_length = 20 + len(ip_options)
    tcp_length = 20 + len(tcp_options)
    length = ip_length + tcp_length + len(data) if total is None else total
    ip = bytes([0x40 | ip_length // 4, 0]) + be16(length, 1, 0x4000) + bytes([64, slot]) + be16(0)
    ip += bytes([10, 64, 0, 1, 10, 64, 0, 2]) + ip_options
    tcp = be16(80, 40000) + struct.pack(">II", 1000, 2000) + bytes([tcp_length // 4 << 4, 0x18])
    tcp += be16(8192, 0, 0) + tcp_options
    return ip + tcp + data


def vj(config, *frames):
    return bytes([config]) + b"".join(bytes([kind]) + be16(len(frame)) + frame for kind, frame in frames)


FULL, SHORT = 0, 1  # uncompressed, compressed
NEW_SLOT, PUSH, IP_ID, SEQ, ACK, WINDOW, URGENT = 0x40, 0x10, 0x20, 0x08, 0x04, 0x02, 0x01
EIGHT_SLOTS_IDS_LEFT_OUT = 7 << 1 | 1
VJ_SEEDS = {
    "uncompressed-then-compressed": vj(EIGHT_SLOTS_IDS_LEFT_OUT, (FULL, tcp_ip(3)),
                                       (SHORT, bytes([NEW_SLOT | PUSH | SEQ, 3, 0x12, 0x34, 5]) + b"world"),
                                       (SHORT, bytes([ACK | SEQ, 0xab, 0xcd, 0, 1, 0, 5]) + b"again")),
    "special-echo-and-data": vj(EIGHT_SLOTS_IDS_LEFT_OUT, (FULL, tcp_ip(0)),
                                (SHORT, bytes([SEQ | WINDOW | URGENT, 0, 0]) + b"echo"),
                                (SHORT, bytes([SEQ | ACK | WINDOW | URGENT, 0, 0]) + b"data")),
    "urgent-window-and-ip-id": vj(EIGHT_SLOTS_IDS_LEFT_OUT, (FULL, tcp_ip(1)),
                                  (SHORT, bytes([NEW_SLOT | IP_ID | WINDOW | URGENT, 1, 0, 0, 9, 0, 0x10, 0x00, 3]))),
    "ip-and-tcp-options": vj(0, (FULL, tcp_ip(0, ip_options=bytes(4), tcp_options=b"\x02\x04\x05\xb4")),
                             (SHORT, bytes([NEW_SLOT, 0, 0, 0]) + b"x")),
    "compressed-into-empty-slot": vj(EIGHT_SLOTS_IDS_LEFT_OUT, (SHORT, bytes([NEW_SLOT, 2, 0, 0])),
                                     (SHORT, bytes([SEQ, 0, 0, 1]))),
    "compressed-without-slot-id": vj(0, (FULL, tcp_ip(0)), (SHORT, bytes([SEQ, 0, 0, 1]))),
    "compressed-delta-cut": vj(EIGHT_SLOTS_IDS_LEFT_OUT, (FULL, tcp_ip(0)), (SHORT, bytes([NEW_SLOT | SEQ, 0, 0, 0, 0]))),
    "slot-out-of-range": vj(EIGHT_SLOTS_IDS_LEFT_OUT, (FULL, tcp_ip(200))),
    "total-length-past-frame": vj(EIGHT_SLOTS_IDS_LEFT_OUT, (FULL, tcp_ip(0, total=400))),
    "tcp-header-cut": vj(EIGHT_SLOTS_IDS_LEFT_OUT, (FULL, tcp_ip(0, data=b"")[:30])),
    "record-length-past-input": vj(EIGHT_SLOTS_IDS_LEFT_OUT, (FULL, tcp_ip(0)))[:-10],
}


# Capture driver records, little-endian: seconds, microseconds, captured and wire length,
# header length, the data at the header length, the next record at a multiple of 4.
def record(data, header_length=20, captured=None, seconds=1700000000):
    header = struct.pack("<IIIIH", seconds, 0, len(data) if captured is None else captured, len(data),
                         header_length)
    body = header.ljust(header_length, b"\0") + data
    return body + bytes(-len(body) % 4)


def stats(*pairs):
    return struct.pack("<6Q", *pairs)


CAPTURE_SEEDS = {
    "two-stats-records": record(stats(10, 15000, 6, 9000, 4, 6000))
                         + record(stats(0, 0, 0, 0, 0, 0), seconds=1700000001),
    "shortest-header": record(stats(1, 60, 1, 60, 0, 0), header_length=18),
    "long-header": record(stats(1, 60, 0, 0, 1, 60), header_length=64),
    "odd-data-length-padded": record(b"\x01\x02\x03") + record(stats(2, 120, 1, 60, 1, 60)),
    "empty-record-then-stats": record(b"") + record(stats(1, 60, 1, 60, 0, 0)),
    "stats-data-short": record(stats(1, 60, 1, 60, 0, 0)[:20]),
    "header-length-below-fields": record(stats(1, 60, 1, 60, 0, 0), header_length=10),
    "data-past-end": record(stats(1, 60, 1, 60, 0, 0), captured=1000),
    "header-cut": record(stats(1, 60, 1, 60, 0, 0))[:12],
}


# DNS replies to query 0x1234 for www.test.
def name(*labels):
    return b"".join(bytes([len(label)]) + label for label in labels) + b"\0"


QUESTION = name(b"www", b"test") + be16(1, 1)


def dns(answers, flags=0x8180, ident=0x1234, question=QUESTION, count=None):
    header = be16(ident, flags, 1, len(answers) if count is None else count, 0, 0)
    return header + question + b"".join(answers)


def answer(owner, kind, data):
    return owner + be16(kind, 1) + struct.pack(">I", 60) + be16(len(data)) + data


TO_QUESTION = b"\xc0\x0c"  # a pointer to the question's name
DNS_SEEDS = {
    "address": dns([answer(TO_QUESTION, 1, bytes([10, 64, 0, 1]))]),
    "cname-then-address": dns([answer(TO_QUESTION, 5, name(b"web", b"test")),
                               answer(name(b"web", b"test"), 1, bytes([10, 64, 0, 9]))]),
    "no-such-name": dns([], flags=0x8183),
    "other-identifier": dns([answer(TO_QUESTION, 1, bytes([10, 64, 0, 1]))], ident=0x4321),
    "query-not-reply": dns([], flags=0x0100),
    "address-of-six-bytes": dns([answer(TO_QUESTION, 1, bytes(6))]),
    "answer-count-past-end": dns([answer(TO_QUESTION, 1, bytes([10, 64, 0, 1]))], count=3),
    "address-cut": dns([answer(TO_QUESTION, 1, bytes([10, 64, 0, 1]))])[:-2],
    "pointer-forward": dns([answer(b"\xc0\x40", 1, bytes(4))]),
    "pointer-to-itself": dns([], question=b"\xc0\x0c" + be16(1, 1)),
    "reserved-label-type": dns([], question=b"\x80www\0" + be16(1, 1)),
    "label-past-end": be16(0x1234, 0x8180, 1, 1, 0, 0) + b"\x3fwww",
    "name-over-255": dns([], question=name(*[b"a" * 63] * 5) + be16(1, 1)),
    "header-cut": be16(0x1234, 0x8180, 1),
}


# HTTP responses; the first byte picks the size of the pieces they arrive in (1 + byte % 16).
def http(step, text):
    return bytes([step]) + text


HTTP_SEEDS = {
    "content-length": http(0, b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\nhello"),
    "chunked-with-trailer": http(6, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                    b"5\r\nhello\r\n6;x=1\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\n"),
    "body-until-close": http(15, b"HTTP/1.0 200 OK\r\nServer: test\r\n\r\nthe body ends when the connection does"),
    "no-content-then-another": http(3, b"HTTP/1.1 204 No Content\r\n\r\n"
                                       b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"),
    "redirect": http(1, b"HTTP/1.1 302 Found\r\nLocation: http://www.test/next\r\nContent-Length: 0\r\n\r\n"),
    "bare-line-feeds": http(2, b"HTTP/1.1 200 OK\nContent-Length: 2\n\nok"),
    "status-not-a-number": http(0, b"HTTP/1.1 2x0 OK\r\nContent-Length: 2\r\n\r\nok"),
    "not-http": http(4, b"SSH-2.0-OpenSSH_9.2\r\n"),
    "chunk-size-not-hex": http(5, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"),
    "chunk-past-input": http(7, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffff\r\nabc"),
    "content-length-huge": http(8, b"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nabc"),
    "content-lengths-disagree": http(9, b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc"),
    "head-cut": http(10, b"HTTP/1.1 200 OK\r\nContent-Le"),
}

# The data file reader: what the existing seeds do not cover, a count and a name that claim more
# than the file holds.
VOLUMELOG = "tests/volumelog/fuzz/corpus/volumelog_record_fuzzer"
ONE_RECORD = (TOP / VOLUMELOG / "one-record").read_bytes()
VOLUMELOG_SEEDS = {
    "count-past-end": b"\x02\x00" + ONE_RECORD[2:],
    "name-past-end": ONE_RECORD[:-2],
}

write("tests/probe/fuzz/corpus/probe_fuzz_pppoe_tags", PPPOE_SEEDS)
write("tests/probe/fuzz/corpus/probe_fuzz_ppp_packets", PPP_SEEDS)
write("tests/probe/fuzz/corpus/probe_fuzz_vj_frames", VJ_SEEDS)
write("tests/measurement/fuzz/corpus/capture_records_fuzz", CAPTURE_SEEDS)
write("tests/probe_ip/corpus/probe_ip_fuzz_dns_reply", DNS_SEEDS)
write("tests/probe_ip/corpus/probe_ip_fuzz_http_response", HTTP_SEEDS)
write(VOLUMELOG, VOLUMELOG_SEEDS)
