"""Grouper over the real plug-in on the sample data."""
from __future__ import annotations

import ctypes
import importlib.metadata
import json
import os
import subprocess
import sys
import textwrap
from concurrent.futures import ThreadPoolExecutor

import pytest

import kelda
from kelda import _library
from conftest import GOLDEN, golden_cases, typical_request

CASES = golden_cases()


@pytest.mark.parametrize("case", CASES, ids=[case.name for case in CASES])
def test_golden_request_gives_the_text_the_c_tests_expect(grouper, case):
    assert grouper.group_text(case.request) == case.response
    if case.response != "{}":
        assert grouper.group(json.loads(case.request)) == json.loads(case.response)


def test_schema_is_the_golden_schema(grouper):
    expected = (GOLDEN / "schema.json").read_text(encoding="utf-8").rstrip("\n")
    assert grouper.schema_text() == expected
    assert grouper.schema() == json.loads(expected)


def test_versions():
    assert kelda.plugin_version() == kelda.PluginVersion(
        major=1, minor=1, interface=11, name="KELDA_2223", protocol="JSON",
        description="KELDA 2022/23 Operational Tool")
    assert kelda.__version__ == importlib.metadata.version("kelda")


def large_request(episodes: int = 87) -> bytes:
    spell = {"Id": "S1", "Episodes": [
        {"Id": f"E{number:03d}-" + "x" * 200, "SpellId": "S1", "Age": "45"}
        for number in range(episodes)]}
    return json.dumps({"Group": "APC", "Spell": spell}).encode()


def test_buffer_is_grown_as_the_contract_says(grouper):
    lib = grouper._lib
    request = large_request()
    full = lib.process(request)
    assert len(full) > _library._INITIAL_PROCESS_BUFFER
    assert len(json.loads(full)["Episodes"]) == 87
    # Around the response length the plug-in's result is size, size + 1 or
    # the length plus 1: each must end with the complete text.
    for size in (256, len(full) - 1, len(full), len(full) + 1, len(full) + 2):
        buffer = ctypes.create_string_buffer(size)
        call = lambda target, length: lib._process(0, request, target, length)  # noqa: E731
        assert _library._complete_text(call, buffer, None) == full, size
    schema = lib.schema_text()
    for size in (1, len(schema), len(schema) + 1):
        buffer = ctypes.create_string_buffer(size)
        assert _library._complete_text(lib._get_schema, buffer, None) == schema, size


def test_folder_with_or_without_separator_shares_one_preparation(grouper, build):
    plain = kelda.Grouper(str(build.sample).rstrip("/"), library=build.library)
    with_separator = kelda.Grouper(str(build.sample) + "/", library=build.library)
    assert plain._prepared is grouper._prepared is with_separator._prepared
    assert plain.group(typical_request())["DominantNpoc"] == "A"


def test_isolated_groupers_keep_their_own_release(grouper, build, variant_release):
    other = kelda.Grouper(variant_release, library=build.library, isolated=True)
    with pytest.raises(kelda.DataError, match="isolated=True"):
        kelda.Grouper(variant_release, library=build.library)
    request = typical_request()
    for _ in range(3):
        assert grouper.group(request)["DominantNpoc"] == "A"
        assert other.group(request)["DominantNpoc"] == "Z"


def test_one_release_per_process_until_its_groupers_are_gone(build, variant_release):
    script = textwrap.dedent(f"""
        import json, kelda
        request = json.loads(open({str(GOLDEN / "apc_typical.request.json")!r}).read())
        first = kelda.Grouper({str(build.sample)!r}, library={str(build.library)!r})
        try:
            kelda.Grouper({str(variant_release)!r}, library={str(build.library)!r})
            print("second folder accepted")
        except kelda.DataError:
            pass
        print(first.group(request)["DominantNpoc"])
        del first
        second = kelda.Grouper({str(variant_release)!r}, library={str(build.library)!r})
        print(second.group(request)["DominantNpoc"])
        """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          check=True)
    assert done.stdout.split() == ["A", "Z"]


def test_key_file(build, make_release, tmp_path):
    key_file = tmp_path / "key"
    key_file.write_text("0123456789abcdef\r\n")
    release = make_release("keyed", key_file=key_file)
    keyed = kelda.Grouper(release, key_file=key_file, library=build.library, isolated=True,
                          tool=build.tool)
    assert keyed.group(typical_request())["DominantNpoc"] == "A"
    assert "KELDA_DATA_KEY" not in os.environ
    with pytest.raises(kelda.DataError):
        kelda.Grouper(release, library=build.library, isolated=True, tool=build.tool)
    empty = tmp_path / "empty"
    empty.write_text("\n")
    with pytest.raises(kelda.DataError, match="holds no key"):
        kelda.Grouper(release, key_file=empty, library=build.library, isolated=True)


@pytest.mark.parametrize(
    "request_, error, message",
    [
        (["Group", "APC"], TypeError, "not a list"),
        (5, TypeError, "not a int"),
        (None, TypeError, "not a NoneType"),
        ({"Group": "APC", "Spell": {"Age": float("nan")}}, TypeError, "cannot be written"),
        ({"Spell": {}}, kelda.RequestError, 'no "Group"'),
        ({"Group": 1, "Spell": {}}, kelda.RequestError, '"Group" is not a text'),
        ({"Group": "APC", "Spell": {"Episodes": {}}}, kelda.RequestError, "not an array"),
        ({"Group": "APC", "Spell": {"Episodes": ["E1"]}}, kelda.RequestError,
         "episode 0 is not an object"),
        ('{"Group": "APC", ', kelda.RequestError, "not JSON"),
        ("[1, 2]", kelda.RequestError, "a JSON list, not an object"),
        ('{"Group": "APC\0"}', kelda.RequestError, "NUL"),
    ],
)
def test_requests_that_cannot_be_grouped_raise(grouper, request_, error, message):
    with pytest.raises(error, match=message):
        grouper.group(request_)


def test_group_text_keeps_the_plugins_empty_answer(grouper):
    assert grouper.group_text('{"Spell": {}}') == "{}"
    assert grouper.group_text(b'{"Group":"APC","Spell":{}}') == \
        '{"Success":true,"Id":"","DominantServiceLine":"","Episodes":[]}'


def test_threads_give_the_same_answers_as_one_thread(grouper):
    requests = [case.request for case in CASES] * 40 + [large_request().decode()] * 20
    alone = [grouper.group_text(request) for request in requests]
    with ThreadPoolExecutor(8) as pool:
        assert list(pool.map(grouper.group_text, requests)) == alone


def test_pandas_is_optional(build):
    script = textwrap.dedent(f"""
        import sys
        sys.modules["pandas"] = None  # as if it were not installed
        import kelda
        grouper = kelda.Grouper({str(build.sample)!r}, library={str(build.library)!r})
        print(grouper.group(open({str(GOLDEN / "apc_typical.request.json")!r}).read())["Id"])
        try:
            import kelda.pandas
        except ImportError as error:
            print(error)
        """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          check=True)
    assert done.stdout.splitlines() == [
        "S100", "kelda.pandas needs pandas (Debian: python3-pandas); the rest of kelda works "
        "without it"]
