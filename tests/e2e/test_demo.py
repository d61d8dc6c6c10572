"""scripts/demo as a new user meets it: what it says, what it shows, and how it ends."""

import json
import os
import re
import signal
import socket
import subprocess
import urllib.request

from harness import ROOT, eventually


def start_demo(folder, *arguments):
    """The demo in a process group of its own, as a terminal starts it, writing into two files."""
    out, err = (open(folder / name, "w") for name in ("out", "err"))
    with out, err:
        return subprocess.Popen(["/usr/bin/python3", "-m", "cluster.demo", *arguments], cwd=ROOT,
                                env={**os.environ, "PYTHONPATH": str(ROOT / "tests")}, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=err, process_group=0)


def test_a_taken_address_is_told_in_one_line(tmp_path):
    with socket.create_server(("127.0.0.1", 0)) as taken:
        address = f"127.0.0.1:{taken.getsockname()[1]}"
        assert start_demo(tmp_path, address).wait(60) == 1
    assert (tmp_path / "err").read_text() == (
        f"scripts/demo: cannot listen on {address}: bind: address already in use"
        " (scripts/demo ADDRESS takes another, such as localhost:9000)\n")


def test_the_log_is_shown_and_ctrl_c_ends_both(tmp_path):
    demo = start_demo(tmp_path, "127.0.0.1:0")
    try:
        url = eventually(lambda: re.search(r"open (http://\S+)/swagger/index.html", (tmp_path / "out").read_text()))[1]
        with urllib.request.urlopen(f"{url}/api/kind/pods?context=demo&namespace=default&table=true") as answer:
            assert [row["cells"][0] for row in json.load(answer)["rows"]] == ["api-1", "web-1", "web-2"]
        eventually(lambda: 'msg="[GET] /api/kind/pods 200' in (tmp_path / "err").read_text(), "the request's line")
        os.killpg(demo.pid, signal.SIGINT)  # what Ctrl-C sends
        assert demo.wait(60) == 0
    finally:
        if demo.poll() is None:
            demo.terminate()  # which ends the server too
            demo.wait(60)
    log = (tmp_path / "err").read_text()
    # With the shipped configuration and the preferences in place, nothing is amiss.
    assert not re.search("Traceback|level=(warning|error)|cannot load config file|Sanitizer|runtime error:", log), log
    assert re.search(r" path=/api/kind/pods params=\"context=demo&namespace=default&table=true\"\n", log)
    with socket.socket() as probe:
        assert probe.connect_ex(("127.0.0.1", int(url.rsplit(":", 1)[1]))) != 0
