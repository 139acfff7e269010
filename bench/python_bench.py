"""The Python package against `kelda group`, side by side on one workload.

    build/pyenv/bin/python bench/python_bench.py [--release DIR] [--spells N]

Uses the national-scale synthetic release (written by kelda_bench_generate
into DIR, default build/default/bench/release, when it has no
workload.jsonl yet) and measures, on one machine minutes apart:

- `kelda group --jobs 1` on the workload as CSV extracts (one per mode),
  and its fixed cost (preparation) on a header-only extract;
- `kelda.pandas.group_frame` on the same extracts read with pandas (the
  Grouper prepared beforehand), checked row for row against kelda's CSV;
- `Grouper.group_many` with 1, 2, 4 and 8 worker processes (pool start-up
  and each worker's preparation included), and `Grouper.group` on 1 and 8
  threads.

Prints a Markdown table of the wall and CPU times (this process and its
children: kelda, the workers) and the ratios.
"""
from __future__ import annotations

import argparse
import csv
import io
import json
import os
import resource
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pandas as pd

import kelda
import kelda.pandas

REPO = Path(__file__).resolve().parents[1]


def cpu_seconds() -> float:
    """CPU time of this process and of its ended children (kelda, workers)."""
    own = resource.getrusage(resource.RUSAGE_SELF)
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    return own.ru_utime + own.ru_stime + children.ru_utime + children.ru_stime


_last_cpu = [0.0]


def timed(action):
    cpu = cpu_seconds()
    start = time.perf_counter()
    result = action()
    _last_cpu[0] = cpu_seconds() - cpu
    return time.perf_counter() - start, result


def frames_from_workload(workload: Path):
    """One episode-per-row frame per mode, lists as numbered columns."""
    rows = {"APC": [], "NAC": []}
    requests = []
    with open(workload, encoding="utf-8") as lines:
        for line in lines:
            request = json.loads(line)
            requests.append(request)
            for episode in request["Spell"]["Episodes"]:
                row = {"SpellId": request["Spell"]["Id"]}
                for name, value in episode.items():
                    if isinstance(value, list):
                        for number, code in enumerate(value, 1):
                            row[f"{name}_{number}"] = code
                    elif name != "SpellId":
                        row[name] = value
                rows[request["Group"]].append(row)
    frames = {}
    for mode, mode_rows in rows.items():
        frame = pd.DataFrame(mode_rows)
        numbered = sorted((c for c in frame.columns if c.rpartition("_")[2].isdigit()),
                          key=lambda c: (c.rpartition("_")[0], int(c.rpartition("_")[2])))
        frames[mode] = frame[[c for c in frame.columns if c not in numbered] + numbered]
    return requests, frames


def run_kelda(tool: Path, release: Path, mode: str, path: Path, output: Path) -> float:
    command = [str(tool), "group", "-q", "--jobs", "1", "--data", str(release), "--mode", mode,
               str(path), "-o", str(output)]
    seconds, _ = timed(lambda: subprocess.run(command, check=True))
    return seconds


def kelda_csv_rows(grouped: pd.DataFrame) -> str:
    """The frame's result written as kelda group writes its CSV."""
    def text(value):
        if value is None:
            return ""
        if isinstance(value, bool):
            return "true" if value else "false"
        return value

    def errors(found):
        return "|".join(f"{e['Field']}/{e['Message']}/{e['Value']}/{e['Index']}" for e in found)

    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(kelda.pandas.RESULT_COLUMNS)
    for row in grouped.itertuples(index=False):
        writer.writerow([text(row.SpellId), text(row.Id), text(row.Success),
                         text(row.DominantServiceLine), text(row.DominantNpoc),
                         ";".join(row.ServiceLine), errors(row.Errors), text(row.SpellSuccess),
                         text(row.SpellDominantServiceLine), text(row.SpellDominantNpoc),
                         errors(row.SpellErrors)])
    return out.getvalue()


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=REPO / "build" / "default")
    parser.add_argument("--release", type=Path)
    parser.add_argument("--spells", type=int, default=100_000)
    options = parser.parse_args()
    build = options.build
    release = options.release or build / "bench" / "release"
    tool = build / "tools" / "kelda" / "kelda"
    library = build / "src" / "plugin" / "libkelda_2223.so"
    if not (release / "workload.jsonl").is_file():
        subprocess.run([str(build / "bench" / "kelda_bench_generate"), "--out", str(release),
                        "--spells", str(options.spells)], check=True)

    requests, frames = frames_from_workload(release / "workload.jsonl")
    episodes = sum(len(frame) for frame in frames.values())
    print(f"== {len(requests):,} spells, {episodes:,} episodes; {os.cpu_count()} cores; "
          f"load {open('/proc/loadavg').read().split()[0]}", file=sys.stderr)
    results = []

    with tempfile.TemporaryDirectory(prefix="kelda-python-bench-") as scratch:
        work = Path(scratch)
        kelda_seconds = fixed_seconds = kelda_cpu = fixed_cpu = 0.0
        for mode, frame in frames.items():
            frame.to_csv(work / f"{mode}.csv", index=False)
            frame.iloc[:0].to_csv(work / f"{mode}-empty.csv", index=False)
            kelda_seconds += run_kelda(tool, release, mode, work / f"{mode}.csv",
                                       work / f"{mode}.out.csv")
            kelda_cpu += _last_cpu[0]
            fixed_seconds += run_kelda(tool, release, mode, work / f"{mode}-empty.csv",
                                       work / f"{mode}-empty.out.csv")
            fixed_cpu += _last_cpu[0]

        grouper = kelda.Grouper(release, library=library, tool=tool)
        read_seconds = frame_seconds = frame_cpu = 0.0
        for mode in frames:
            seconds, frame = timed(lambda: pd.read_csv(work / f"{mode}.csv", dtype=str))
            read_seconds += seconds
            seconds, grouped = timed(lambda: kelda.pandas.group_frame(frame, grouper, mode=mode,
                                                                      progress=False))
            frame_seconds += seconds
            frame_cpu += _last_cpu[0]
            expected = (work / f"{mode}.out.csv").read_text(encoding="utf-8")
            if kelda_csv_rows(grouped) != expected:
                sys.exit(f"group_frame differs from kelda group on the {mode} extract")

    grouping_seconds = kelda_seconds - fixed_seconds
    results.append(("`kelda group --jobs 1`, CSV extracts", kelda_seconds, kelda_cpu, ""))
    results.append(("  of which preparation (header-only extracts)", fixed_seconds, fixed_cpu,
                    ""))
    results.append(("`group_frame`, one worker (frames in memory)", frame_seconds, frame_cpu,
                    f"{grouping_seconds / frame_seconds:.2f}x kelda group's grouping; "
                    f"{kelda_seconds / frame_seconds:.2f}x its whole run"))
    results.append(("`pd.read_csv(dtype=str)` + `group_frame`", read_seconds + frame_seconds,
                    None, f"{kelda_seconds / (read_seconds + frame_seconds):.2f}x kelda group's whole run"))

    single = None
    for jobs in (1, 2, 4, 8):
        seconds, _ = timed(lambda: grouper.group_many(requests, jobs=jobs))
        single = single or seconds
        results.append((f"`group_many`, jobs={jobs}", seconds, _last_cpu[0],
                        f"{len(requests) / seconds:,.0f} spells/s; {single / seconds:.2f}x jobs=1"))

    texts = [json.dumps(request) for request in requests]
    threaded = None
    for threads in (1, 8):
        with ThreadPoolExecutor(threads) as pool:
            seconds, _ = timed(lambda: list(pool.map(grouper.group, texts)))
        threaded = threaded or seconds
        results.append((f"`group` on {threads} thread(s)", seconds, _last_cpu[0],
                        f"{len(requests) / seconds:,.0f} spells/s; {threaded / seconds:.2f}x one"))

    print("| measured | seconds | CPU seconds | ratio |")
    print("|---|---:|---:|---|")
    for name, seconds, cpu, ratio in results:
        cpu_text = "" if cpu is None else f"{cpu:.2f}"
        print(f"| {name} | {seconds:.2f} | {cpu_text} | {ratio} |")


if __name__ == "__main__":
    main()
