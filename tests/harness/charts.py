"""A chart repository on loopback, as helm reads one: an index.yaml and a .tgz for each version."""

import hashlib
import http.server
import io
import tarfile
import threading
from pathlib import Path

import yaml

CHARTS = Path(__file__).resolve().parents[1] / "charts"


def package(folder, name, version):
    """The chart in `folder` as the archive of `name` at `version`, and its Chart.yaml."""
    chart = {**yaml.safe_load((folder / "Chart.yaml").read_text()), "name": name, "version": version}
    archive = io.BytesIO()
    with tarfile.open(fileobj=archive, mode="w:gz") as tar:
        for path in sorted(folder.rglob("*")):
            if path.is_file():
                data = yaml.safe_dump(chart).encode() if path.name == "Chart.yaml" else path.read_bytes()
                info = tarfile.TarInfo(f"{name}/{path.relative_to(folder)}")
                info.size = len(data)
                tar.addfile(info, io.BytesIO(data))
    return archive.getvalue(), chart


class ChartRepository:
    """Serves `charts`, pairs of a name and a version of the chart in tests/charts/greeting.

    Each request waits until `released` is set, which it is from the start.
    """

    def __init__(self, charts, folder=CHARTS / "greeting"):
        self.released = threading.Event()
        self.released.set()
        self.files = {}
        entries = {}
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), self._handler())
        self.url = f"http://127.0.0.1:{self._server.server_port}"
        for name, version in charts:
            archive, chart = package(folder, name, version)
            self.files[f"/{name}-{version}.tgz"] = archive
            entries.setdefault(name, []).append({
                **chart, "urls": [f"{self.url}/{name}-{version}.tgz"], "digest": hashlib.sha256(archive).hexdigest(),
                "created": "2021-03-04T05:06:07Z"})
        self.files["/index.yaml"] = yaml.safe_dump({"apiVersion": "v1", "entries": entries}).encode()
        self.requests = []
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def _handler(self):
        repository = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802
                repository.requests.append((self.path, self.headers.get("Authorization")))
                repository.released.wait()
                body = repository.files.get(self.path.partition("?")[0])
                self.send_response(200 if body else 404)
                self.send_header("Content-Length", str(len(body or b"")))
                self.end_headers()
                self.wfile.write(body or b"")

            def log_message(self, *_):
                pass

        return Handler

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self._server.shutdown()
        self._server.server_close()
