#!/usr/bin/env python3
"""Turns the JSON output of mirovel_bench into the figures table of bench/README.md.

Usage: bench_table.py RESULTS.json [README.md]
With a README path the text between the two figures markers is replaced; without one the table
goes to standard output. Uses the median of the repetitions when the run has aggregates.
"""

import json
import os
import platform
import sys
from collections import OrderedDict

BEGIN = "<!-- figures:begin -->"
END = "<!-- figures:end -->"
STANDARD_FIELDS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "aggregate_name", "aggregate_unit", "iterations", "real_time",
    "cpu_time", "time_unit", "error_occurred", "error_message", "per_frame", "realtime",
}
TO_MICROSECONDS = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def cpu_model():
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def collect(results):
    """One row per benchmark: its median (or single) run, the spread and any error."""
    rows = OrderedDict()
    for entry in results["benchmarks"]:
        name = entry.get("run_name", entry["name"])
        row = rows.setdefault(name, {"run": None, "cv": None, "error": None})
        if entry.get("error_occurred"):
            row["error"] = entry.get("error_message", "error")
        elif entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") == "median":
                row["run"] = entry
            elif entry.get("aggregate_name") == "cv":
                row["cv"] = entry.get("per_frame", entry.get("cpu_time"))
        elif row["run"] is None or row["run"].get("run_type") != "aggregate":
            row["run"] = entry
    return rows


def format_row(name, row):
    if row["error"] is not None or row["run"] is None:
        return f"| `{name}` | – | – | – | skipped: {row['error'] or 'no result'} |"
    run = row["run"]
    per_block_us = run["cpu_time"] * TO_MICROSECONDS.get(run.get("time_unit", "ns"), 1e-3)
    ns_per_frame = run.get("per_frame", 0.0) * 1e9
    realtime = run.get("realtime", 0.0)
    spread = f" ±{row['cv'] * 100:.0f} %" if row["cv"] is not None else ""
    notes = ", ".join(f"{key} {value:.4g}" for key, value in run.items()
                      if key not in STANDARD_FIELDS and isinstance(value, (int, float)))
    ns_text = f"{ns_per_frame:.1f}" if ns_per_frame >= 10 else f"{ns_per_frame:.2f}"
    return f"| `{name}` | {ns_text}{spread} | {realtime:,.0f} | {per_block_us:.2f} | {notes} |"


def make_table(results):
    context = results["context"]
    load = ", ".join(f"{value:.1f}" for value in context.get("load_avg", []))
    commit = os.environ.get("MIROVEL_BENCH_COMMIT")
    lines = [
        (f"Commit {commit}, measured " if commit else "Measured ") + f"{context.get('date', '')[:10]} on {cpu_model()}, {context.get('num_cpus')} CPUs at "
        f"{context.get('mhz_per_cpu')} MHz (load average {load}); "
        f"block {context.get('block', '?')} at {context.get('host_rate', '?')} unless the name gives a rate.",
        "",
        "| Benchmark | ns per stereo frame (median, spread) | × real time | µs per block | notes |",
        "|---|---:|---:|---:|---|",
    ]
    lines += [format_row(name, row) for name, row in sorted(collect(results).items())]
    return "\n".join(lines)


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    with open(argv[1]) as f:
        table = make_table(json.load(f))
    if len(argv) == 2:
        print(table)
        return
    with open(argv[2]) as f:
        text = f.read()
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        sys.exit(f"{argv[2]}: no {BEGIN} ... {END} section")
    text = text[: start + len(BEGIN)] + "\n" + table + "\n" + text[end:]
    with open(argv[2], "w") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv)
