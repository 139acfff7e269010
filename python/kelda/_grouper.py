"""Grouper: a prepared plug-in that groups spells."""
from __future__ import annotations

import contextlib
import gc
import hashlib
import json
import os
import sys
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Callable, Dict, Iterable, Iterator, List, Mapping, Optional, Union

from . import _library
from ._data_check import DataCheck, find_tool, missing_files, run_data_check
from ._errors import DataError, RequestError

Request = Union[Mapping[str, Any], str, bytes]
PathLike = Union["os.PathLike[str]", str]

KEY_VARIABLE = "KELDA_DATA_KEY"
_WINDOWS = sys.platform == "win32"


@dataclass(frozen=True)
class PluginVersion:
    """The plug-in's own numbers and texts, as its exports give them."""

    major: int  # CS_VersionMjr
    minor: int  # CS_VersionMnr
    interface: int  # GetVersion
    name: str
    protocol: str
    description: str


def plugin_version(library: Optional[PathLike] = None) -> PluginVersion:
    """The version of the plug-in library (found as Grouper finds it),
    without preparing it."""
    loaded = _library.shared_library(_library.find_library(library))
    return _version_of(loaded)


def _version_of(loaded: _library.PluginLibrary) -> PluginVersion:
    def text(name: str) -> str:
        value = loaded.call(name)
        return value.decode("utf-8", "replace") if isinstance(value, bytes) else ""

    return PluginVersion(
        major=int(loaded.call("CS_VersionMjr")),  # type: ignore[call-overload]
        minor=int(loaded.call("CS_VersionMnr")),  # type: ignore[call-overload]
        interface=int(loaded.call("GetVersion")),  # type: ignore[call-overload]
        name=text("CS_PluginName"),
        protocol=text("CS_ProtocolFormat"),
        description=text("CS_Description"),
    )


@dataclass(frozen=True)
class _Prepared:
    """What a loaded library's processor holds: one folder with one key."""

    folder: Path
    key_digest: str
    data_check: Optional[DataCheck]
    schema: Dict[str, Any]


def _read_key_file(key_file: PathLike) -> str:
    """The key file's first line, as ``kelda data`` reads it."""
    try:
        with open(key_file, "rb") as stream:
            line = stream.readline()
    except OSError as error:
        raise DataError(f"cannot read the key file {key_file}: {error.strerror}") from None
    key = line.rstrip(b"\n").rstrip(b"\r").decode("latin-1")
    if not key:
        raise DataError(f"the key file {key_file} holds no key on its first line")
    return key


def _key_digest(key: Optional[str]) -> str:
    # Only a digest is kept, to tell keys apart.
    text = key if key else "\0default"
    return hashlib.sha256(text.encode("latin-1", "replace")).hexdigest()


def _encoded_folder(folder: Path) -> bytes:
    text = str(folder)
    if not text.endswith(os.sep):
        text += os.sep
    if not _WINDOWS:
        return os.fsencode(text)
    try:
        # The DLL opens its files through the C runtime's narrow functions.
        return text.encode("mbcs", "strict")
    except UnicodeEncodeError:
        raise DataError(
            f"the folder {folder} has characters outside the Windows code page; "
            "move the data to a folder with a plain name"
        ) from None


class Grouper:
    """The plug-in prepared with one data folder, ready to group spells.

    ``Grouper(data_dir, key_file=None)`` prepares the plug-in once;
    ``data_dir`` works with or without its trailing separator. The data key
    is the first line of ``key_file``, else the environment variable
    KELDA_DATA_KEY, else the default key. On Windows the DLL reads
    KELDA_DATA_KEY only as it was when the process started: set it before
    starting Python there, and leave ``key_file`` out.

    The plug-in holds one prepared release per loaded library, so Groupers
    made from the same library file share it, and one on another folder or
    key raises DataError while any other is alive. ``isolated=True`` loads a
    private copy of the library file instead, with a processor of its own
    (on Linux the copy, with its prepared data, stays loaded until the process
    ends; on Windows it is unloaded once its Grouper is gone).

    A folder that does not prepare raises DataError, with the reasons that
    ``kelda data check`` gives when a ``kelda`` program is found (``tool``,
    KELDA_TOOL, beside the library, PATH). With ``check=True`` (the default)
    that check also runs after a successful preparation, because CS_Prepare
    reports a file that was cut short as success.

    ``group`` and ``group_text`` may be called from many threads at once.
    """

    def __init__(
        self,
        data_dir: PathLike,
        key_file: Optional[PathLike] = None,
        *,
        library: Optional[PathLike] = None,
        tool: Optional[PathLike] = None,
        isolated: bool = False,
        check: bool = True,
    ) -> None:
        self.data_dir = Path(os.path.realpath(os.fspath(data_dir)))
        self.key_file = Path(os.path.abspath(os.fspath(key_file))) if key_file else None
        self.library_path = _library.find_library(library)
        self.isolated = isolated
        self._tool = find_tool(tool, self.library_path)
        if not self.data_dir.is_dir():
            raise DataError(f"the data folder {data_dir} does not exist or is not a folder")
        key = _read_key_file(self.key_file) if self.key_file else None
        if key is not None and _WINDOWS and os.environ.get(KEY_VARIABLE) != key:
            raise DataError(
                "on Windows the plug-in reads KELDA_DATA_KEY only as it was when the "
                "process started: set it to the key before starting Python, and leave "
                "key_file out"
            )
        effective_key = key if key is not None else os.environ.get(KEY_VARIABLE) or None
        if isolated:
            self._lib = _library.PluginLibrary(self.library_path, private=True)
        else:
            self._lib = _library.shared_library(self.library_path)
        self._prepared = self._attach(key, _key_digest(effective_key), check)

    @property
    def data_check(self) -> Optional[DataCheck]:
        """What ``kelda data check`` said when this folder was prepared, or
        None when it did not run."""
        return self._prepared.data_check

    def _attach(self, key: Optional[str], digest: str, check: bool) -> _Prepared:
        lib = self._lib
        with lib.lock:
            state = lib.state
            if isinstance(state, _Prepared):
                if state.folder == self.data_dir and state.key_digest == digest:
                    lib.users.add(self)
                    return state
                if len(lib.users) > 0:
                    what = "data folder" if state.folder != self.data_dir else "data key"
                    raise DataError(
                        f"this process already prepared {lib.path.name} with "
                        f"{state.folder}{os.sep}; another {what} needs its own processor: "
                        "pass isolated=True, or delete the other Grouper objects first "
                        "(the plug-in holds one prepared release per loaded library)"
                    )
            lib.state = None
            prepared = self._prepare(key, digest, check)
            lib.state = prepared
            lib.users.add(self)
            return prepared

    def _prepare(self, key: Optional[str], digest: str, check: bool) -> _Prepared:
        lib = self._lib
        previous = os.environ.get(KEY_VARIABLE)
        if key is not None:
            os.environ[KEY_VARIABLE] = key
        try:
            ok = lib.prepare(_encoded_folder(self.data_dir))
        finally:
            if key is not None:
                if previous is None:
                    del os.environ[KEY_VARIABLE]
                else:
                    os.environ[KEY_VARIABLE] = previous
        tool = self._tool if (check or not ok) else None
        folder = f"{self.data_dir}{os.sep}"
        if not ok:
            raise self._failure(f"the data folder {folder} does not prepare", tool)
        data_check = run_data_check(tool, self.data_dir, self.key_file) if tool else None
        if data_check is not None and not data_check.ok:
            raise DataError(
                f"the data folder {folder} prepared, but {tool} data check reports "
                "problems (CS_Prepare does not report a file cut short):\n"
                + _lines(data_check.problems),
                data_check.problems,
            )
        schema = json.loads(lib.schema_text().decode("utf-8", "surrogateescape"))
        return _Prepared(self.data_dir, digest, data_check, schema)

    def _failure(self, headline: str, tool: Optional[Path]) -> DataError:
        missing = missing_files(self.data_dir)
        problems = [f"{name}: missing" for name in missing]
        if tool is not None:
            found = run_data_check(tool, self.data_dir, self.key_file)
            problems = found.problems or problems or [
                "no problem found in the files; is the data key the one they were enciphered with?"]
            return DataError(f"{headline}; {tool} data check says:\n{_lines(problems)}", problems)
        hint = (
            "installing kelda (the command-line program, found through tool=, "
            "KELDA_TOOL, beside the library or on PATH) gives a diagnosis: "
            f"kelda data check {self.data_dir}"
        )
        detail = f":\n{_lines(problems)}\n" if problems else "; "
        return DataError(f"{headline}{detail}{hint}", problems)

    def schema(self) -> Dict[str, Any]:
        """The schema document (a fresh copy of it)."""
        return json.loads(json.dumps(self._prepared.schema))

    def schema_text(self) -> str:
        """The schema document exactly as the plug-in writes it."""
        return self._lib.schema_text().decode("utf-8", "surrogateescape")

    def group_text(self, request: Request) -> str:
        """The plug-in's exact response text for one request (a dict or a
        JSON text); "{}" for a request that is not a grouping request."""
        return self._lib.process(_request_bytes(request)).decode("utf-8", "surrogateescape")

    def group(self, request: Request) -> Dict[str, Any]:
        """The response to one request (a dict or a JSON text) as a dict.

        Raises RequestError, saying why, when the plug-in answers "{}"
        because the request is not a grouping request.
        """
        raw = self._lib.process(_request_bytes(request))
        if raw == b"{}":
            raise RequestError(not_a_grouping_request(request))
        return json.loads(raw.decode("utf-8", "surrogateescape"))

    def group_many(
        self,
        requests: Iterable[Request],
        jobs: int = 1,
    ) -> List[Dict[str, Any]]:
        """The responses to many requests (dicts or JSON texts), in input order.

        ``jobs`` above 1 groups in that many worker processes, each a fresh
        interpreter that loads the library and prepares it once (so the
        caller's script needs no ``if __name__ == "__main__":`` guard).
        Raises RequestError, with the request's ``index``, for a request
        that is not a grouping request.
        """
        return self._group_many(requests, jobs, None)

    def _group_many(
        self,
        requests: Iterable[Request],
        jobs: int,
        on_done: Optional[Callable[[int], None]],
    ) -> List[Dict[str, Any]]:
        if isinstance(jobs, bool) or not isinstance(jobs, int) or jobs < 1:
            raise ValueError(f"jobs must be a whole number of at least 1, not {jobs!r}")
        items = list(requests)
        with gc_paused():
            responses = self._responses(items, jobs, on_done)
        for index, response in enumerate(responses):
            if response is None:
                raise RequestError(
                    f"request {index}: " + not_a_grouping_request(items[index]), index
                )
        return responses  # type: ignore[return-value]

    def _responses(
        self,
        items: List[Request],
        jobs: int,
        on_done: Optional[Callable[[int], None]],
    ) -> List[Optional[Dict[str, Any]]]:
        from . import _workers

        if jobs == 1 or len(items) < 2:
            responses: List[Optional[Dict[str, Any]]] = []
            for index, request in enumerate(items):
                raw = self._lib.process(request_bytes_at(index, request))
                responses.append(None if raw == b"{}"
                                 else json.loads(raw.decode("utf-8", "surrogateescape")))
                if on_done is not None:
                    on_done(1)
        else:
            setup = _workers.WorkerSetup(str(self.library_path), str(self.data_dir),
                                         str(self.key_file) if self.key_file else None)
            responses = _workers.group_in_processes(setup, items, jobs, on_done)
        return responses

    def __repr__(self) -> str:
        copy = ", isolated" if self.isolated else ""
        return f"Grouper({str(self.data_dir) + os.sep!r}{copy})"


@contextlib.contextmanager
def gc_paused() -> Iterator[None]:
    """Pauses the cycle collector: during a batch its collections traverse
    every response made so far, most of a large batch's time, and responses
    hold no cycles."""
    enabled = gc.isenabled()
    gc.disable()
    try:
        yield
    finally:
        if enabled:
            gc.enable()


def _lines(problems: List[str]) -> str:
    return "\n".join(f"  {problem}" for problem in problems)


def _request_bytes(request: Request) -> bytes:
    if isinstance(request, Mapping):
        try:
            text = json.dumps(request, ensure_ascii=False, separators=(",", ":"),
                              allow_nan=False)
        except (TypeError, ValueError) as error:
            raise TypeError(
                f"the request cannot be written as JSON ({error}); field values are "
                "texts and lists of texts (kelda.coercion converts numbers)"
            ) from None
        return text.encode("utf-8")
    if isinstance(request, str):
        data = request.encode("utf-8", "surrogateescape")
    elif isinstance(request, (bytes, bytearray, memoryview)):
        data = bytes(request)
    else:
        raise TypeError(
            f"a request is a dict or a JSON text, not a {type(request).__name__}"
        )
    if b"\0" in data:
        raise RequestError(
            "the request text holds a NUL character; the plug-in reads a text up to "
            "its first NUL"
        )
    return data


def request_bytes_at(index: int, request: Request) -> bytes:
    """The text of request number ``index`` of many; errors name the index."""
    try:
        return _request_bytes(request)
    except TypeError as error:
        raise TypeError(f"request {index}: {error}") from None
    except RequestError as error:
        raise RequestError(f"request {index}: {error}", index) from None


def not_a_grouping_request(request: Request) -> str:
    """Why the plug-in answered "{}" to ``request``."""
    shape = (
        'a grouping request is an object with "Group" (the mode, "APC" or "NAC") '
        'and "Spell" (an object whose "Episodes" is an array of objects)'
    )
    document: Any = request
    if not isinstance(request, Mapping):
        try:
            text = request.decode("utf-8") if isinstance(request, (bytes, bytearray)) else request
            document = json.loads(text)  # type: ignore[arg-type]
        except ValueError as error:
            return f"the plug-in answered {{}}: the request is not JSON ({error})"
    reason = _shape_problem(document)
    return f"the plug-in answered {{}}: {reason}; {shape}"


def _shape_problem(document: Any) -> str:
    if not isinstance(document, Mapping):
        return f"the request is a JSON {type(document).__name__}, not an object"
    if "Group" not in document:
        return 'the request has no "Group"'
    if not isinstance(document["Group"], str):
        return '"Group" is not a text'
    spell = document.get("Spell")
    if not isinstance(spell, Mapping):
        return 'the request has no "Spell" object'
    for name, value in spell.items():
        if str(name).startswith("Episodes"):
            if not isinstance(value, list):
                return f'"{name}" is not an array'
            for position, episode in enumerate(value):
                if not isinstance(episode, Mapping):
                    return f'episode {position} is not an object'
    return "the request is not a grouping request"
