"""The diagnosis of a data folder by the ``kelda`` program.

CS_Prepare says only true or false, and says true for a file that was cut
short; ``kelda data check`` loads the folder the same way and reports every
file. A ``kelda`` that knows ``--json`` answers with one JSON object ("ok",
"prepares", "problems", "files"); an older one is read from its text report
and exit status.
"""
from __future__ import annotations

import json
import os
import shutil
import subprocess
import sys
from dataclasses import dataclass, field
from pathlib import Path
from typing import List, Optional

from ._errors import LibraryError

TOOL_VARIABLE = "KELDA_TOOL"
DATA_FILE_NAMES = (
    "ValidationLists.csv.enc",
    "Lists.csv.enc",
    "RuleDefs.csv.enc",
    "TriggerAndRulesToHrg.csv.enc",
    "ServiceLineToNPoC.csv.enc",
    "ServiceLineToOutputCode.csv.enc",
)
_CHECK_SECONDS = 600


@dataclass
class DataCheck:
    """What ``kelda data check`` said of a folder."""

    ok: bool
    prepares: Optional[bool]
    problems: List[str] = field(default_factory=list)
    report: Optional[dict] = None  # the whole JSON report, when there is one


def tool_file_name() -> str:
    return "kelda.exe" if sys.platform == "win32" else "kelda"


def find_tool(tool: "os.PathLike[str] | str | None", library: Path) -> Optional[Path]:
    """The ``kelda`` program: ``tool``, else ``KELDA_TOOL``, else beside the
    library (also as installed, in <prefix>/bin, and in the build tree),
    else on PATH. None when there is none; LibraryError when the one named by
    ``tool`` or KELDA_TOOL does not exist."""
    name = tool_file_name()
    if tool is not None or os.environ.get(TOOL_VARIABLE):
        origin = "tool=" if tool is not None else TOOL_VARIABLE
        given = Path(tool if tool is not None else os.environ[TOOL_VARIABLE])
        if not given.is_file():
            raise LibraryError(f"the kelda program named by {origin} does not exist: {given}")
        return given.resolve()
    folder = library.parent
    for candidate in (
        folder / name,
        folder.parent / "bin" / name,  # <prefix>/lib
        folder.parent.parent / "bin" / name,  # <prefix>/lib/<multiarch>
        folder.parent.parent / "tools" / "kelda" / name,  # the build tree
    ):
        if candidate.is_file() and os.access(candidate, os.X_OK):
            return candidate
    found = shutil.which("kelda")
    return Path(found) if found else None


def missing_files(folder: Path) -> List[str]:
    return [name for name in DATA_FILE_NAMES if not (folder / name).is_file()]


def run_data_check(tool: Path, folder: Path, key_file: Optional[Path]) -> DataCheck:
    key_arguments = ["--key-file", str(key_file)] if key_file is not None else []
    command = [str(tool), "data", "check", "--json", *key_arguments, str(folder)]
    done = _run(command)
    if done.returncode == 2 and "--json" in done.stdout + done.stderr:
        return _text_check(tool, folder, key_arguments)
    try:
        report = json.loads(done.stdout)
    except ValueError:
        return DataCheck(False, None, [_failure_line(command, done)])
    return DataCheck(
        ok=bool(report.get("ok")),
        prepares=report.get("prepares"),
        problems=[str(line) for line in report.get("problems", [])],
        report=report,
    )


def _text_check(tool: Path, folder: Path, key_arguments: List[str]) -> DataCheck:
    command = [str(tool), "data", "check", *key_arguments, str(folder)]
    done = _run(command)
    if done.returncode not in (0, 1):
        return DataCheck(False, None, [_failure_line(command, done)])
    problems = []
    current_file = ""
    lines = [line for line in done.stdout.splitlines() if line.strip()]
    for line in lines:
        if not line.startswith(" "):
            current_file = line
        elif "PROBLEM:" in line:
            text = line.split("PROBLEM:", 1)[1].strip()
            problems.append(f"{current_file}: {text}" if current_file else text)
    verdict = lines[-1] if lines else ""
    prepares = None if not verdict else "would fail" not in verdict
    if done.returncode != 0 and verdict:
        problems.append(verdict)
    return DataCheck(done.returncode == 0, prepares, problems)


def _run(command: List[str]) -> "subprocess.CompletedProcess[str]":
    try:
        return subprocess.run(
            command,
            stdin=subprocess.DEVNULL,
            capture_output=True,
            text=True,
            errors="replace",
            timeout=_CHECK_SECONDS,
        )
    except (OSError, subprocess.TimeoutExpired) as error:
        return subprocess.CompletedProcess(command, 2, "", str(error))


def _failure_line(command: List[str], done: "subprocess.CompletedProcess[str]") -> str:
    said = (done.stderr or done.stdout).strip().splitlines()
    return f"{' '.join(command)} failed (exit status {done.returncode})" + (
        f": {said[0]}" if said else ""
    )
