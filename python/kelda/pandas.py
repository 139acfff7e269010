"""Grouping an episode-per-row DataFrame.

    import pandas as pd
    import kelda
    import kelda.pandas

    episodes = pd.read_csv("episodes.csv", dtype=str)
    grouped = kelda.pandas.group_frame(episodes, kelda.Grouper("data/"), mode="APC")
    episodes.join(grouped[["DominantServiceLine"]])

The frame has the layout of the CSV extracts of ``kelda group`` (see
``kelda._frame_layout``): "SpellId", the episode fields under their names,
list fields as numbered columns ("Diagnosis_1", ...; trailing empty cells
are left out, an empty cell before a filled one is sent as "") or as one
column whose cells hold lists. Rows of one spell need not be next to each
other: they are gathered in frame order. Values that are not text are
converted by the rules of ``kelda.coercion``; read CSV files with
``dtype=str`` so that codes keep their leading zeros.
"""
from __future__ import annotations

import json
import sys
import warnings
from typing import Any, Callable, Dict, List, Mapping, Optional, Tuple

try:
    import numpy as np
    import pandas as pd
except ImportError as missing:
    raise ImportError(
        "kelda.pandas needs pandas (Debian: python3-pandas); the rest of kelda works without it"
    ) from missing

from . import coercion
from ._errors import FrameError
from ._frame_layout import FrameLayout, plan_layout
from ._grouper import Grouper, gc_paused

__all__ = ["group_frame", "RESULT_COLUMNS", "KeldaWarning"]

RESULT_COLUMNS = (
    "SpellId", "Id", "Success", "DominantServiceLine", "DominantNpoc", "ServiceLine",
    "Errors", "SpellSuccess", "SpellDominantServiceLine", "SpellDominantNpoc", "SpellErrors",
)
# Frames at least this long get a progress bar in a notebook by default.
_PROGRESS_ROWS = 100_000
_ABSENT = coercion.ABSENT


class KeldaWarning(UserWarning):
    """Something about a frame's columns worth knowing before trusting results."""


class _Conversions:
    """Counts of converted values by field and rule; the refused ones."""

    def __init__(self, index: pd.Index) -> None:
        self.index = index
        self.counts: Dict[str, Dict[str, int]] = {}
        self.refused: Dict[str, List[Tuple[int, Any, str]]] = {}
        self.columns: Dict[str, str] = {}

    def count(self, name: str, rule: str, times: int = 1) -> None:
        rules = self.counts.setdefault(name, {})
        rules[rule] = rules.get(rule, 0) + times

    def refuse(self, name: str, column: str, position: int, value: Any, reason: str) -> None:
        self.refused.setdefault(name, []).append((position, value, reason))
        self.columns[name] = column

    def raise_refusals(self) -> None:
        if not self.refused:
            return
        lines = []
        for name, refused in self.refused.items():
            position, value, reason = refused[0]
            label = self.index[position]
            lines.append(
                f'  column "{self.columns[name]}" ({name}): {len(refused)} value(s) refused; '
                f"the first, at index {label!r}, is {value!r}: {reason}"
            )
        raise FrameError(
            "values the plug-in cannot read as they are:\n" + "\n".join(lines) + "\n"
            "The plug-in reads codes as text: read CSV files with pd.read_csv(path, dtype=str), "
            "convert the column to the texts it should hold, or drop columns it does not read."
        )


def _texts_and_gaps(series: pd.Series) -> Optional[Tuple[List[Any], Any]]:
    """The fast path for a column of texts and missing values: its values
    and the mask of the missing ones; None for any other column."""
    missing = series.isna()
    if missing.all():
        return [None] * len(series), missing.to_numpy()
    if pd.api.types.infer_dtype(series, skipna=True) != "string":
        return None
    return series.tolist(), missing.to_numpy()


def _convert_single(series: pd.Series, name: str, kind: str, leading_zeros: bool,
                    conversions: _Conversions) -> List[Any]:
    if kind != "list":
        fast = _texts_and_gaps(series)
        if fast is not None:
            values, missing = fast
            gaps = np.flatnonzero(missing)
            for position in gaps.tolist():
                values[position] = _ABSENT
            if len(gaps):
                conversions.count(name, "missing, left out", len(gaps))
            return values
    converted: List[Any] = []
    append = converted.append
    for position, value in enumerate(series.tolist()):
        if type(value) is str:
            if kind == "list":
                conversions.count(name, "text to a one-element list")
                append([value])
            else:
                append(value)
            continue
        cell_kind = kind
        if kind == "auto":
            cell_kind = "list" if coercion.is_sequence(value) else "single"
        try:
            result = coercion.coerce_value(value, cell_kind, leading_zeros)
        except coercion.Refused as refused:
            conversions.refuse(name, str(series.name), position, value, str(refused))
            append(_ABSENT)
            continue
        if result is _ABSENT:
            conversions.count(name, "missing, left out")
        elif cell_kind == "single" or not coercion.is_sequence(value):
            conversions.count(name, "number to text" if cell_kind == "single"
                              else "value to a one-element list")
        elif result != list(value):
            conversions.count(name, "numbers in a list to text")
        append(result)
    return converted


def _convert_cells(series: pd.Series, name: str, leading_zeros: bool,
                   conversions: _Conversions) -> List[str]:
    """One numbered column; a missing value is an empty cell."""
    fast = _texts_and_gaps(series)
    if fast is not None:
        values, missing = fast
        for position in np.flatnonzero(missing).tolist():
            values[position] = ""
        return values
    cells: List[str] = []
    append = cells.append
    for position, value in enumerate(series.tolist()):
        if type(value) is str:
            append(value)
        elif coercion.is_missing(value):
            append("")
        else:
            try:
                append(coercion.coerce_value(value, "single", leading_zeros))
                conversions.count(name, "number to text")
            except coercion.Refused as refused:
                conversions.refuse(name, str(series.name), position, value, str(refused))
                append("")
    return cells


def _numbered_lists(columns: List[List[str]], rows: int) -> List[List[str]]:
    """Each row's elements in order, up to its last non-empty cell."""
    if not columns:
        return [[] for _ in range(rows)]
    cells = np.empty((rows, len(columns)), dtype=object)
    for number, column in enumerate(columns):
        cells[:, number] = column
    filled = cells != ""
    # One past the last filled cell; 0 for a row with none.
    lengths = len(columns) - np.argmax(filled[:, ::-1], axis=1)
    lengths[~filled.any(axis=1)] = 0
    return [row[:length] for row, length in zip(cells.tolist(), lengths.tolist())]


def _column(frame: pd.DataFrame, position: int) -> pd.Series:
    series = frame.iloc[:, position]
    series.name = str(frame.columns[position])
    return series


def _refuse_numeric_leading_zero_columns(frame: pd.DataFrame, layout: FrameLayout,
                                         leading: frozenset) -> None:
    positions = [(name, [column]) for name, column, _ in layout.fields]
    positions += layout.numbered
    for name, columns in positions:
        if name not in leading:
            continue
        for column in columns:
            if frame.dtypes.iloc[column].kind in "iufb":
                title = frame.columns[column]
                raise FrameError(
                    f'column "{title}" ({name}) is numeric, but {name} codes have leading '
                    f'zeros ("01" to "17"): 5 would be sent as "5", which is not "05". Read '
                    f"the CSV with pd.read_csv(path, dtype=str), or convert the column to text "
                    f"with its zeros (frame[{title!r}].map('{{:02d}}'.format))."
                )


def _progress_bar(progress: Optional[bool], total: int) -> Any:
    if progress is False:
        return None
    if progress is None and not (total >= _PROGRESS_ROWS and "ipykernel" in sys.modules):
        return None
    try:
        from tqdm.auto import tqdm
    except ImportError:
        if progress:
            warnings.warn("progress=True needs tqdm (Debian: python3-tqdm)", KeldaWarning,
                          stacklevel=3)
        return None
    return tqdm(total=total, unit="episode", desc="grouping")


def group_frame(
    frame: pd.DataFrame,
    grouper: Grouper,
    mode: Optional[str] = None,
    columns: Optional[Mapping[str, str]] = None,
    *,
    jobs: int = 1,
    progress: Optional[bool] = None,
) -> pd.DataFrame:
    """Groups an episode-per-row frame; returns one row per episode.

    ``mode`` ("APC" or "NAC") has no default: without it the mode is
    guessed from the columns (NAC's own fields present and APC's absent, or
    the reverse), and FrameError says when they do not tell. ``columns``
    maps fields to column titles, {"Age": "age", "Diagnosis": "DIAG_##"}.
    ``jobs`` above 1 groups in worker processes (see Grouper.group_many).
    ``progress`` shows a progress bar (tqdm): None shows one in a notebook
    for frames of 100,000 rows or more.

    The result keeps the frame's index, so it joins back. Its columns are
    RESULT_COLUMNS: the episode's SpellId, Id, Success,
    DominantServiceLine, DominantNpoc (None when the plug-in did not set
    them), ServiceLine (a list) and Errors (a list of dicts as the plug-in
    writes them), then the spell's Success, DominantServiceLine,
    DominantNpoc and Errors. ``result.attrs`` holds "mode", "mode_guessed",
    "conversions" (counts by field and rule), "renamed_columns",
    "missing_fields" and "columns_not_read".
    """
    if not isinstance(frame, pd.DataFrame):
        raise TypeError(f"group_frame takes a pandas DataFrame, not a {type(frame).__name__}")
    if not isinstance(grouper, Grouper):
        raise TypeError(f"group_frame takes a kelda.Grouper, not a {type(grouper).__name__}")
    with gc_paused():
        return _group_frame(frame, grouper, mode, columns, jobs, progress)


def _group_frame(frame: pd.DataFrame, grouper: Grouper, mode: Optional[str],
                 columns: Optional[Mapping[str, str]], jobs: int,
                 progress: Optional[bool]) -> pd.DataFrame:
    schema = grouper.schema()
    layout = plan_layout(list(frame.columns), schema, mode, columns)
    leading = coercion.leading_zero_fields(schema)
    _refuse_numeric_leading_zero_columns(frame, layout, leading)
    rows = len(frame)
    conversions = _Conversions(frame.index)

    spell_ids = _convert_single(_column(frame, layout.spell_id), "SpellId", "single", False,
                                conversions)
    singles = [
        (name, _convert_single(_column(frame, column), name, kind, name in leading,
                               conversions))
        for name, column, kind in layout.fields
    ]
    lists = [
        (name, _numbered_lists([
            _convert_cells(_column(frame, column), name, name in leading, conversions)
            for column in element_columns], rows))
        for name, element_columns in layout.numbered
    ]
    conversions.raise_refusals()
    spells = _gather_spells(spell_ids, frame.index, str(frame.columns[layout.spell_id]))
    _warn_about_columns(layout)

    result: Dict[str, List[Any]] = {name: [None] * rows for name in RESULT_COLUMNS}
    requests = (
        (spell_id, positions, _request(layout.mode, spell_id, positions, singles, lists))
        for spell_id, positions in spells.items()
    )
    bar = _progress_bar(progress, rows)
    try:
        if jobs == 1:
            process = grouper._lib.process
            for spell_id, positions, request in requests:
                raw = process(json.dumps(request, ensure_ascii=False,
                                         separators=(",", ":")).encode("utf-8"))
                _store(result, spell_id, positions, json.loads(raw))
                if bar is not None:
                    bar.update(len(positions))
        else:
            built = list(requests)
            update: Optional[Callable[[int], None]] = None
            if bar is not None:
                sizes = [len(positions) for _, positions, _ in built]
                done = iter(range(len(sizes)))

                def update(count: int) -> None:
                    bar.update(sum(sizes[next(done)] for _ in range(count)))

            responses = grouper._group_many([request for _, _, request in built], jobs, update)
            for (spell_id, positions, _), response in zip(built, responses):
                _store(result, spell_id, positions, response)
    finally:
        if bar is not None:
            bar.close()

    grouped = pd.DataFrame(result, index=frame.index, columns=list(RESULT_COLUMNS))
    grouped.attrs.update(
        mode=layout.mode,
        mode_guessed=layout.mode_guessed,
        conversions=conversions.counts,
        renamed_columns=dict(layout.renamed),
        missing_fields=list(layout.missing),
        columns_not_read=list(layout.not_read),
    )
    return grouped


def _gather_spells(spell_ids: List[Any], index: pd.Index, title: str) -> Dict[str, List[int]]:
    spells: Dict[str, List[int]] = {}
    without = []
    for position, spell_id in enumerate(spell_ids):
        if spell_id is _ABSENT or spell_id == "":
            without.append(position)
            continue
        spells.setdefault(spell_id, []).append(position)
    if without:
        raise FrameError(
            f'{len(without)} row(s) have no SpellId (column "{title}"), the first at index '
            f"{index[without[0]]!r}: every episode row needs the spell it belongs to"
        )
    return spells


def _request(mode: str, spell_id: str, positions: List[int],
             singles: List[Tuple[str, List[Any]]],
             lists: List[Tuple[str, List[List[str]]]]) -> Dict[str, Any]:
    episodes = []
    for position in positions:
        episode: Dict[str, Any] = {}
        for name, values in singles:
            value = values[position]
            if value is not _ABSENT:
                episode[name] = value
        episode["SpellId"] = spell_id
        for name, codes in lists:
            episode[name] = codes[position]
        episodes.append(episode)
    return {"Group": mode, "Spell": {"Id": spell_id, "Episodes": episodes}}


def _store(result: Dict[str, List[Any]], spell_id: str, positions: List[int],
           response: Mapping[str, Any]) -> None:
    episodes = response.get("Episodes", [])
    if len(episodes) != len(positions):
        raise FrameError(
            f"the plug-in answered spell {spell_id!r} with {len(episodes)} episodes "
            f"for {len(positions)} rows"
        )
    spell_success = response.get("Success")
    spell_line = response.get("DominantServiceLine")
    spell_npoc = response.get("DominantNpoc")
    spell_errors = response.get("Errors", [])
    for position, episode in zip(positions, episodes):
        result["SpellId"][position] = spell_id
        result["Id"][position] = episode.get("Id")
        result["Success"][position] = episode.get("Success")
        result["DominantServiceLine"][position] = episode.get("DominantServiceLine")
        result["DominantNpoc"][position] = episode.get("DominantNpoc")
        result["ServiceLine"][position] = episode.get("ServiceLine", [])
        result["Errors"][position] = episode.get("Errors", [])
        result["SpellSuccess"][position] = spell_success
        result["SpellDominantServiceLine"][position] = spell_line
        result["SpellDominantNpoc"][position] = spell_npoc
        result["SpellErrors"][position] = spell_errors


def _warn_about_columns(layout: FrameLayout) -> None:
    notes = []
    if layout.mode_guessed:
        notes.append(f"grouped as {layout.mode}, the mode the columns tell")
    if layout.renamed:
        pairs = ", ".join(f'"{title}" as {name}' for title, name in layout.renamed.items())
        notes.append(f"columns read ignoring case and spaces: {pairs}")
    if layout.missing:
        notes.append(f"no column for the {layout.mode} input fields "
                     f"{', '.join(layout.missing)} (the plug-in sees them blank)")
    if layout.not_read:
        notes.append(f"columns the plug-in does not read (sent as they are): "
                     f"{', '.join(layout.not_read)}")
    if notes:
        warnings.warn("; ".join(notes), KeldaWarning, stacklevel=3)
