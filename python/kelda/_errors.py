"""The exceptions the package raises; every one derives from KeldaError."""
from __future__ import annotations

from typing import Sequence


class KeldaError(Exception):
    """Base of every error this package raises."""


class LibraryError(KeldaError):
    """The plug-in library was not found or could not be loaded."""


class DataError(KeldaError):
    """The data folder did not prepare, or did not load completely.

    ``problems`` holds one line per problem that the diagnosis found (empty
    when no diagnosis could be made).
    """

    def __init__(self, message: str, problems: Sequence[str] = ()) -> None:
        super().__init__(message)
        self.problems = list(problems)

    def __reduce__(self):  # type: ignore[override]
        return (type(self), (str(self), self.problems))


class RequestError(KeldaError, ValueError):
    """A request the plug-in cannot group: it answered "{}".

    ``index`` is the position of the request in a ``group_many`` call, else
    None.
    """

    def __init__(self, message: str, index: int | None = None) -> None:
        super().__init__(message)
        self.index = index

    def __reduce__(self):  # type: ignore[override]
        return (type(self), (str(self), self.index))


class FrameError(KeldaError, ValueError):
    """A DataFrame whose columns or values cannot be grouped as they are."""
