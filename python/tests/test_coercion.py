"""The conversion rules, on the table of cases shared with kelda group --coerce."""
from __future__ import annotations

import json
from decimal import Decimal

import numpy as np
import pandas as pd
import pytest

from kelda.coercion import ABSENT, Refused, coerce_value, leading_zero_fields
from conftest import REPO

SHARED_CASES = json.loads((REPO / "data" / "coercion_cases.json").read_text(encoding="utf-8"))


@pytest.fixture(scope="module")
def leading_zeros(grouper):
    fields = leading_zero_fields(grouper.schema())
    assert fields == {"REFSOURC"}
    return fields


def check(value, kind, leading, case):
    if case.get("refused"):
        with pytest.raises(Refused):
            coerce_value(value, kind, leading)
    else:
        expected = ABSENT if case["expect"] == "absent" else case["expect"]
        result = coerce_value(value, kind, leading)
        assert result == expected and type(result) is type(expected)


@pytest.mark.parametrize("case", SHARED_CASES, ids=[case["name"] for case in SHARED_CASES])
def test_shared_case(case, leading_zeros):
    check(case["value"], case["kind"], case["field"] in leading_zeros, case)


# Values only a DataFrame holds.
FRAME_CASES = [
    ("numpy integer", np.int64(45), "single", {"expect": "45"}),
    ("numpy unsigned", np.uint64(2**64 - 1), "single", {"expect": "18446744073709551615"}),
    ("numpy float", np.float32(45.0), "single", {"expect": "45"}),
    ("numpy NaN", np.float64("nan"), "single", {"expect": "absent"}),
    ("numpy boolean", np.bool_(True), "single", {"refused": True}),
    ("pandas NA", pd.NA, "single", {"expect": "absent"}),
    ("pandas NaT", pd.NaT, "list", {"expect": "absent"}),
    ("timestamp", pd.Timestamp("2023-01-01"), "single", {"refused": True}),
    ("decimal", Decimal("45"), "single", {"refused": True}),
    ("numpy array of codes", np.array(["I219", "K401"]), "list", {"expect": ["I219", "K401"]}),
    ("numpy array with NaN", np.array([1.0, np.nan]), "list", {"refused": True}),
    ("tuple", ("I219", 12), "list", {"expect": ["I219", "12"]}),
]


@pytest.mark.parametrize("name, value, kind, case", FRAME_CASES,
                         ids=[name for name, _, _, _ in FRAME_CASES])
def test_frame_value(name, value, kind, case):
    check(value, kind, False, case)
