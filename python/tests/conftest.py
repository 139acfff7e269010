"""Fixtures over the real build: the plug-in, the kelda program and the
sample data of build/default (or of KELDA_BUILD_DIR)."""
from __future__ import annotations

import json
import os
import shutil
import subprocess
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Dict, List, Optional

import pytest

REPO = Path(__file__).resolve().parents[2]
GOLDEN = REPO / "tests" / "golden"
EXAMPLES = REPO / "data" / "examples"
FIXTURES = Path(__file__).resolve().parent / "fixtures"

# Settings of the person running the tests must not leak into them.
for _variable in ("KELDA_LIBRARY", "KELDA_TOOL", "KELDA_DATA_KEY"):
    os.environ.pop(_variable, None)


@dataclass(frozen=True)
class Build:
    library: Path
    tool: Path
    sample: Path  # the enciphered sample data folder


@pytest.fixture(scope="session")
def build() -> Build:
    root = Path(os.environ.get("KELDA_BUILD_DIR", REPO / "build" / "default"))
    found = Build(
        library=root / "src" / "plugin" / "libkelda_2223.so",
        tool=root / "tools" / "kelda" / "kelda",
        sample=root / "data" / "sample",
    )
    for path in (found.library, found.tool, found.sample / "Lists.csv.enc"):
        if not path.exists():
            pytest.fail(f"{path} is missing: build the default preset first "
                        "(cmake --preset default && cmake --build --preset default)")
    return found


@pytest.fixture(scope="session")
def grouper(build: Build):
    import kelda

    return kelda.Grouper(build.sample, library=build.library, tool=build.tool)


@dataclass(frozen=True)
class GoldenCase:
    name: str
    request: str
    response: str  # without the file's final line feed


def golden_cases() -> List[GoldenCase]:
    cases = []
    for request in sorted(GOLDEN.glob("*.request.json")):
        name = request.name[: -len(".request.json")]
        response = (GOLDEN / f"{name}.response.json").read_text(encoding="utf-8")
        cases.append(GoldenCase(name, request.read_text(encoding="utf-8"),
                                response[:-1] if response.endswith("\n") else response))
    return cases


ReleaseMaker = Callable[..., Path]


@pytest.fixture(scope="session")
def make_release(build: Build, tmp_path_factory) -> ReleaseMaker:
    """Builds a data folder from the sample sources, with ``edits`` (file
    name -> {line: replacement}) applied and an optional key file."""

    def make(name: str, edits: Optional[Dict[str, Dict[str, str]]] = None,
             key_file: Optional[Path] = None) -> Path:
        root = tmp_path_factory.mktemp(name)
        sources = root / "sources"
        shutil.copytree(REPO / "data" / "sample", sources)
        for file_name, replacements in (edits or {}).items():
            path = sources / file_name
            text = path.read_text(encoding="utf-8")
            for old, new in replacements.items():
                assert old in text, f"{old!r} not in {file_name}"
                text = text.replace(old, new)
            path.write_text(text, encoding="utf-8")
        data = root / "data"
        key_arguments = ["--key-file", str(key_file)] if key_file else []
        subprocess.run([str(build.tool), "data", "build", *key_arguments, str(sources), str(data)],
                       check=True, capture_output=True)
        return data

    return make


@pytest.fixture(scope="session")
def variant_release(make_release: ReleaseMaker) -> Path:
    """The sample release with service line SL01A in NPoC "Z" instead of "A"."""
    return make_release("variant", {"ServiceLineToNPoC.csv": {"SL01A,A": "SL01A,Z"}})


def typical_request() -> dict:
    return json.loads((GOLDEN / "apc_typical.request.json").read_text(encoding="utf-8"))
