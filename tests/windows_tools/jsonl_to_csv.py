#!/usr/bin/env python3
"""Writes the episodes of a JSON-lines grouping workload as the flat CSV
extract `kelda group` reads: SpellId first, single fields in order of first
appearance, list fields as numbered columns (NAME_1, NAME_2, ...).

    jsonl_to_csv.py WORKLOAD.jsonl EPISODES.csv
"""
import csv
import json
import sys


def main(source, target):
    spells = []
    singles = []
    list_lengths = {}
    with open(source, encoding="utf-8") as lines:
        for line in lines:
            if not line.strip():
                continue
            spell = json.loads(line)["Spell"]
            spells.append(spell)
            for episode in spell.get("Episodes", []):
                for name, value in episode.items():
                    if isinstance(value, list):
                        list_lengths[name] = max(list_lengths.get(name, 0), len(value))
                    elif name not in ("SpellId",) and name not in singles:
                        singles.append(name)
    header = ["SpellId"] + singles
    for name, length in list_lengths.items():
        header += [f"{name}_{i}" for i in range(1, length + 1)]
    with open(target, "w", encoding="utf-8", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        writer.writerow(header)
        for spell in spells:
            for episode in spell.get("Episodes", []):
                row = [spell["Id"]] + [episode.get(name, "") for name in singles]
                for name, length in list_lengths.items():
                    values = episode.get(name, [])
                    row += values + [""] * (length - len(values))
                writer.writerow(row)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
