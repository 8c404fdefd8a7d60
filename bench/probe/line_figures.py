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


def guest_steps(guest):
    """The guest's result: its windows per step and tool, curl's own figures, the errors."""
    windows, curl, errors = [], [], []
    for line in Path(guest).read_text().splitlines() if Path(guest).exists() else []:
        words = line.split()
        if words[0] in ("login", "get") and len(words) == 4:
            windows.append((words[0], words[1], float(words[2]), float(words[3])))
        elif words[0] == "curl":
            curl.append(int(words[1]) / float(words[2]) / 1e6)
        else:
            errors.append(line)
    return windows, curl, errors


def whose(windows, what, t):
    """The tool whose step `what` ran at time t (both clients share the guest's MAC)."""
    return next((tool for step, tool, start, end in windows if step == what and start <= t <= end), None)


def logins(frames, windows):
    """Per PADI: the client and the wire times of each login step."""
    attempts = []
    for i, f in enumerate(frames):
        if f["code"] != PADI:
            continue
        tool = whose(windows, "login", f["t"])
        if tool is None:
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
        attempts.append((tool, steps))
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


def login_figures(windows, errors, frames):
    print("2. Login, PADI -> IPCP opened on the wire (user-mode-linux concentrator; both clients in the client guest)")
    by_tool = {}
    for tool, steps in logins(frames, windows):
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
    for tool, what in (("lineprobe", "lineprobe login command (PADI .. PADT, process start to exit)"),
                       ("pppd", "pppd start -> detached with IPCP up")):
        own = [end - start for step, t, start, end in windows if step == "login" and t == tool]
        print(f"   {what} {summary(own, 1, 's')}")
    for line in errors:
        print(f"   guest: {line}")
    if "lineprobe" in by_tool and "pppd" in by_tool:
        a = percentile([s["ipcp_opened"] - s["padi"] for s in by_tool["lineprobe"]], 50)
        b = percentile([s["ipcp_opened"] - s["padi"] for s in by_tool["pppd"]], 50)
        print(f"   wire p50 ratio lineprobe/pppd = {a / b:.2f}")


def quartiles(values):
    ordered = sorted(values)
    return percentile(ordered, 25), percentile(ordered, 50), percentile(ordered, 75)


def download_figures(windows, frames, curl):
    print("3. Download of 10 MB from the concentrator's lighttpd, SYN -> last data byte on the wire;"
          " both clients in the client guest writing the file into the same folder, in turn")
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
        tool = {"lineprobe": "lineprobe", "curl": "curl/ppp0"}.get(whose(windows, "get", s["start"]))
        if tool is None:
            continue
        seconds = s["end"] - s["start"]
        rates.setdefault(tool, []).append(s["bytes"] / seconds / 1e6)
        print(f"   {tool:10} {s['bytes']} bytes in {seconds:.3f} s = {rates[tool][-1]:.2f} MB/s")
    if curl:
        print(f"   curl's own figures: " + ", ".join(f"{rate:.2f}" for rate in curl) + " MB/s")
    if len(rates) == 2:
        for tool in rates:
            q1, median, q3 = quartiles(rates[tool])
            print(f"   {tool:10} n={len(rates[tool])} MB/s quartiles {q1:.2f} {median:.2f} {q3:.2f}")
        a, b = percentile(rates["lineprobe"], 50), percentile(rates["curl/ppp0"], 50)
        # The ratio of each round's pair (they ran back to back), beside the ratio of the medians.
        pairs = [x / y for x, y in zip(rates["lineprobe"], rates["curl/ppp0"])]
        q1, median, q3 = quartiles(pairs)
        print(f"   throughput ratio lineprobe/kernel: of the medians {a / b:.2f}; per round quartiles"
              f" {q1:.2f} {median:.2f} {q3:.2f}")


def main():
    bench, guest = Path(sys.argv[1]), sys.argv[2]
    discovery(bench)
    frames = session_capture(bench)
    windows, curl, errors = guest_steps(guest)
    login_figures(windows, errors, frames)
    download_figures(windows, frames, curl)


if __name__ == "__main__":
    main()
