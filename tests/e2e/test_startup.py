"""Configuration, the command line and listening."""

import re
import socket
import subprocess

import pytest

from harness import PROGRAM, ROOT

CONFIGURATIONS = {
    "json": '{"Mode": "web", "auth": {"type": "token", "token": {"password": "007"}}}',
    "toml": 'mode = "web"\n[auth]\ntype = "token"\ntoken.password = "007"',
    "yaml": "mode: web\nauth:\n  type: token\n  token: {password: 007}",
    "yml": "mode: web\nauth.type: token\nauth.token.password: '007'",
    "properties": "# a comment\nmode=web\nauth.type : token\nauth.token.password 0\\\n  07",
    "props": "mode=web\r\nauth.type=token\r\nauth.token.password=\\u003007\r\n",
    "prop": "mode=web\nauth.type=token\nauth.token.password=007",
    "hcl": '/* a\ncomment */ mode = "web" // another\nauth {\n type = "token"\n}\nauth "token" { password = "007" }',
}


def configure(home, **files):
    (home / "config").mkdir()
    for extension, text in files.items():
        (home / f"config/config.{extension}").write_text(text)
    return home


def run(home, *arguments):
    return subprocess.run([PROGRAM, *arguments], cwd=home, env={}, capture_output=True, text=True, timeout=60)


@pytest.mark.parametrize("extension", CONFIGURATIONS)
def test_every_format_is_read(start, tmp_path, extension):
    server = start({"mode": ""}, home=configure(tmp_path, **{extension: CONFIGURATIONS[extension]}))
    assert server.get("/api/preferences").status == 401
    assert server.get("/api/preferences", token="007").ok()["isWeb"]
    assert server.logged("Loaded configuration")["settings"] == (
        '{"auth":{"token":{"password":"REDACTED"},"type":"token"},"mode":"web"}')


def test_the_first_file_counts_and_the_environment_wins(start, tmp_path):
    home = configure(tmp_path, json='{"mode": "web", "server": {"addr": "bad"}}', yaml="auth.type: token")
    server = start({"server.addr": "127.0.0.1:0", "log.level": "DEBUG"}, home=home, address=None)
    assert server.get("/api/preferences").ok()["isWeb"] is False
    assert server.logged("Loaded configuration")["settings"] == '{"mode":"desktop","server":{"addr":"127.0.0.1:0"}}'


def test_a_broken_file_contributes_nothing(start, tmp_path):
    server = start({"mode": "", "log.level": "verbose"}, home=configure(tmp_path, yaml="mode: web\nauth: [}"))
    assert server.log.startswith("cannot load config file: ")
    server.logged("Cannot configure logging level, falling back to Info", level="warning", **{"log.level": "verbose"})
    assert server.get("/api/preferences").ok()["isWeb"] is False


def test_the_shipped_configuration(start, tmp_path):
    home = configure(tmp_path, yaml=(ROOT / "config/config.yaml").read_text())
    server = start({"mode": "", "log.level": "", "settings.path": ""}, home=home)
    server.set_preferences()
    assert (home / ".veltrane/preferences.json").exists()
    assert list(server.get("/healthz").ok()["buildInfo"]) == [
        "buildDate", "gitBranch", "gitCommit", "gitState", "gitSummary"]


def test_the_command_line(tmp_path):
    for arguments, status in [(["-h"], 0), (["--port=1"], 2), (["-address"], 2)]:
        result = run(tmp_path, *arguments)
        assert (result.returncode, "server address (default: 'localhost:8080')" in result.stderr) == (status, True)


def test_a_failure_to_listen_is_reported(tmp_path):
    with socket.create_server(("127.0.0.1", 0)) as taken:
        for address, cause in [(f"127.0.0.1:{taken.getsockname()[1]}", "address already in use"),
                               ("nonsense", "missing port"), (":65536", "invalid port")]:
            result = run(tmp_path, f"--address={address}", "ignored", "-h")
            assert result.returncode == 1
            assert re.search(f'level=error msg="cannot listen" address="?{address}.*{cause}', result.stderr)


def test_no_host_means_both_families(start):
    server = start(address=":0")
    for server.host in ("127.0.0.1", "::1"):
        server.get("/healthz").ok()
