"""Finding the library and the kelda program; folders that do not prepare."""
from __future__ import annotations

import _ctypes
import shutil
import stat
from pathlib import Path

import pytest

import kelda
from kelda import _library
from conftest import REPO


def test_library_from_argument_environment_and_build_tree(build, monkeypatch, tmp_path):
    assert kelda.find_library(build.library) == build.library.resolve()
    assert kelda.find_library(build.library.parent) == build.library.resolve()
    monkeypatch.setenv("KELDA_LIBRARY", str(build.library))
    assert kelda.find_library() == build.library.resolve()
    monkeypatch.delenv("KELDA_LIBRARY")
    monkeypatch.chdir(REPO)
    assert kelda.find_library() == (REPO / "build/default/src/plugin/libkelda_2223.so").resolve()


def test_missing_library_says_which_paths_were_tried(monkeypatch, tmp_path):
    monkeypatch.chdir(tmp_path)
    monkeypatch.setattr(_library, "_source_checkout", lambda: None)
    with pytest.raises(kelda.LibraryError) as raised:
        kelda.find_library()
    message = str(raised.value)
    assert str(tmp_path / "build/default/src/plugin/libkelda_2223.so") in message
    assert "/usr/local/lib/libkelda_2223.so" in message and "KELDA_LIBRARY" in message
    monkeypatch.setenv("KELDA_LIBRARY", str(tmp_path / "nowhere.so"))
    with pytest.raises(kelda.LibraryError, match="named by KELDA_LIBRARY does not exist"):
        kelda.Grouper(tmp_path)


@pytest.mark.parametrize(
    "make_file, message",
    [
        (lambda folder: _write(folder / "text.so", "not a library"), "cannot load"),
        (lambda folder: Path(shutil.copy(_ctypes.__file__, folder)), "does not export GetVersion"),
    ],
)
def test_a_file_that_is_not_the_plugin(tmp_path, make_file, message):
    with pytest.raises(kelda.LibraryError, match=message):
        kelda.plugin_version(make_file(tmp_path))


def _write(path: Path, text: str) -> Path:
    path.write_text(text)
    return path


def _copy_sample(build, destination: Path) -> Path:
    shutil.copytree(build.sample, destination)
    return destination


def _cut_in_half(path: Path) -> None:
    data = path.read_bytes()
    path.write_bytes(data[: len(data) // 2])


def test_folder_that_does_not_exist(build, tmp_path):
    with pytest.raises(kelda.DataError, match="does not exist or is not a folder"):
        kelda.Grouper(tmp_path / "missing", library=build.library)


def test_folder_missing_a_file_is_diagnosed_by_kelda(build, tmp_path):
    folder = _copy_sample(build, tmp_path / "data")
    (folder / "RuleDefs.csv.enc").unlink()
    with pytest.raises(kelda.DataError, match="does not prepare") as raised:
        kelda.Grouper(folder, library=build.library, tool=build.tool, isolated=True)
    assert any("RuleDefs.csv.enc" in problem for problem in raised.value.problems)


def test_file_cut_short_is_caught_although_cs_prepare_succeeds(build, tmp_path):
    folder = _copy_sample(build, tmp_path / "data")
    _cut_in_half(folder / "ServiceLineToOutputCode.csv.enc")
    with pytest.raises(kelda.DataError, match="prepared, but") as raised:
        kelda.Grouper(folder, library=build.library, tool=build.tool, isolated=True)
    assert raised.value.problems
    assert all(problem.startswith("ServiceLineToOutputCode") or "Problems found" in problem
               for problem in raised.value.problems)
    unchecked = kelda.Grouper(folder, library=build.library, tool=build.tool, isolated=True,
                              check=False)
    assert unchecked.data_check is None


def test_without_kelda_the_error_says_installing_it_gives_a_diagnosis(build, tmp_path,
                                                                      monkeypatch):
    # A library with no kelda beside it, and none on PATH.
    lonely = tmp_path / "lib"
    lonely.mkdir()
    library = Path(shutil.copy(build.library, lonely))
    monkeypatch.setenv("PATH", str(tmp_path / "empty"))
    folder = _copy_sample(build, tmp_path / "data")
    (folder / "Lists.csv.enc").unlink()
    with pytest.raises(kelda.DataError) as raised:
        kelda.Grouper(folder, library=library)
    message = str(raised.value)
    assert "Lists.csv.enc: missing" in message
    assert "installing kelda" in message and "kelda data check" in message
    with pytest.raises(kelda.LibraryError, match="named by tool= does not exist"):
        kelda.Grouper(folder, library=library, tool=tmp_path / "kelda")


def _script(path: Path, body: str) -> Path:
    path.write_text("#!/bin/sh\n" + body)
    path.chmod(path.stat().st_mode | stat.S_IXUSR)
    return path


def test_kelda_without_json_report_is_read_from_its_text(build, tmp_path):
    older = _script(tmp_path / "kelda", f"""
for argument; do
  if [ "$argument" = --json ]; then
    echo "The following argument was not expected: --json" >&2; exit 2
  fi
done
exec {build.tool} "$@"
""")
    folder = _copy_sample(build, tmp_path / "data")
    _cut_in_half(folder / "Lists.csv.enc")
    with pytest.raises(kelda.DataError, match="does not prepare") as raised:
        kelda.Grouper(folder, library=build.library, tool=older, isolated=True)
    problems = raised.value.problems
    assert any(problem.startswith("Lists.csv.enc: loading stopped early") for problem in problems)
    assert problems[-1] == "CS_Prepare would fail."
    checked = kelda.Grouper(build.sample, library=build.library, tool=older, isolated=True)
    assert checked.data_check is not None and checked.data_check.ok


def test_kelda_json_report_is_used(build, tmp_path):
    reporting = _script(tmp_path / "kelda", """
echo '{"ok": false, "prepares": true, "problems": ["Lists.csv.enc: 3 rows skipped"], "files": []}'
exit 1
""")
    with pytest.raises(kelda.DataError, match="3 rows skipped") as raised:
        kelda.Grouper(build.sample, library=build.library, tool=reporting, isolated=True)
    assert raised.value.problems == ["Lists.csv.enc: 3 rows skipped"]
