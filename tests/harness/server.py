"""The server as a process of its own, with a home folder of its own."""

import http.client
import json
import os
import re
import signal
import socket
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path
from urllib.parse import urlencode

import websockets
import yaml

ROOT = Path(__file__).resolve().parents[2]
PRESET = os.environ.get("VELTRANE_PRESET", "release")
PROGRAM = ROOT / "build" / PRESET / "veltrane-backend"
TOOLS = ROOT / "build/downloads/cluster-tools/bin"  # the real kubectl and helm
# What the program's requests say they come from: the name and version of its CMake project.
AGENT = "/".join(re.search(r"project\((\S+) VERSION (\S+)", (ROOT / "CMakeLists.txt").read_text()).groups())

PATIENCE = 60  # seconds; only a failing test waits this long


def eventually(condition, what="the condition", within=PATIENCE):
    """Waits up to `within` seconds until `condition()` is true, and returns its value."""
    deadline = time.monotonic() + within
    while not (value := condition()):
        assert time.monotonic() < deadline, f"{what} never held"
        time.sleep(0.005)
    return value


def resident_mb(process):
    return int(re.search(r"VmRSS:\s+(\d+)", Path(f"/proc/{process.pid}/status").read_text())[1]) / 1024


def write_script(path, text, interpreter="/bin/sh"):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(f"#!{interpreter}\n{text}\n")
    path.chmod(0o755)
    return path


def isolated(namespace, setup):
    """A wrapper that starts the server in a "mount" or "net" namespace of its own, after `setup`."""
    return ["unshare", "--map-root-user", f"--{namespace}", "bash", "-ec", f'{setup}; exec "$@"', "-"]


def log_fields(line):
    """The fields of one of the server's log lines, by key."""
    pairs = re.findall(r'([\w.-]+)=(?:"((?:\\.|[^"\\])*)"|(\S*))', line)
    return {key: quoted.replace('\\"', '"') or plain for key, quoted, plain in pairs}


class Ended(AssertionError):
    """The server ended before it listened. The message is its log."""

    @property
    def log(self):
        return self.args[0]


@dataclass
class Answer:
    status: int
    headers: http.client.HTTPMessage
    text: str

    @property
    def json(self):
        return json.loads(self.text)

    def ok(self):
        """The JSON of an answer that must be 200."""
        assert self.status == 200, self.text
        return self.json

    def error(self, status, reason):
        """The message of an answer that must be that failure."""
        assert (self.status, self.text and self.json.get("reason")) == (status, reason), self.text
        return self.json.get("message")


class EventStream:
    """Server-sent events. Iterating gives (type, data); nothing is read before that."""

    def __init__(self, connection):
        self._connection = connection
        self._response = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self._response:
            self._response.close()
        self._connection.close()

    @property
    def response(self):
        self._response = self._response or self._connection.getresponse()
        return self._response

    def __iter__(self):
        return self

    def __next__(self):
        text = b"".join(self.response.readline() for _ in range(3)).decode()
        if not text:
            raise StopIteration
        event, data = re.fullmatch(r"event:(\w+)\ndata:(\{.*)\n\n", text).groups()
        return event, json.loads(data)


class Server:
    """Settings are given by key, as in Server(home, {"mode": "web"}); the mode starts as desktop.

    Leaving the `with` block fails if the process has died, panicked or upset a sanitizer.
    """

    def __init__(self, home, settings=None, kubeconfig=None, env=None, address="127.0.0.1:0", wrapper=(),
                 detached=False):
        self.home = home
        self.folder = home / "settings"
        self.bin = home / "bin"  # first on the server's PATH
        self.bin.mkdir(parents=True, exist_ok=True)
        if kubeconfig:
            self.write_kubeconfig(kubeconfig)
        settings = {"mode": "desktop", "log.level": "debug", "settings.path": "~/settings", **(settings or {})}
        self.env = {
            "HOME": str(home),
            "PATH": f"{self.bin}:{TOOLS}:/usr/bin:/bin",
            "TSAN_OPTIONS": "halt_on_error=1",
            **{key.upper().replace(".", "_"): value for key, value in settings.items()},
            **(env or {}),
        }
        self.log_path = home / "server.log"
        with self.log_path.open("w") as log:
            # Detached, it is out of reach of the signals that a terminal sends its foreground group.
            self.process = subprocess.Popen(
                [*wrapper, PROGRAM, *(["-address", address] if address else [])], cwd=home, env=self.env,
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, process_group=0 if detached else None)
        try:
            self.port = int(eventually(self._listening, "listening")[1])
        except BaseException:
            self.process.kill()
            self.process.wait()
            raise
        self.host = "127.0.0.1"
        self.url = f"http://{self.host}:{self.port}"

    def _listening(self):
        if self.process.poll() is not None:
            raise Ended(self.log)
        return re.search(r'msg=listening address=".*:(\d+)"\n', self.log)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.process.kill()
        status = self.process.wait()
        log = self.log
        assert status == -signal.SIGKILL, log[-8000:]
        assert not re.search(r"Sanitizer|runtime error:|panic recovered|ended by an exception", log), log[-8000:]

    # Files.

    def write_kubeconfig(self, kubeconfig, path=".kube/config"):
        path = self.home / path
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(yaml.safe_dump(kubeconfig))
        return path

    def set_preferences(self, **preferences):
        self.put("/api/preferences", {"kubeconfig": "~/.kube/config", **preferences}).ok()

    # Requests. Keywords are query parameters; "context" is "test" unless it is given, or None.

    def target(self, path, **query):
        query = {"context": "test", **query}
        pairs = {k: str(v).lower() if isinstance(v, bool) else v for k, v in query.items() if v is not None}
        return path + ("&" if "?" in path else "?") + urlencode(pairs) if pairs else path

    def send(self, method, path, body=None, headers=None, **query):
        """Sends a request and returns its connection. A body that is no text is sent as JSON."""
        if body is not None and not isinstance(body, (str, bytes)):
            body = json.dumps(body)
        connection = http.client.HTTPConnection(self.host, self.port, timeout=PATIENCE)
        connection.request(method, self.target(path, **query), body, headers or {})
        return connection

    def request(self, method, path, body=None, headers=None, **query):
        connection = self.send(method, path, body, headers, **query)
        try:
            response = connection.getresponse()
            return Answer(response.status, response.headers, response.read().decode(errors="replace"))
        finally:
            connection.close()

    def get(self, path, **options):
        return self.request("GET", path, **options)

    def post(self, path, body=None, **options):
        return self.request("POST", path, body, **options)

    def put(self, path, body=None, **options):
        return self.request("PUT", path, body, **options)

    def delete(self, path, **options):
        return self.request("DELETE", path, **options)

    def events(self, path, **options):
        return EventStream(self.send("GET", path, **options))

    def websocket(self, path, **query):
        """Opens a WebSocket, as an async context manager. It pings only when told to."""
        url = f"ws://{self.host}:{self.port}{self.target(path, **query)}"
        return websockets.connect(url, ping_interval=None, max_size=None, open_timeout=PATIENCE)

    def connect(self):
        return socket.create_connection((self.host, self.port), timeout=PATIENCE)

    # The process.

    @property
    def log(self):
        return self.log_path.read_text(errors="replace")

    def logged(self, message, **fields):
        """Waits for a log line with that message and those fields, and returns all its fields."""

        def find():
            for entry in map(log_fields, self.log.splitlines()):
                if message in (None, entry.get("msg", "")) and fields.items() <= entry.items():
                    return entry

        return eventually(find, f"the log line {message!r} with {fields}")

    @property
    def threads(self):
        return len(os.listdir(f"/proc/{self.process.pid}/task"))

    @property
    def descriptors(self):
        return len(os.listdir(f"/proc/{self.process.pid}/fd"))

    @property
    def connections(self):
        """How many connections of clients it has not closed yet."""
        rows = [line.split() for line in Path(f"/proc/{self.process.pid}/net/tcp").read_text().splitlines()[1:]]
        listening = "0A"
        return sum(row[1].endswith(f":{self.port:04X}") and row[3] != listening and row[9] != "0" for row in rows)

    @property
    def resident_mb(self):
        return resident_mb(self.process)

    @property
    def peak_resident_mb(self):
        """The most that has been resident at once since the process started."""
        return int(re.search(r"VmHWM:\s+(\d+)", Path(f"/proc/{self.process.pid}/status").read_text())[1]) / 1024

    @property
    def children(self):
        """The process ids of its children, zombies included."""
        found = subprocess.run(["pgrep", "-P", str(self.process.pid)], capture_output=True, text=True)
        return found.stdout.split()
