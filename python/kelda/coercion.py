"""Conversion of non-text values into the texts the plug-in reads.

The plug-in reads every field as JSON text: single fields as strings, list
fields ("Diagnosis", "Procedure", ...) as arrays of strings; it ignores any
other value without a word. Values from a DataFrame (or from a JSON export
that wrote numbers) are converted by this one table of rules, the same rules
as ``kelda group --coerce``; ``data/coercion_cases.json`` in the source tree
holds the cases both implementations are tested against.

======================================  =====================================
value                                   becomes
======================================  =====================================
text                                    itself, unchanged (no trimming)
integral number: 45, 45.0, 1e3, -7      decimal text without a fraction:
                                        "45", "45", "1000", "-7"
-0 and -0.0                             "0" (the sign of zero is dropped)
integer of up to 64 bits                its exact digits: 12345678901
                                        becomes "12345678901"
floating-point integral value beyond    refused: its digits may not be the
2**53 - 1 in magnitude                  ones that were written
integer beyond 64 bits                  refused (a JSON reader holds it as a
                                        floating-point approximation)
other numbers: 45.5, Infinity           refused
booleans                                refused
null, NaN, pandas' NA and NaT           the member is left out
a number in a field whose codes have    refused: 5 cannot tell "5" from "05";
leading zeros (REFSOURC, "01"-"17")     read such columns as text
a single value where a list is          a one-element list of its conversion
expected                                ("I219" becomes ["I219"])
a list where a list is expected         each element converted as above; a
                                        list holding null, NaN or a refused
                                        element is refused (leaving an
                                        element out would move the later
                                        codes up a position)
a list where a single value is          refused
expected; objects; any other type
======================================  =====================================

A field "has codes with leading zeros" when its schema "default" does
(REFSOURC's default is "05"); see :func:`leading_zero_fields`.
"""
from __future__ import annotations

import math
import numbers
from typing import Any, Iterable, Mapping

from ._errors import KeldaError

__all__ = ["ABSENT", "Refused", "coerce_value", "is_missing", "leading_zero_fields"]

# Integral floating-point values up to this magnitude are exact.
_LARGEST_EXACT_FLOAT = 2**53 - 1
_SMALLEST_INTEGER = -(2**63)
_LARGEST_INTEGER = 2**64 - 1
# The missing-value markers of pandas, recognised without importing pandas.
_MISSING_TYPE_NAMES = frozenset({"NAType", "NaTType"})


class _Absent:
    """The result for a value that leaves its member out of the request."""

    _instance: "_Absent | None" = None

    def __new__(cls) -> "_Absent":
        if cls._instance is None:
            cls._instance = super().__new__(cls)
        return cls._instance

    def __repr__(self) -> str:
        return "ABSENT"

    def __reduce__(self) -> str:
        return "ABSENT"


ABSENT = _Absent()


class Refused(KeldaError, ValueError):
    """A value the rules do not convert; the message says why."""


def is_missing(value: Any) -> bool:
    """True for None, NaN and pandas' NA and NaT."""
    if value is None:
        return True
    if isinstance(value, float):
        return math.isnan(value)
    if type(value).__name__ in _MISSING_TYPE_NAMES:
        return True
    if isinstance(value, numbers.Real) and not isinstance(value, numbers.Integral):
        return math.isnan(value)
    return False


def _number_text(value: Any, leading_zeros: bool) -> str:
    if leading_zeros:
        raise Refused(
            "a number in a field whose codes have leading zeros: "
            f"{value!r} cannot tell \"5\" from \"05\"; give the codes as text"
        )
    if isinstance(value, numbers.Integral):
        integer = int(value)
        if not _SMALLEST_INTEGER <= integer <= _LARGEST_INTEGER:
            raise Refused(f"the integer {value!r} is beyond 64 bits")
        return str(integer)
    real = float(value)
    if math.isinf(real):
        raise Refused(f"{value!r} is not a code")
    if not real.is_integer():
        raise Refused(f"the number {value!r} has a fraction")
    if abs(real) > _LARGEST_EXACT_FLOAT:
        raise Refused(
            f"the floating-point number {value!r} is beyond 2**53, where its "
            "digits may not be the ones that were written"
        )
    return str(int(real))


def _single(value: Any, leading_zeros: bool) -> str:
    if isinstance(value, str):
        return value
    # numpy's bool_ is not a numbers.Integral; Python's bool is.
    if type(value).__name__ in ("bool", "bool_"):
        raise Refused(f"the boolean {value!r} is not a code")
    if isinstance(value, numbers.Real):
        return _number_text(value, leading_zeros)
    raise Refused(f"a value of type {type(value).__name__} is not text")


def is_sequence(value: Any) -> bool:
    # numpy arrays and pandas' list-like cells, without importing either.
    return isinstance(value, (list, tuple)) or (
        hasattr(value, "tolist") and getattr(value, "ndim", 0) == 1
    )


def coerce_value(value: Any, kind: str, leading_zeros: bool = False) -> Any:
    """Converts one field value by the rules above.

    ``kind`` is "single" or "list", what the field holds. Returns the text,
    the list of texts, or :data:`ABSENT` when the member is to be left out;
    raises :class:`Refused` for a value the rules do not convert.
    """
    if type(value) is str:
        return [value] if kind == "list" else value
    if is_missing(value):
        return ABSENT
    if kind == "single":
        if is_sequence(value) or isinstance(value, Mapping):
            raise Refused("a list where a single value is expected")
        return _single(value, leading_zeros)
    if kind != "list":
        raise ValueError(f'kind must be "single" or "list", not {kind!r}')
    if isinstance(value, Mapping):
        raise Refused("an object where a list is expected")
    if not is_sequence(value):
        return [_single(value, leading_zeros)]
    items = value.tolist() if hasattr(value, "tolist") else value
    converted = []
    for item in items:
        if type(item) is str:
            converted.append(item)
            continue
        if is_missing(item):
            raise Refused(
                "a list holding a missing element: leaving it out would move "
                'the later codes up; write "" for an empty position'
            )
        if is_sequence(item) or isinstance(item, Mapping):
            raise Refused("a list holding a list or an object")
        converted.append(_single(item, leading_zeros))
    return converted


def leading_zero_fields(schema: Mapping[str, Any]) -> frozenset:
    """The input fields of any mode whose schema "default" has a leading zero."""
    found = set()
    for mode in _modes(schema):
        for field in mode.get("InputEpisodeFields", []):
            default = field.get("default", "")
            if len(default) > 1 and default.startswith("0"):
                found.add(field["Name"])
    return frozenset(found)


def _modes(schema: Mapping[str, Any]) -> Iterable[Mapping[str, Any]]:
    return schema.get("SpellEpisode", {}).get("Modes", [])
