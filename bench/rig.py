"""The programs of the benchmark: nginx as the cluster, kubectl proxy as the yardstick, and wrk."""

import contextlib
import os
import re
import shutil
import socket
import subprocess
from dataclasses import dataclass
from pathlib import Path

from cluster.wire import json_line
from harness import TOOLS, eventually

NGINX = """
daemon off;
{user}
pid nginx.pid;
error_log stderr;
worker_processes 2;
worker_rlimit_nofile 8192;
events {{ worker_connections 4096; }}
http {{
  access_log off;
  default_type application/json;
  keepalive_requests 100000000;
  open_file_cache max=100;
  client_body_temp_path temp; proxy_temp_path temp; fastcgi_temp_path temp; uwsgi_temp_path temp; scgi_temp_path temp;
  server {{
    listen 127.0.0.1:{port} ssl http2 backlog=4096;
    http2_max_concurrent_streams 1000;
    ssl_protocols TLSv1.3;
    ssl_certificate server.pem;
    ssl_certificate_key server.pem;
    location / {{ root answers; try_files $uri.json =404; }}
    location /api/v1/namespaces/watched/ {{ proxy_pass {watches}; proxy_buffering off; proxy_read_timeout 1h; }}
  }}
}}
"""


@contextlib.contextmanager
def _running(command, **options):
    with subprocess.Popen(command, **options) as process:
        try:
            yield process
        finally:
            process.terminate()


def _accepts(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


@contextlib.contextmanager
def nginx(folder, answers, cluster):
    """Serves `answers` over TLS, offering HTTP/2 as an API server does, passes watches on to `cluster`, and
    yields its URL."""
    for path, body in answers.items():
        file = folder / f"answers/{path}.json"
        file.parent.mkdir(parents=True, exist_ok=True)
        file.write_bytes(json_line(body))
    pair = cluster.authority.issue("nginx", ["127.0.0.1"])
    (folder / "server.pem").write_text(pair.certificate + pair.key)
    with socket.create_server(("127.0.0.1", 0)) as free:
        port = free.getsockname()[1]
    user = "user root;" if os.geteuid() == 0 else ""
    (folder / "nginx.conf").write_text(NGINX.format(user=user, port=port, watches=cluster.url))
    with _running([shutil.which("nginx") or "/usr/sbin/nginx", "-p", folder, "-c", "nginx.conf"]):
        eventually(lambda: _accepts(port), "nginx listening")
        yield f"https://127.0.0.1:{port}"


@contextlib.contextmanager
def kubectl_proxy(kubeconfig, context=None):
    """Yields its process and its URL."""
    command = [TOOLS / "kubectl", f"--kubeconfig={kubeconfig}", *([f"--context={context}"] if context else []),
               "proxy", "--port=0"]
    with _running(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True) as process:
        yield process, "http://" + process.stdout.readline().split()[-1]


@dataclass
class Load:
    per_second: float
    median_ms: float
    requests: int


def wrk(target, connections, seconds):
    """`target` is a URL, or a URL and the headers to send."""
    url, *headers = (target,) if isinstance(target, str) else target
    report = subprocess.check_output(
        ["wrk", "--latency", f"-t{min(connections, 2)}", f"-c{connections}", f"-d{seconds}s",
         *(f"-H{header}" for header in headers), url], text=True)
    assert "Non-2xx" not in report and "Socket errors" not in report, report
    median, unit = re.search(r"50%\s+([\d.]+)(\w+)", report).groups()
    return Load(float(re.search(r"Requests/sec:\s+([\d.]+)", report)[1]),
                float(median) * {"us": 0.001, "ms": 1, "s": 1000}[unit],
                int(re.search(r"(\d+) requests in", report)[1]))


def cpu_ms(process):
    fields = Path(f"/proc/{process.pid}/stat").read_text().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")
