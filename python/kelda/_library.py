"""Finding and loading the plug-in library, and its C API through ctypes.

The C API is the host header's: plain cdecl functions, looked up by name.
Buffers follow its contract: CS_Process and CS_GetSchema return the size the
complete text needs, and a result at or above the buffer size means the text
may be cut, so the call is repeated with a buffer of result + 1 bytes.
"""
from __future__ import annotations

import ctypes
import os
import shutil
import struct
import sys
import sysconfig
import tempfile
import threading
import weakref
from pathlib import Path
from typing import Any, Callable, Dict, List, Optional

from ._errors import LibraryError

LIBRARY_VARIABLE = "KELDA_LIBRARY"
_WINDOWS = sys.platform == "win32"

# Large enough for a typical response; the plug-in's minimum is 256.
_INITIAL_PROCESS_BUFFER = 16 * 1024
_INITIAL_SCHEMA_BUFFER = 16 * 1024
# A grown buffer is kept for the thread's next call only up to this size.
_LARGEST_KEPT_BUFFER = 1024 * 1024
_LARGEST_BUFFER = 2**32 - 1


def library_file_name() -> str:
    """The plug-in's file name on this platform."""
    if _WINDOWS:
        return "KELDA_2223.dll"
    if sys.platform == "darwin":
        return "libkelda_2223.dylib"
    return "libkelda_2223.so"


def _source_checkout() -> Optional[Path]:
    """The source tree this package runs from, when it is not installed."""
    root = Path(__file__).resolve().parents[2]
    return root if (root / "include" / "kelda" / "kelda_2223.h").is_file() else None


def _candidate_folders() -> List[Path]:
    roots = [Path.cwd()]
    checkout = _source_checkout()
    if checkout is not None and checkout not in roots:
        roots.append(checkout)
    preset = "windows-x86" if _WINDOWS else "default"
    folders = [root / "build" / preset / "src" / "plugin" for root in roots]
    if _WINDOWS:
        folders.append(Path(sys.prefix))
        folders += [Path(entry) for entry in os.environ.get("PATH", "").split(os.pathsep) if entry]
    else:
        folders.append(Path(sys.prefix) / "lib")
        multiarch = sysconfig.get_config_var("MULTIARCH")
        for prefix in ("/usr/local", "/usr"):
            folders.append(Path(prefix) / "lib")
            if multiarch:
                folders.append(Path(prefix) / "lib" / multiarch)
    unique: List[Path] = []
    for folder in folders:
        if folder not in unique:
            unique.append(folder)
    return unique


def find_library(library: "os.PathLike[str] | str | None" = None) -> Path:
    """The plug-in library file: ``library`` (a file or the folder holding
    it), else ``KELDA_LIBRARY``, else the build tree of the current folder or
    of this package's source tree, else the installed locations."""
    name = library_file_name()
    if library is not None:
        given, origin = Path(library), "the library argument"
    elif os.environ.get(LIBRARY_VARIABLE):
        given, origin = Path(os.environ[LIBRARY_VARIABLE]), LIBRARY_VARIABLE
    else:
        given, origin = None, ""
    if given is not None:
        candidates = [given / name] if given.is_dir() else [given]
    else:
        candidates = [folder / name for folder in _candidate_folders()]
    for candidate in candidates:
        if candidate.is_file():
            return candidate.resolve()
    tried = "\n".join(f"  {candidate}" for candidate in candidates)
    if given is not None:
        raise LibraryError(f"the plug-in library named by {origin} does not exist:\n{tried}")
    raise LibraryError(
        f"the plug-in library {name} was not found; tried:\n{tried}\n"
        f"Name it with library=... or the environment variable {LIBRARY_VARIABLE}, "
        "or build it (cmake --preset default && cmake --build --preset default)."
    )


class PluginLibrary:
    """One loaded copy of the plug-in, holding its one processor.

    ``path`` is the library file as found; a private copy is loaded from a
    temporary file of its own, so it gets a processor of its own. Calls of
    ``process`` and ``schema_text`` may run on many threads at once; the
    caller runs ``prepare`` alone (see ``lock`` and ``state``).
    """

    def __init__(self, path: Path, private: bool = False) -> None:
        self.path = path
        # Guards `state` and the preparation; taken by Grouper.
        self.lock = threading.Lock()
        # What the processor was prepared with, set by Grouper.
        self.state: object = None
        self.users: "weakref.WeakSet[object]" = weakref.WeakSet()
        self._local = threading.local()
        self._dll = self._load(path, private)
        self._bind()

    def _load(self, path: Path, private: bool) -> ctypes.CDLL:
        if not private:
            return self._open(path)
        folder = tempfile.mkdtemp(prefix="kelda-plugin-")
        copy = Path(folder) / path.name
        try:
            shutil.copyfile(path, copy)
            dll = self._open(copy)
        except BaseException:
            shutil.rmtree(folder, ignore_errors=True)
            raise
        if _WINDOWS:
            # A loaded DLL cannot be deleted: unload it once the copy is no
            # longer used, then remove it.
            weakref.finalize(self, _unload_and_remove, dll._handle, folder)
        else:
            # The mapping outlives the file.
            shutil.rmtree(folder, ignore_errors=True)
        return dll

    @staticmethod
    def _open(path: Path) -> ctypes.CDLL:
        try:
            return ctypes.CDLL(str(path))
        except OSError as error:
            hint = ""
            if _WINDOWS and struct.calcsize("P") != 4:
                hint = f"\n{library_file_name()} is a 32-bit DLL: it loads only into a 32-bit Python."
            raise LibraryError(f"cannot load the plug-in library {path}: {error}{hint}") from None

    def _bind(self) -> None:
        c = ctypes
        signatures = {
            "GetVersion": ([], c.c_int32),
            "CS_PluginName": ([], c.c_char_p),
            "CS_ProtocolFormat": ([], c.c_char_p),
            "CS_Description": ([], c.c_char_p),
            "CS_VersionMjr": ([], c.c_int32),
            "CS_VersionMnr": ([], c.c_int32),
            "CS_Prepare": ([c.c_char_p], c.c_bool),
            "CS_Process": ([c.c_int32, c.c_char_p, c.POINTER(c.c_char), c.c_uint32], c.c_uint32),
            "CS_GetSchema": ([c.POINTER(c.c_char), c.c_uint32], c.c_uint32),
        }
        self._functions: Dict[str, Any] = {}
        for name, (arguments, result) in signatures.items():
            try:
                function = getattr(self._dll, name)
            except AttributeError:
                raise LibraryError(
                    f"{self.path} does not export {name}: it is not the plug-in library"
                ) from None
            function.argtypes = arguments
            function.restype = result
            self._functions[name] = function
        self._process = self._functions["CS_Process"]
        self._get_schema = self._functions["CS_GetSchema"]

    def call(self, name: str) -> object:
        """Calls one of the argument-less exports."""
        return self._functions[name]()

    def prepare(self, directory: bytes) -> bool:
        return bool(self._functions["CS_Prepare"](directory))

    def process(self, request: bytes) -> bytes:
        """The complete response text for one request."""
        local = self._local
        buffer = getattr(local, "buffer", None)
        if buffer is None:
            buffer = local.buffer = ctypes.create_string_buffer(_INITIAL_PROCESS_BUFFER)
        return _complete_text(
            lambda target, size: self._process(0, request, target, size), buffer, local
        )

    def schema_text(self) -> bytes:
        buffer = ctypes.create_string_buffer(_INITIAL_SCHEMA_BUFFER)
        return _complete_text(self._get_schema, buffer, None)


def _complete_text(call: Callable[..., int], buffer: Any, local: Any) -> bytes:
    size = len(buffer)
    while True:
        needed = call(buffer, size)
        if needed == 0:
            raise LibraryError("the plug-in wrote nothing into a buffer of %d bytes" % size)
        if needed < size:
            return ctypes.string_at(buffer, needed - 1)
        if size == _LARGEST_BUFFER:
            raise LibraryError("the response is larger than the largest buffer (4 GiB)")
        size = min(needed + 1, _LARGEST_BUFFER)
        buffer = ctypes.create_string_buffer(size)
        if local is not None and size <= _LARGEST_KEPT_BUFFER:
            local.buffer = buffer


def _unload_and_remove(handle: int, folder: str) -> None:
    try:
        import _ctypes

        _ctypes.FreeLibrary(handle)  # type: ignore[attr-defined]
    except (ImportError, AttributeError, OSError):
        pass
    shutil.rmtree(folder, ignore_errors=True)


_shared: Dict[Path, PluginLibrary] = {}
_shared_lock = threading.Lock()


def shared_library(path: Path) -> PluginLibrary:
    """The process's one load of the library file at ``path``."""
    with _shared_lock:
        loaded = _shared.get(path)
        if loaded is None:
            loaded = _shared[path] = PluginLibrary(path)
        return loaded
