"""Grouping spells with the KELDA 2022/23 plug-in, from Python.

Pure Python over the plug-in's C API (ctypes): it works with
``libkelda_2223.so`` and, from a 32-bit Python on Windows, with
``KELDA_2223.dll``.

    import kelda
    grouper = kelda.Grouper("build/default/data/sample")
    response = grouper.group({"Group": "APC", "Spell": {...}})

``kelda.pandas.group_frame`` groups an episode-per-row DataFrame.
"""
from ._data_check import DataCheck
from ._errors import DataError, FrameError, KeldaError, LibraryError, RequestError
from ._grouper import Grouper, PluginVersion, plugin_version
from ._library import find_library

__version__ = "1.1.0"

__all__ = [
    "DataCheck",
    "DataError",
    "FrameError",
    "Grouper",
    "KeldaError",
    "LibraryError",
    "PluginVersion",
    "RequestError",
    "find_library",
    "plugin_version",
    "__version__",
]
