"""Grouping in worker processes, each with its own load of the library.

Threads do not scale here: building and reading the JSON of each spell holds
the interpreter lock. So each worker is a fresh interpreter running
``worker_main`` (started directly, not through multiprocessing, so the
caller's main module is never imported again and needs no guard), which
loads the library and prepares it once.

The channel is the worker's standard input and output; every message is a
pickle preceded by its length as 8 bytes, little-endian:

  parent -> worker  the WorkerSetup (a pickle); then chunks: the marshal of
                    (index of the chunk's first request, its requests), the
                    requests as given or, when marshal cannot write them,
                    as JSON texts
  worker -> parent  pickles: ("ready", None) or ("failed", exception) after
                    the setup; then per chunk the list of responses as
                    dicts, None for a request answered "{}", or ("failed",
                    exception)

Those are the cheapest forms for the parent, whose share of the work is
serial: marshal writes a request several times faster than json.dumps, and
the workers write the JSON. Each worker has at most two chunks in flight so
it never waits for the parent.
"""
from __future__ import annotations

import gc
import itertools
import json
import marshal
import pickle
import queue
import struct
import subprocess
import sys
import threading
from dataclasses import dataclass
from pathlib import Path
from typing import IO, Any, Callable, Dict, List, Optional

from ._errors import KeldaError
from ._grouper import Grouper, request_bytes_at

_CHUNKS_PER_WORKER = 8
_LARGEST_CHUNK = 500
_IN_FLIGHT = 2
_HEADER = struct.Struct("<Q")


@dataclass(frozen=True)
class WorkerSetup:
    library: str
    data_dir: str
    key_file: Optional[str]


def _send(stream: IO[bytes], message: Any) -> None:
    _send_bytes(stream, pickle.dumps(message, protocol=pickle.HIGHEST_PROTOCOL))


def _send_bytes(stream: IO[bytes], data: bytes) -> None:
    stream.write(_HEADER.pack(len(data)))
    stream.write(data)
    stream.flush()


class _ChannelClosed(Exception):
    pass


def _receive(stream: IO[bytes]) -> Any:
    return pickle.loads(_receive_bytes(stream))


def _receive_bytes(stream: IO[bytes]) -> bytes:
    header = stream.read(_HEADER.size)
    if len(header) < _HEADER.size:
        raise _ChannelClosed()
    (length,) = _HEADER.unpack(header)
    data = stream.read(length)
    if len(data) < length:
        raise _ChannelClosed()
    return data


def worker_main() -> None:
    """The worker's loop; runs until its standard input closes."""
    channel_in, channel_out = sys.stdin.buffer, sys.stdout.buffer
    # Whatever else is printed must not reach the channel.
    sys.stdout = sys.stderr
    setup: WorkerSetup = _receive(channel_in)
    try:
        # The parent has already checked the folder.
        grouper = Grouper(setup.data_dir, setup.key_file, library=setup.library, check=False)
    except Exception as error:
        _send(channel_out, ("failed", error))
        return
    _send(channel_out, ("ready", None))
    # The loop makes no reference cycles.
    gc.disable()
    process = grouper._lib.process
    while True:
        try:
            first, chunk = marshal.loads(_receive_bytes(channel_in))
        except _ChannelClosed:
            return
        try:
            responses = []
            for offset, request in enumerate(chunk):
                raw = process(request_bytes_at(first + offset, request))
                responses.append(None if raw == b"{}"
                                 else json.loads(raw.decode("utf-8", "surrogateescape")))
        except Exception as error:
            _send(channel_out, ("failed", error))
            return
        _send(channel_out, responses)


# Loads this very package in the worker, wherever it was imported from,
# without changing the worker's sys.path.
_BOOTSTRAP = """
import importlib.util, sys
spec = importlib.util.spec_from_file_location(
    "kelda", sys.argv[1], submodule_search_locations=[sys.argv[2]])
package = importlib.util.module_from_spec(spec)
sys.modules["kelda"] = package
spec.loader.exec_module(package)
from kelda._workers import worker_main
worker_main()
"""


class _Worker:
    """One worker process and its two threads: one sends, one receives."""

    def __init__(self, setup: WorkerSetup) -> None:
        package = Path(__file__).resolve().parent
        self.process = subprocess.Popen(
            [sys.executable, "-c", _BOOTSTRAP, str(package / "__init__.py"), str(package)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        assert self.process.stdin is not None and self.process.stdout is not None
        self.channel_in = self.process.stdin
        self.channel_out = self.process.stdout
        _send(self.channel_in, setup)

    def wait_ready(self) -> None:
        status, error = self._answer()
        if status != "ready":
            raise error

    def _answer(self) -> Any:
        try:
            return _receive(self.channel_out)
        except _ChannelClosed:
            code = self.process.wait()
            raise KeldaError(f"a worker process ended unexpectedly (exit status {code})") from None

    def close(self) -> None:
        try:
            self.channel_in.close()
        except OSError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.channel_out.close()


def group_in_processes(
    setup: WorkerSetup,
    requests: List[Any],
    jobs: int,
    on_done: Optional[Callable[[int], None]],
) -> List[Optional[Dict[str, Any]]]:
    size = max(1, min(_LARGEST_CHUNK, -(-len(requests) // (jobs * _CHUNKS_PER_WORKER))))
    chunks = [requests[start:start + size] for start in range(0, len(requests), size)]
    results: List[Any] = [None] * len(chunks)
    next_chunk = itertools.count()
    lock = threading.Lock()
    failures: List[BaseException] = []
    workers = [_Worker(setup) for _ in range(min(jobs, len(chunks)))]

    def send(worker: _Worker, sent: "queue.Queue[Optional[int]]",
             room: threading.Semaphore) -> None:
        try:
            while True:
                while not room.acquire(timeout=0.1):
                    if failures:
                        return
                with lock:
                    index = next(next_chunk)
                if index >= len(chunks) or failures:
                    return
                first = index * size
                try:
                    data = marshal.dumps((first, chunks[index]))
                except ValueError:
                    data = marshal.dumps((first, [request_bytes_at(first + offset, request)
                                                  for offset, request in enumerate(chunks[index])]))
                _send_bytes(worker.channel_in, data)
                sent.put(index)
        except (TypeError, ValueError) as error:  # a request that cannot be sent
            failures.insert(0, error)
        except BaseException as error:  # a worker that died: its receiver says why
            failures.append(error)
        finally:
            sent.put(None)

    def receive(worker: _Worker, sent: "queue.Queue[Optional[int]]",
                room: threading.Semaphore) -> None:
        try:
            while True:
                index = sent.get()
                if index is None:
                    return
                answer = worker._answer()
                if isinstance(answer, tuple):
                    raise answer[1]
                results[index] = answer
                room.release()
                if on_done is not None:
                    with lock:
                        on_done(len(answer))
        except BaseException as error:
            failures.insert(0, error)

    threads = []
    try:
        for worker in workers:
            worker.wait_ready()
        for worker in workers:
            sent: "queue.Queue[Optional[int]]" = queue.Queue()
            room = threading.Semaphore(_IN_FLIGHT)
            for target in (send, receive):
                thread = threading.Thread(target=target, args=(worker, sent, room), daemon=True)
                thread.start()
                threads.append(thread)
        for thread in threads:
            thread.join()
    finally:
        for worker in workers:
            worker.close()
    if failures:
        raise failures[0]
    responses: List[Optional[Dict[str, Any]]] = []
    for chunk in results:
        responses.extend(chunk)
    return responses
