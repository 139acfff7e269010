"""Which column of an episode-per-row table feeds which field.

The layout of the CSV extracts of ``kelda group``:

- "SpellId": the spell each row belongs to; its value is the spell's "Id"
  and every episode's "SpellId".
- NAME_N (N decimal digits, "Diagnosis_1"): element N of the list field
  NAME, in order of N.
- any other column: the field of that name.

Names match the fields grouping reads (the schema's input fields and the
ones rules read though the schema does not list them) ignoring letter case
and surrounding spaces. ``columns`` maps fields to columns the way
``kelda group --map`` does: {"Age": "age_years"}, and {"Diagnosis":
"DIAG_##"} for numbered columns, "##" standing for the number.
"""
from __future__ import annotations

import re
from dataclasses import dataclass, field
from typing import Any, Dict, List, Mapping, Optional, Sequence, Tuple

from ._errors import FrameError

SPELL_ID = "SpellId"
# Fields grouping reads that the schema does not list; ServiceLine and the
# "<list>Old" fields are lists.
_ALSO_READ_SINGLES = (
    "SpellId", "GateTriggerField", "GateTriggerPos", "DGVP", "DominantServiceLine",
    "DominantNpoc", "Loopback1", "Loopback2", "Loopback3",
)
_ALSO_READ_LISTS = ("ServiceLine",)
_NUMBERED = re.compile(r"^(.+)_([0-9]{1,9})$")


@dataclass
class FrameLayout:
    """Columns by position in the frame; every field appears once."""

    mode: str
    mode_guessed: bool
    spell_id: int
    # (field, column, kind): kind "single", "list" (a cell holds the whole
    # list), or "auto" for fields unknown to grouping (decided per cell).
    fields: List[Tuple[str, int, str]] = field(default_factory=list)
    # (field, columns in element order)
    numbered: List[Tuple[str, List[int]]] = field(default_factory=list)
    renamed: Dict[str, str] = field(default_factory=dict)  # column title -> field
    missing: List[str] = field(default_factory=list)  # the mode's inputs without a column
    not_read: List[str] = field(default_factory=list)  # columns grouping does not read


@dataclass
class _Known:
    kinds: Dict[str, str]  # field -> "single" | "list"
    inputs: Dict[str, List[str]]  # mode -> its input episode fields

    def canonical(self, name: str) -> Optional[str]:
        if name in self.kinds:
            return name
        folded = name.casefold()
        for known in self.kinds:
            if known.casefold() == folded:
                return known
        return None


def known_fields(schema: Mapping[str, Any]) -> _Known:
    kinds: Dict[str, str] = {name: "single" for name in _ALSO_READ_SINGLES}
    kinds.update({name: "list" for name in _ALSO_READ_LISTS})
    inputs: Dict[str, List[str]] = {}
    for mode in schema.get("SpellEpisode", {}).get("Modes", []):
        names = []
        for entry in mode.get("InputEpisodeFields", []):
            kind = "list" if entry.get("Type") == "stringarray" else "single"
            kinds.setdefault(entry["Name"], kind)
            names.append(entry["Name"])
            if kind == "list":
                kinds.setdefault(entry["Name"] + "Old", "list")
        inputs[mode["Name"]] = names
    return _Known(kinds, inputs)


def plan_layout(
    titles: Sequence[Any],
    schema: Mapping[str, Any],
    mode: Optional[str],
    columns: Optional[Mapping[str, str]],
) -> FrameLayout:
    known = known_fields(schema)
    texts = [str(title) for title in titles]
    if len(set(texts)) != len(texts):
        twice = sorted({text for text in texts if texts.count(text) > 1})
        raise FrameError(f"the frame has more than one column named {', '.join(twice)}")

    singles: Dict[str, int] = {}
    numbered: Dict[str, Dict[int, int]] = {}
    renamed: Dict[str, str] = {}
    claimed: Dict[int, str] = {}

    def claim_single(name: str, position: int) -> None:
        if name in singles:
            raise FrameError(
                f'two columns for the field "{name}": "{texts[singles[name]]}" and '
                f'"{texts[position]}"; map one with columns={{"{name}": "..."}} or drop the other'
            )
        singles[name] = position
        claimed[position] = name

    def claim_element(name: str, number: int, position: int) -> None:
        if known.kinds.get(name) == "single":
            raise FrameError(
                f'column "{texts[position]}" is numbered, but "{name}" holds one value, not a '
                f'list; name the column "{name}"'
            )
        elements = numbered.setdefault(name, {})
        if number in elements:
            raise FrameError(
                f'two columns for element {number} of "{name}": '
                f'"{texts[elements[number]]}" and "{texts[position]}"'
            )
        elements[number] = position
        claimed[position] = name

    for name, spec in (columns or {}).items():
        if not isinstance(spec, str):
            raise FrameError(f"columns maps a field to a column title, not {spec!r}")
        if "##" in spec:
            before, _, after = spec.partition("##")
            pattern = re.compile("^" + re.escape(before) + "([0-9]{1,9})" + re.escape(after) + "$")
            matches = [(p, m) for p, m in ((p, pattern.match(t)) for p, t in enumerate(texts)) if m]
            if not matches:
                raise FrameError(f'no column matches "{spec}" (for "{name}"); columns: {_listed(texts)}')
            for position, match in matches:
                claim_element(name, int(match.group(1)), position)
        else:
            if spec not in texts:
                raise FrameError(f'no column "{spec}" (for "{name}"); columns: {_listed(texts)}')
            claim_single(name, texts.index(spec))

    not_read = []
    for position, text in enumerate(texts):
        if position in claimed:
            continue
        stripped = text.strip()
        exact = known.canonical(stripped)
        shaped = _NUMBERED.match(stripped)
        if exact is not None:
            if exact != text:
                renamed[text] = exact
            claim_single(exact, position)
        elif shaped and known.canonical(shaped.group(1)) is not None:
            base = known.canonical(shaped.group(1))
            assert base is not None
            if base != shaped.group(1) or stripped != text:
                renamed[text] = f"{base}_{shaped.group(2)}"
            claim_element(base, int(shaped.group(2)), position)
        elif _NUMBERED.match(text):
            shaped = _NUMBERED.match(text)
            assert shaped is not None
            not_read.append(text)
            claim_element(shaped.group(1), int(shaped.group(2)), position)
        else:
            not_read.append(text)
            claim_single(text, position)

    both = sorted(set(singles) & set(numbered))
    if both:
        raise FrameError(
            f'"{both[0]}" has both a column of its own and numbered columns; drop one of them'
        )
    if SPELL_ID not in singles:
        raise FrameError(
            'the frame has no "SpellId" column (the spell each episode row belongs to); '
            f'columns: {_listed(texts)}; name one with columns={{"SpellId": "..."}}'
        )

    present = set(singles) | set(numbered)
    chosen, guessed = _choose_mode(mode, present, known)
    layout = FrameLayout(mode=chosen, mode_guessed=guessed, spell_id=singles.pop(SPELL_ID))
    for name, position in singles.items():
        layout.fields.append((name, position, known.kinds.get(name, "auto")))
    for name, elements in numbered.items():
        layout.numbered.append((name, [elements[number] for number in sorted(elements)]))
    layout.renamed = renamed
    layout.missing = [name for name in known.inputs[chosen] if name not in present]
    layout.not_read = not_read
    return layout


def _choose_mode(mode: Optional[str], present: set, known: _Known) -> Tuple[str, bool]:
    if mode is not None:
        if mode not in known.inputs:
            raise FrameError(f"mode {mode!r} is not one of the plug-in's: {_listed(list(known.inputs))}")
        return mode, False
    if set(known.inputs) != {"APC", "NAC"}:
        raise FrameError("pass mode=: the plug-in's schema does not have the two modes APC and NAC")
    apc_only = set(known.inputs["APC"]) - set(known.inputs["NAC"])
    nac_only = set(known.inputs["NAC"]) - set(known.inputs["APC"])
    has_apc, has_nac = bool(present & apc_only), bool(present & nac_only)
    if has_nac and not has_apc:
        return "NAC", True
    if has_apc and not has_nac:
        return "APC", True
    raise FrameError(
        "the columns do not tell the mode: APC reads "
        f"{_listed(sorted(apc_only))}, NAC reads {_listed(sorted(nac_only))}, and the frame has "
        f"{'both' if has_apc else 'neither'}; pass mode=\"APC\" or mode=\"NAC\""
    )


def _listed(names: Sequence[str]) -> str:
    shown = ", ".join(f'"{name}"' for name in names[:30])
    return shown + (", ..." if len(names) > 30 else "")
