#!/usr/bin/env python3
"""Figures of line_bench.sh from its captures and time logs.

Usage: line_figures.py BENCH_DIR GUEST_RESULT
Wire times come from the capture on the near end of the veth, for both clients alike."""
import json
import subprocess
import sys
from pathlib import Path

PADI, PADO, PADS = 0x09, 0x07, 0x65
LCP, PAP, CHAP, IPCP = 0xC021, 0xC023, 0xC223, 0x8021
CONF_REQ, CONF_ACK = 1, 2


def fields(pcap, names):
    out = subprocess.run(["tshark", "-r", str(pcap), "-T", "fields", "-E", "separator=\t", "-E", "occurrence=f"]
                         + sum((["-e", n] for n in names), []), check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        values = line.split("\t")
        yield dict(zip(names, values + [""] * (len(names) - len(values))))


def number(text):
    return int(text, 0) if text else None


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def summary(values, unit=1e3, suffix="ms"):
    if not values:
        return "no samples"
    return (f"n={len(values)} p50={percentile(values, 50) * unit:.3f} {suffix} "
            f"p99={percentile(values, 99) * unit:.3f} {suffix} "
            f"min={min(values) * unit:.3f} max={max(values) * unit:.3f}")


def runs(path):
    for line in Path(path).read_text().splitlines():
        tool, start, end = line.split()
        yield tool, float(start), float(end)


def discovery(bench):
    frames = [(float(f["frame.time_epoch"]), number(f["pppoe.code"]))
              for f in fields(bench / "discovery.pcap", ["frame.time_epoch", "pppoe.code"])]
    command, wire, unmatched = {}, {}, []
    for n, (tool, start, end) in enumerate(runs(bench / "discovery.times")):
        command.setdefault(tool, []).append(end - start)
        padi = next((t for t, c in frames if c == PADI and start <= t <= end), None)
        pado = next((t for t, c in frames if c == PADO and padi is not None and t >= padi), None)
        if pado is not None and pado <= end:
            wire.setdefault(tool, []).append(pado - padi)
        else:
            unmatched.append(f"{tool} #{n // 2}: PADI {padi} PADO {pado} run {start}..{end}")
    print("1. Discovery, PADI -> first PADO (one pppoe-server, tools in turn)")
    for tool in command:
        print(f"   {tool:16} command {summary(command[tool])}")
        print(f"   {tool:16} wire    {summary(wire.get(tool, []))}")
    if "lineprobe" in command and "pppoe-discovery" in command:
        ratio = percentile(command["lineprobe"], 50) / percentile(command["pppoe-discovery"], 50)
        print(f"   command p50 ratio lineprobe/pppoe-discovery = {ratio:.2f}")
        print(f"   command p99 ratio lineprobe/pppoe-discovery = "
              f"{percentile(command['lineprobe'], 99) / percentile(command['pppoe-discovery'], 99):.2f}")
        print(f"   wire p50 ratio = {percentile(wire['lineprobe'], 50) / percentile(wire['pppoe-discovery'], 50):.2f}")
    for line in unmatched:
        print(f"   no PADI/PADO pair on the wire within the command: {line}")


def logins(frames, own_mac):
    """Per PADI: the client's MAC and the wire times of each login step."""
    attempts = []
    for i, f in enumerate(frames):
        if f["code"] != PADI:
            continue
        client = f["src"]
        steps = {"padi": f["t"]}
        acks = {}
        for g in frames[i + 1:]:
            if g["src"] != client and g["dst"] != client:
                continue
            if g["code"] == PADI:
                break
            if g["code"] == PADS and "pads" not in steps:
                steps["pads"] = g["t"]
            if g["proto"] == LCP and g["pcode"] == CONF_REQ and g["src"] == client:
                steps.setdefault("first_lcp_req", g["t"])
            if g["proto"] in (LCP, IPCP) and g["pcode"] == CONF_ACK:
                acks.setdefault((g["proto"], g["src"] == client), g["t"])
            if (g["proto"], g["pcode"]) in ((PAP, 2), (CHAP, 3)) and g["src"] != client:
                steps.setdefault("auth_ok", g["t"])
        if (LCP, True) in acks and (LCP, False) in acks:
            steps["lcp_opened"] = max(acks[(LCP, True)], acks[(LCP, False)])
        if (IPCP, True) in acks and (IPCP, False) in acks:
            steps["ipcp_opened"] = max(acks[(IPCP, True)], acks[(IPCP, False)])
        attempts.append(("lineprobe" if client == own_mac else "pppd", steps))
    return attempts


def session_capture(bench):
    names = ["frame.time_epoch", "eth.src", "eth.dst", "pppoe.code", "ppp.protocol", "ppp.code", "pap.code",
             "chap.code", "tcp.stream", "tcp.flags.syn", "tcp.len", "ip.src"]
    frames = []
    for f in fields(bench / "login.pcap", names):
        frames.append({"t": float(f["frame.time_epoch"]), "src": f["eth.src"], "dst": f["eth.dst"],
                       "code": number(f["pppoe.code"]), "proto": number(f["ppp.protocol"]),
                       "pcode": number(f["ppp.code"] or f["pap.code"] or f["chap.code"]), "stream": f["tcp.stream"],
                       "syn": f["tcp.flags.syn"] in ("1", "True"), "len": number(f["tcp.len"]) or 0,
                       "ipsrc": f["ip.src"]})
    return frames


def login_figures(bench, guest, own_mac, frames):
    print("2. Login, PADI -> IPCP opened on the wire (user-mode-linux concentrator)")
    by_tool = {}
    for tool, steps in logins(frames, own_mac):
        if "ipcp_opened" not in steps:
            print(f"   {tool}: a login without IPCP opened: {steps}")
            continue
        by_tool.setdefault(tool, []).append(steps)
    for tool, all_steps in by_tool.items():
        print(f"   {tool:10} PADI->IPCP opened {summary([s['ipcp_opened'] - s['padi'] for s in all_steps], 1, 's')}")
        for name, a, b in (("PADI->PADS", "padi", "pads"), ("PADS->LCP opened", "pads", "lcp_opened"),
                           ("LCP opened->auth ok", "lcp_opened", "auth_ok"),
                           ("auth ok->IPCP opened", "auth_ok", "ipcp_opened")):
            values = [s[b] - s[a] for s in all_steps if a in s and b in s]
            print(f"   {'':10}   {name:22} {summary(values, 1, 's')}")
    own = [end - start for tool, start, end in runs(bench / "login.times") if tool == "lineprobe"]
    print(f"   lineprobe login command (PADI .. PADT, process start to exit) {summary(own, 1, 's')}")
    dials, curl = [], []
    for line in Path(guest).read_text().splitlines() if Path(guest).exists() else []:
        words = line.split()
        if words[0] == "dial":
            dials.append(float(words[2]) - float(words[1]))
        elif words[0] == "curl":
            curl.append(int(words[1]) / float(words[2]) / 1e6)
        else:
            print(f"   guest: {line}")
    print(f"   pppd start -> detached with IPCP up (in the guest) {summary(dials, 1, 's')}")
    if "lineprobe" in by_tool and "pppd" in by_tool:
        a = percentile([s["ipcp_opened"] - s["padi"] for s in by_tool["lineprobe"]], 50)
        b = percentile([s["ipcp_opened"] - s["padi"] for s in by_tool["pppd"]], 50)
        print(f"   wire p50 ratio lineprobe/pppd = {a / b:.2f}")
    return curl


def download_figures(own_mac, frames, curl, get):
    print("3. Download of 10 MB from the concentrator's lighttpd, SYN -> last data byte on the wire")
    streams = {}
    for f in frames:
        if not f["stream"]:
            continue
        s = streams.setdefault(f["stream"], {"client": None, "start": None, "end": None, "bytes": 0})
        if f["syn"] and s["start"] is None:
            s["start"], s["client"] = f["t"], f["src"]
        if f["ipsrc"] == "10.64.0.1" and f["len"]:
            s["end"], s["bytes"] = f["t"], s["bytes"] + f["len"]
    rates = {}
    for s in sorted(streams.values(), key=lambda s: s["start"] or 0):
        if s["start"] is None or s["end"] is None or s["bytes"] < (10 << 20):
            continue
        tool = "lineprobe" if s["client"] == own_mac else "curl/ppp0"
        seconds = s["end"] - s["start"]
        rates.setdefault(tool, []).append(s["bytes"] / seconds / 1e6)
        print(f"   {tool:10} {s['bytes']} bytes in {seconds:.3f} s = {rates[tool][-1]:.2f} MB/s")
    if curl:
        print(f"   curl's own figures: " + ", ".join(f"{rate:.2f}" for rate in curl) + " MB/s")
    for line in get:
        print(f"   lineprobe get: {line}")
    if len(rates) == 2:
        a, b = percentile(rates["lineprobe"], 50), percentile(rates["curl/ppp0"], 50)
        print(f"   median {a:.2f} MB/s against {b:.2f} MB/s: throughput ratio lineprobe/kernel = {a / b:.2f}")


def main():
    bench, guest = Path(sys.argv[1]), sys.argv[2]
    get = (bench / "get.json").read_text().splitlines()
    discovery(bench)
    frames = session_capture(bench)
    own_mac = next(f["src"] for f in frames if f["code"] == PADI)  # lineprobe dials first
    curl = login_figures(bench, guest, own_mac, frames)
    download_figures(own_mac, frames, curl, get)


if __name__ == "__main__":
    main()
