#!/usr/bin/python3
# The operator's update server for the wizard's tests: the update description and the update
# program below this program's address. The checksum (zlib's CRC-32 seeded as the description
# states it) and the MD5 digest are computed here, apart from the wizard's own code. What the
# description says comes from "scenario" beside this file, one key=value a line:
#   build      the [Version] Build offered
#   name       the update program's file name in the description
#   size       the program's length in bytes (served under any name but a missing one)
#   digest     good | bad | none: the [MD5HashTable] entry
#   checksum   good | bad: the description's first line
#   filesize   the [FileSize] entry (left out when empty)
#   missing    a file name answered with 404
#   plus       the [VersionPlus] Build offered for the access program (left out when empty)
import hashlib
import os
import sys
import zlib

here = os.path.dirname(os.path.abspath(__file__))
scenario = dict(line.rstrip("\n").split("=", 1) for line in open(os.path.join(here, "scenario")) if "=" in line)


def program():
    size = int(scenario.get("size", "0"))
    return bytes((i * 7 + i // 251) & 0xFF for i in range(size))


def answer(status, body, kind="application/octet-stream"):
    sys.stdout.buffer.write(("Status: %s\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n" % (status, kind, len(body))).encode())
    sys.stdout.buffer.write(body)


path = os.environ.get("PATH_INFO", "")
if path == "/zqupdate.ini":
    name = scenario.get("name", "")
    lines = ["[Version]", "Build=%s" % scenario.get("build", "0"), "Update=%s" % name, "Notes=Neu"]
    if scenario.get("plus", ""):
        lines += ["[VersionPlus]", "Build=%s" % scenario["plus"]]
    lines += ["[Options]", "TestFlags=0", "[MD5HashTable]"]
    digest = hashlib.md5(program()).hexdigest().upper()
    if scenario.get("digest") == "good":
        lines.append("%s=%s" % (name, digest))
    elif scenario.get("digest") == "bad":
        lines.append("%s=%s" % (name, "0" * 32))
    if scenario.get("filesize", ""):
        lines += ["[FileSize]", "%s=%s" % (name, scenario["filesize"])]
    lines += ["<Neu>", "{\\rtf1 Schnellere Anzeige\\par Weniger Speicher}", "<\\Neu>"]
    covered = "".join(line + "\n" for line in lines).encode("cp1252")
    checksum = zlib.crc32(covered, 0xFFFFFFFF)
    if scenario.get("checksum") == "bad":
        checksum ^= 1
    body = (";%08X\r\nUpdate-Server\r\n" % checksum).encode() + covered.replace(b"\n", b"\r\n")
    answer("200 OK", body, "text/plain")
elif path.lstrip("/") == scenario.get("missing"):
    answer("404 Not Found", b"nicht da\n", "text/plain")
else:
    answer("200 OK", program())
