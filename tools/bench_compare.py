#!/usr/bin/env python3
"""Compares one run of the benchmarks (Google Benchmark JSON, one file per program) with the
baseline of this machine kind, prints each figure's ratio and each target of the programs'
headers, and exits 1 when a figure regressed past the threshold or a target is missed.

    bench_compare.py RESULTS_DIR BASELINE.json SOURCE_DIR [--threshold 1.25] [--update]
"""
import argparse
import json
import os
import re
import sys

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# Counters where more is worse, compared like times; others are printed only.
LOWER_IS_BETTER = {"ns_per_object", "peak_MB", "draw_calls", "allocs_per_op", "time_per_tween", "ratio"}
TARGET = re.compile(r"^//\s*target:\s*(?P<expr>.+?)\s*<=\s*(?P<limit>[0-9.]+)\s*(?P<unit>ns|us|ms|s)?\s*$")


def load_run(results_dir):
    """{"program/benchmark": {"ns": real time in ns, counters...}} from every JSON file."""
    run = {}
    for name in sorted(os.listdir(results_dir)):
        if not name.endswith(".json"):
            continue
        program = name.split(".")[0]
        with open(os.path.join(results_dir, name)) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
                continue
            figures = {"ns": b["real_time"] * UNIT_NS[b.get("time_unit", "ns")]}
            for key, value in b.items():
                if key in LOWER_IS_BETTER or (isinstance(value, (int, float)) and key not in (
                        "real_time", "cpu_time", "iterations", "repetitions", "repetition_index",
                        "threads", "family_index", "per_family_instance_index")):
                    figures[key] = value
            run[program + "/" + b["name"]] = figures
    return run


def targets(source_dir):
    """(program, expression, limit, unit) from the "// target:" lines of each program; a limit
    with a unit is in ns."""
    found = []
    bench = os.path.join(source_dir, "bench")
    for folder in sorted(os.listdir(bench)):
        path = os.path.join(bench, folder, "bench_" + folder + ".cpp")
        if not os.path.exists(path):
            continue
        with open(path) as f:
            for line in f:
                if line.startswith("#include"):
                    break
                m = TARGET.match(line.strip())
                if m:
                    limit = float(m["limit"]) * (UNIT_NS[m["unit"]] if m["unit"] else 1.0)
                    found.append(("bench_" + folder, m["expr"], limit, m["unit"]))
    return found


def figure(run, program, term):
    """A term of a target: "NAME" (real time, ns) or "NAME[counter]"."""
    m = re.fullmatch(r"(.+?)(?:\[(\w+)\])?", term.strip())
    entry = run.get(program + "/" + m[1])
    if entry is None:
        return None
    return entry.get(m[2] or "ns")


def show(value, key):
    if key != "ns":
        return f"{value:.4g}"
    for unit in ("s", "ms", "us", "ns"):
        if value >= UNIT_NS[unit] or unit == "ns":
            return f"{value / UNIT_NS[unit]:.4g} {unit}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("results")
    ap.add_argument("baseline")
    ap.add_argument("source")
    ap.add_argument("--threshold", type=float, default=1.25)
    ap.add_argument("--update", action="store_true", help="write this run as the baseline")
    ap.add_argument("--kind", default="")
    a = ap.parse_args()

    run = load_run(a.results)
    if not run:
        print("bench: no results in " + a.results, file=sys.stderr)
        return 2
    bad = 0

    base = {}
    if os.path.exists(a.baseline):
        with open(a.baseline) as f:
            base = json.load(f).get("benchmarks", {})
    print(f"{'benchmark':<62} {'figure':<14} {'now':>12} {'baseline':>12} {'ratio':>7}")
    for name in sorted(run):
        for key in ["ns"] + sorted(k for k in run[name] if k != "ns"):
            now = run[name][key]
            was = base.get(name, {}).get(key)
            ratio = now / was if was else None
            flag = ""
            worse = key == "ns" or key in LOWER_IS_BETTER
            if ratio is not None and worse and ratio > a.threshold and now - was > 1e-9:
                flag = "  REGRESSION"
                bad += 1
            print(f"{name:<62} {('time' if key == 'ns' else key):<14} {show(now, key):>12} "
                  f"{(show(was, key) if was is not None else '-'):>12} "
                  f"{(f'{ratio:.2f}' if ratio is not None else 'new'):>7}{flag}")
    if not base and not a.update:
        print(f"(no baseline at {a.baseline}: run tools/bench.sh --update to make one)")

    print("\ntargets (from the benchmarks' headers; ratios are against the peer in this run):")
    for program, expr, limit, unit in targets(a.source):
        terms = expr.split(" / ")
        values = [figure(run, program, t) for t in terms]
        # A time-per-item counter arrives in seconds; a target with a unit reads it in ns.
        if unit and len(terms) == 1 and "[" in terms[0] and values[0] is not None:
            values[0] *= 1e9
        if any(v is None for v in values):
            print(f"  {program}: {expr} <= {limit:g}: not measured in this run")
            continue
        value = values[0] / values[1] if len(values) == 2 else values[0]
        ok = value <= limit + 1e-12
        shown = f"{value:.3g}x" if len(values) == 2 else (show(value, "ns") if unit else f"{value:.4g}")
        wanted = f"{limit:g}x" if len(values) == 2 else (show(limit, "ns") if unit else f"{limit:g}")
        print(f"  {'ok  ' if ok else 'MISS'} {program}: {expr} = {shown} (target <= {wanted})")
        bad += 0 if ok else 1

    if a.update:
        os.makedirs(os.path.dirname(a.baseline) or ".", exist_ok=True)
        with open(a.baseline, "w") as f:
            json.dump({"kind": a.kind, "benchmarks": run}, f, indent=1, sort_keys=True)
            f.write("\n")
        print(f"\nbaseline written: {a.baseline}")
        return 0
    if bad:
        print(f"\n{bad} regression(s) or missed target(s)")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
