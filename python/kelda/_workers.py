"""Grouping in worker processes, each with its own load of the library.

Threads do not scale here: building and reading the JSON of each spell holds
the interpreter lock, so every worker is a process that loads the library
and prepares it once, and requests travel in chunks to keep the pickling
overhead per spell small.
"""
from __future__ import annotations

import json
import multiprocessing
from concurrent.futures import ProcessPoolExecutor
from dataclasses import dataclass
from typing import Any, Callable, Dict, List, Optional

from ._grouper import Grouper, _request_bytes

# Enough chunks per worker to keep every worker busy to the end.
_CHUNKS_PER_WORKER = 8
_LARGEST_CHUNK = 1000


@dataclass(frozen=True)
class WorkerSetup:
    library: str
    data_dir: str
    key_file: Optional[str]


# The worker process's own Grouper, made once by `_start`.
_worker_grouper: Any = None
_worker_failure: Optional[BaseException] = None


def _start(setup: WorkerSetup) -> None:
    global _worker_grouper, _worker_failure
    try:
        # The parent has already checked the folder.
        _worker_grouper = Grouper(setup.data_dir, setup.key_file, library=setup.library,
                                  check=False)
    except BaseException as error:  # reported with the first chunk
        _worker_failure = error


def _group_chunk(requests: List[Any]) -> List[Optional[Dict[str, Any]]]:
    """Responses in order; None for a request answered "{}"."""
    if _worker_failure is not None:
        raise _worker_failure
    process = _worker_grouper._lib.process
    responses: List[Optional[Dict[str, Any]]] = []
    for request in requests:
        raw = process(_request_bytes(request))
        responses.append(None if raw == b"{}" else json.loads(raw.decode("utf-8", "surrogateescape")))
    return responses


def group_in_processes(
    setup: WorkerSetup,
    requests: List[Any],
    jobs: int,
    on_done: Optional[Callable[[int], None]],
) -> List[Optional[Dict[str, Any]]]:
    size = max(1, min(_LARGEST_CHUNK, -(-len(requests) // (jobs * _CHUNKS_PER_WORKER))))
    chunks = [requests[start:start + size] for start in range(0, len(requests), size)]
    workers = min(jobs, len(chunks))
    context = multiprocessing.get_context("spawn")
    responses: List[Optional[Dict[str, Any]]] = []
    with ProcessPoolExecutor(workers, mp_context=context, initializer=_start,
                             initargs=(setup,)) as pool:
        for chunk in pool.map(_group_chunk, chunks):
            responses.extend(chunk)
            if on_done is not None:
                on_done(len(chunk))
    return responses
