"""group_many in one process and in worker processes."""
from __future__ import annotations

import json
import subprocess
import sys

import pytest

import kelda
from conftest import golden_cases, typical_request

# Grouped APC spells answer with the spell's own "Id".
GROUPED = [case for case in golden_cases()
           if case.name.startswith("apc_") and case.response.startswith('{"Success":true')]


def test_worker_processes_answer_in_input_order_as_one_process(grouper):
    requests = []
    for copy in range(30):
        for case in GROUPED:
            request = json.loads(case.request)
            request["Spell"]["Id"] = f"{case.name}-{copy}"
            # Both shapes of request travel to the workers.
            requests.append(request if copy % 2 else json.dumps(request))
    alone = grouper.group_many(requests)
    assert [response["Id"] for response in alone] == [
        (request if isinstance(request, dict) else json.loads(request))["Spell"]["Id"]
        for request in requests]
    assert grouper.group_many(requests, jobs=3) == alone


def test_workers_prepare_the_groupers_own_folder_and_key(build, make_release, tmp_path,
                                                         variant_release):
    key_file = tmp_path / "key"
    key_file.write_text("fedcba9876543210\n")
    release = make_release("keyed_variant", {"ServiceLineToNPoC.csv": {"SL01A,A": "SL01A,Q"}},
                           key_file=key_file)
    keyed = kelda.Grouper(release, key_file, library=build.library, isolated=True)
    responses = keyed.group_many([typical_request()] * 8, jobs=2)
    assert {response["DominantNpoc"] for response in responses} == {"Q"}


@pytest.mark.parametrize("jobs", [1, 2])
def test_a_request_that_cannot_be_grouped_is_named_by_its_index(grouper, jobs):
    requests = [typical_request()] * 5 + [{"Spell": {}}] + [typical_request()] * 5
    with pytest.raises(kelda.RequestError, match=r'request 5: .*no "Group"') as raised:
        grouper.group_many(requests, jobs=jobs)
    assert raised.value.index == 5


def test_bad_arguments(grouper):
    with pytest.raises(TypeError, match="request 1: a request is a dict or a JSON text, not a int"):
        grouper.group_many([typical_request(), 3], jobs=2)
    for jobs in (0, -1, 1.5, True):
        with pytest.raises(ValueError, match="jobs must be"):
            grouper.group_many([typical_request()], jobs=jobs)
    assert grouper.group_many([], jobs=4) == []


def test_workers_need_no_main_guard_and_report_why_they_cannot_start(build, tmp_path):
    script = f"""
import json, shutil, kelda
request = {json.dumps(typical_request())!r}
shutil.copytree({str(build.sample)!r}, {str(tmp_path / "data")!r})
grouper = kelda.Grouper({str(tmp_path / "data")!r}, library={str(build.library)!r})
print(len(grouper.group_many([request] * 4, jobs=2)))
(shutil.os.remove({str(tmp_path / "data" / "Lists.csv.enc")!r}))
try:
    grouper.group_many([request] * 4, jobs=2)
except kelda.DataError as error:
    print(str(error).splitlines()[0])
"""
    # A script read from standard input cannot be imported again by a worker.
    done = subprocess.run([sys.executable, "-"], input=script, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0] == "4"
    assert lines[1].startswith("the data folder") and "does not prepare" in lines[1]
