"""group_frame against the real kelda group and the real plug-in."""
from __future__ import annotations

import csv
import io
import subprocess
import warnings

import numpy as np
import pandas as pd
import pytest

import kelda
from kelda.pandas import RESULT_COLUMNS, KeldaWarning, group_frame
from conftest import EXAMPLES, FIXTURES

CSV_EXTRACTS = [
    (EXAMPLES / "episodes.csv", "APC"),
    (FIXTURES / "apc_problems.csv", "APC"),
    (FIXTURES / "nac_episodes.csv", "NAC"),
]


def kelda_group_csv(build, path, mode):
    done = subprocess.run(
        [str(build.tool), "group", "-q", "--data", str(build.sample), "--mode", mode, str(path)],
        capture_output=True, text=True, check=True)
    return list(csv.DictReader(io.StringIO(done.stdout)))


def _text(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    return value


def _errors(errors):
    return "|".join(f"{e['Field']}/{e['Message']}/{e['Value']}/{e['Index']}" for e in errors)


def as_csv_row(row):
    """A result row written the way kelda group writes its CSV."""
    written = {name: _text(row[name]) for name in RESULT_COLUMNS}
    written["ServiceLine"] = ";".join(row["ServiceLine"])
    written["Errors"] = _errors(row["Errors"])
    written["SpellErrors"] = _errors(row["SpellErrors"])
    return written


def quietly(*arguments, **options):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", KeldaWarning)
        return group_frame(*arguments, **options)


@pytest.mark.parametrize("path, mode", CSV_EXTRACTS, ids=[p.name for p, _ in CSV_EXTRACTS])
def test_frame_equals_kelda_group_csv_row_for_row(grouper, build, path, mode):
    expected = kelda_group_csv(build, path, mode)
    frame = pd.read_csv(path, dtype=str)
    with pytest.warns(KeldaWarning, match=f"grouped as {mode}"):
        grouped = group_frame(frame, grouper)
    assert grouped.attrs["mode"] == mode and grouped.attrs["mode_guessed"]
    assert [as_csv_row(row) for row in grouped.to_dict("records")] == expected


def test_rows_of_a_spell_are_gathered_and_the_index_is_kept(grouper):
    frame = pd.read_csv(EXAMPLES / "episodes.csv", dtype=str)
    frame.index = [f"row{number}" for number in range(10, 15)]
    shuffled = frame.iloc[[2, 0, 4, 1, 3]]  # S0002 before and after S0001
    grouped = group_frame(shuffled, grouper, mode="APC")
    assert list(grouped.index) == list(shuffled.index)
    expected = group_frame(frame, grouper, mode="APC").loc[shuffled.index]
    pd.testing.assert_frame_equal(grouped, expected)
    joined = shuffled.join(grouped[["DominantServiceLine", "SpellDominantNpoc"]])
    assert joined.loc["row12", "SpellDominantNpoc"] == "A"


def canonical_frame():
    return pd.DataFrame({
        "SpellId": ["S1", "S1", "S2"], "Id": ["E1", "E2", "E3"], "PROCODET": ["RXX01"] * 3,
        "Age": ["64", "64", "45"], "SEX": ["1", "1", "1"], "CLASSPAT": ["1"] * 3,
        "ADMIMETH": ["11", "11", "99"], "MAINSPEF": ["170", "100", "100"],
        "TRETSPEF": ["170", "100", "100"],
        "Diagnosis_1": ["I350", "I219", "I219"], "Diagnosis_2": ["I10X", np.nan, np.nan],
        "Procedure_1": ["K261", "K401", np.nan],
    })


def list_cells(frame):
    changed = frame.drop(columns=["Diagnosis_1", "Diagnosis_2", "Procedure_1"])
    changed["Diagnosis"] = [["I350", "I10X"], ["I219"], "I219"]
    changed["Procedure"] = [["K261"], np.array(["K401"]), []]
    return changed


def other_titles(frame):
    return frame.rename(columns={"SEX": " sex ", "Diagnosis_1": "diagnosis_1",
                                 "ADMIMETH": "admimeth"})


def mapped(frame):
    return frame.rename(columns={"SpellId": "spell", "Age": "age_years",
                                 "Diagnosis_1": "DIAG_01", "Diagnosis_2": "DIAG_02"})


def numbers(frame):
    changed = frame.copy()
    changed["Age"] = [64, 64.0, 45]
    changed["MAINSPEF"] = pd.Series([170, 100, 100], dtype="int64")
    return changed


LAYOUTS = [
    ("list cells", list_cells, None),
    ("titles in other case and spaces", other_titles, None),
    ("mapped columns", mapped, {"SpellId": "spell", "Age": "age_years", "Diagnosis": "DIAG_##"}),
    ("numbers", numbers, None),
]


@pytest.mark.parametrize("name, change, columns", LAYOUTS, ids=[name for name, _, _ in LAYOUTS])
def test_layouts_of_the_same_episodes_group_alike(grouper, name, change, columns):
    expected = group_frame(canonical_frame(), grouper, mode="APC")
    grouped = quietly(change(canonical_frame()), grouper, mode="APC", columns=columns)
    pd.testing.assert_frame_equal(grouped, expected)
    assert expected.loc[1, "DominantServiceLine"] == "01A"
    assert expected.loc[2, "Errors"][0]["Field"] == "ADMIMETH"


def test_renamed_columns_and_conversions_are_reported(grouper):
    with pytest.warns(KeldaWarning, match='" sex " as SEX'):
        grouped = group_frame(other_titles(canonical_frame()), grouper, mode="APC")
    assert grouped.attrs["renamed_columns"] == {
        " sex ": "SEX", "diagnosis_1": "Diagnosis_1", "admimeth": "ADMIMETH"}
    frame = numbers(canonical_frame())
    frame["Age"] = [64, np.nan, 45]
    grouped = group_frame(frame, grouper, mode="APC")
    assert grouped.attrs["conversions"] == {
        "Age": {"number to text": 2, "missing, left out": 1},
        "MAINSPEF": {"number to text": 3}}
    assert grouped.loc[1, "Errors"] == [
        {"Field": "Age", "Message": "is blank", "Value": "", "Index": ""}]


def test_list_positions_are_kept(grouper):
    frame = canonical_frame()
    frame.loc[2, ["Diagnosis_1", "Diagnosis_2"]] = [np.nan, "I219"]
    episode = {column: frame.loc[2, column] for column in frame.columns[:9]}
    episode.update(Diagnosis=["", "I219"], Procedure=[])
    direct = grouper.group({"Group": "APC", "Spell": {"Id": "S2", "Episodes": [episode]}})
    grouped = group_frame(frame, grouper, mode="APC")
    assert grouped.loc[2, "Errors"] == direct["Episodes"][0]["Errors"]
    assert {"Field": "Diagnosis", "Message": "is blank", "Value": "", "Index": "0"} in \
        grouped.loc[2, "Errors"]


def nac_frame():
    return pd.read_csv(FIXTURES / "nac_episodes.csv", dtype=str)


def numeric_refsourc():
    return pd.read_csv(FIXTURES / "nac_episodes.csv", dtype={"SpellId": str})


def with_column(name, values):
    def change():
        frame = canonical_frame()
        frame[name] = values
        return frame
    return change


FRAME_ERRORS = [
    ("no SpellId", lambda: canonical_frame().drop(columns="SpellId"), "APC",
     'no "SpellId" column'),
    ("SpellId missing", with_column("SpellId", ["S1", None, "S2"]), "APC",
     "1 row\\(s\\) have no SpellId.*index 1"),
    ("mode not told", lambda: canonical_frame().drop(columns=["CLASSPAT", "ADMIMETH"]), None,
     "do not tell the mode.*neither"),
    ("both modes", with_column("ATTENDED", ["5"] * 3), None, "do not tell the mode.*both"),
    ("unknown mode", canonical_frame, "apc", "mode 'apc' is not one of"),
    ("two columns for a field", with_column("sex", ["1"] * 3), "APC",
     'two columns for the field "SEX"'),
    ("numbered single field", lambda: canonical_frame().rename(columns={"Age": "Age_1"}), "APC",
     'column "Age_1" is numbered, but "Age" holds one value'),
    ("fraction", with_column("Age", [64, 64.5, 45]), "APC",
     r'column "Age" \(Age\): 1 value.*index 1, is 64.5: the number 64.5 has a fraction'),
    ("boolean", with_column("SEX", [True, False, True]), "APC", "3 value.*boolean"),
    ("list for a single field", with_column("Age", [["64"], "64", "45"]), "APC",
     "a list where a single value"),
    ("numeric leading-zero codes", numeric_refsourc, "NAC",
     r'"REFSOURC" \(REFSOURC\) is numeric.*dtype=str'),
]


@pytest.mark.parametrize("name, make, mode, message", FRAME_ERRORS,
                         ids=[name for name, _, _, _ in FRAME_ERRORS])
def test_frames_that_cannot_be_grouped_as_they_are(grouper, name, make, mode, message):
    with pytest.raises(kelda.FrameError, match=message):
        quietly(make(), grouper, mode=mode)


def test_mapping_errors(grouper):
    for columns, message in [({"Age": "age"}, 'no column "age"'),
                             ({"Diagnosis": "DX##"}, 'no column matches "DX##"'),
                             ({"Age": 3}, "not 3")]:
        with pytest.raises(kelda.FrameError, match=message):
            group_frame(canonical_frame(), grouper, mode="APC", columns=columns)
    with pytest.raises(TypeError, match="DataFrame"):
        group_frame([{"SpellId": "S1"}], grouper, mode="APC")


def test_missing_fields_and_unread_columns_are_said(grouper):
    frame = canonical_frame().drop(columns=["TRETSPEF"]).assign(Cost=["1", "2", "3"])
    with pytest.warns(KeldaWarning, match="no column for the APC input fields TRETSPEF.*Cost"):
        grouped = group_frame(frame, grouper, mode="APC")
    assert grouped.attrs["missing_fields"] == ["TRETSPEF"]
    assert grouped.attrs["columns_not_read"] == ["Cost"]


def test_worker_processes_progress_and_an_empty_frame(grouper, capsys):
    frame = pd.concat([nac_frame()] * 40, ignore_index=True)
    frame["SpellId"] = [f"{spell}-{row // 5}" for row, spell in enumerate(frame["SpellId"])]
    alone = group_frame(frame, grouper, mode="NAC")
    pd.testing.assert_frame_equal(group_frame(frame, grouper, mode="NAC", jobs=2,
                                              progress=True), alone)
    assert "200/200" in capsys.readouterr().err
    empty = group_frame(frame.iloc[:0], grouper, mode="NAC")
    assert list(empty.columns) == list(RESULT_COLUMNS) and len(empty) == 0
