"""Spells per dominant service line, from a CSV extract, as a bar chart.

    python service_lines.py EPISODES.csv DATA_DIR OUT.png

Each step is a notebook cell: load the extract with pandas, group it, count
spells per dominant service line, plot the ten largest with matplotlib.
"""
import sys

import matplotlib.pyplot as plt
import pandas as pd

import kelda
import kelda.pandas


def main(episodes_csv: str, data_dir: str, out_png: str) -> None:
    # Codes stay text, with their leading zeros.
    episodes = pd.read_csv(episodes_csv, dtype=str)

    grouper = kelda.Grouper(data_dir)
    grouped = kelda.pandas.group_frame(episodes, grouper, mode="APC")

    spells = grouped.drop_duplicates("SpellId")
    per_line = (spells["SpellDominantServiceLine"].replace("", "(none)")
                .value_counts().rename_axis("service line").rename("spells"))
    print(per_line.to_string())

    top = per_line.head(10)
    axes = top.plot.bar(title="Spells per dominant service line (top ten)", rot=0)
    axes.set_ylabel("spells")
    plt.tight_layout()
    plt.savefig(out_png, dpi=100)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
