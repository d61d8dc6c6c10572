"""A kubeconfig that works with kubectl works here."""

import asyncio
import base64
import http.client
import json
import os
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from cluster import Cluster, hang_up, respond
from cluster.objects import obj, pod, workload
from cluster.pki import Authority
from harness import AGENT, TOOLS, eventually, write_script

USER, GROUPS = "X-Pomerium-Authenticated-User-Email", "X-Pomerium-Authenticated-User-Groups"
EXEC_API = "client.authentication.k8s.io/"


def b64(text):
    return base64.b64encode(text.encode()).decode()


def kubectl(server, *arguments):
    return [TOOLS / "kubectl", f"--kubeconfig={server.home}/.kube/config", f"--cache-dir={server.home}/kubectl", *arguments]


def login(server, cluster, **options):
    """Logs in, and returns the request that the cluster saw."""
    server.get("/api/login", **options).ok()
    return cluster.requests[-1]


def impersonation(request):
    return [(name, value) for name, value in request.headers if name.startswith("impersonate-")]


def test_kubectl_works_against_the_test_cluster(server, cluster):
    cluster.add(pod("web-1"), workload("Deployment", "web"))
    assert "web-1   Running" in subprocess.check_output(kubectl(server, "get", "pods"), text=True)
    subprocess.check_call(kubectl(server, "create", "configmap", "a", "--from-literal=k=v"))
    assert cluster.get("configmaps", "a")["data"] == {"k": "v"}
    subprocess.check_call(kubectl(server, "scale", "deployments/web", "--current-replicas=1", "--replicas=3"))
    assert cluster.get("deployments", "web")["spec"]["replicas"] == 3
    with subprocess.Popen(kubectl(server, "get", "configmaps", "--watch", "-oname"), stdout=subprocess.PIPE, text=True) as watch:
        try:
            assert watch.stdout.readline() == "configmap/a\n"
            cluster.add(obj("ConfigMap", "b"))
            assert watch.stdout.readline() == "configmap/b\n"
        finally:
            watch.kill()


def test_credentials_are_those_that_kubectl_sends(server, cluster):
    rsa, ec = cluster.authority.issue("rsa", key_type="rsa"), cluster.authority.issue("ec")
    for name, text in {"ca": cluster.authority.certificate, "crt": ec.certificate, "key": ec.key, "token": "t\n"}.items():
        (server.home / ".kube" / name).write_text(text)
    cluster.credentials.update({"Bearer t": "file", "Basic " + b64("u:p"): "basic"})
    authority_file = {"certificate-authority-data": None, "certificate-authority": "../.kube/ca"}
    for user, name in [
        ({"client-certificate-data": b64(rsa.certificate), "client-key-data": b64(rsa.key)}, "rsa"),
        ({"client-certificate": "crt", "client-key": str(server.home / ".kube/key")}, "ec"),
        ({"tokenFile": "token"}, "file"),
        ({"username": "u", "password": "p"}, "basic"),
        ({"token": cluster.TOKEN, "as": "ann", "as-groups": ["a"], "as-user-extra": {"a.b/c": ["1", "2"]}}, "admin"),
    ]:
        server.write_kubeconfig(cluster.kubeconfig(cluster=authority_file, user=user))
        ours = login(server, cluster)
        subprocess.check_output(kubectl(server, "get", "--raw=/version"))
        theirs = cluster.requests[-1]
        assert ours.user == theirs.user == name
        assert sorted(impersonation(ours)) == sorted(impersonation(theirs))

    server.write_kubeconfig(cluster.kubeconfig(user={"auth-provider": {"name": "oidc", "config": {"id-token": "t"}}}))
    assert login(server, cluster).user == "file"


def test_requests_name_the_program_and_its_version(server, cluster):
    assert login(server, cluster).header("user-agent") == AGENT


def test_certificates_are_verified(start, tmp_path):
    no_authority = {"certificate-authority-data": None}
    with Cluster(hosts=["api.internal"], path_prefix="/k8s/c-1") as cluster:
        server = start()
        named = {"tls-server-name": "api.internal"}
        for entry, status in [
            (named, 200),
            ({**named, "server": cluster.url + "/"}, 200),
            ({**no_authority, "insecure-skip-tls-verify": True}, 200),
            ({}, 401),
            ({"tls-server-name": "other.internal"}, 401),
            ({**named, **no_authority}, 401),
            ({**named, "certificate-authority-data": b64(Authority().certificate)}, 401),
        ]:
            server.write_kubeconfig(cluster.kubeconfig(cluster=entry))
            assert server.get("/api/login").status == status, entry
        assert {(r.target, r.header("host")) for r in cluster.requests} == {("/k8s/c-1/version", f"127.0.0.1:{cluster.port}")}

        (tmp_path / "roots").write_text(cluster.authority.certificate)
        trusting = start(env={"SSL_CERT_FILE": str(tmp_path / "roots")}, kubeconfig=cluster.kubeconfig(cluster={**named, **no_authority}))
        login(trusting, cluster)
        # As for kubectl, a server without a scheme is asked over TLS when the user has a certificate.
        pair = cluster.authority.issue("by-certificate")
        certificate = {"client-certificate-data": b64(pair.certificate), "client-key-data": b64(pair.key)}
        bare = {**named, **no_authority, "server": cluster.url.removeprefix("https://")}
        trusting.write_kubeconfig(cluster.kubeconfig(cluster=bare, user=certificate))
        assert login(trusting, cluster).user == "by-certificate"


def test_plain_http_carries_no_credentials(start):
    with Cluster(tls=False) as cluster:
        assert login(start(kubeconfig=cluster.kubeconfig()), cluster).header("authorization") is None


def test_files_are_merged_and_read_at_every_request(server, cluster):
    cluster.credentials["Bearer second"] = "second"
    second = cluster.kubeconfig(user={"token": "second"})
    second["contexts"].append({"name": "1.10", "context": {"cluster": "test", "user": "test"}})
    (server.home / "second.json").write_text(json.dumps(second, indent="\t"))
    server.set_preferences(kubeconfig="~/absent::~/.kube/config:~/second.json")
    assert login(server, cluster, context="1.10").user == "admin"
    (server.home / ".kube/config").unlink()
    assert login(server, cluster, context="1.10").user == "second"


def test_a_kubeconfig_rewritten_in_place_with_the_same_size_is_seen_at_once(server, cluster):
    """The file is looked at, not read, once it has been still for a while: the change must show."""
    file = server.home / ".kube/config"
    server.get("/api/kind/namespaces", context="test").ok()
    time.sleep(2.5)  # so that the next reading counts as one of a settled file
    server.get("/api/kind/namespaces", context="test").ok()
    before, text = file.stat(), file.read_text()
    for old, new in [("test", "tesu"), ("tesu", "test")]:
        text = text.replace(f"user: test\n  name: {old}\n", f"user: test\n  name: {new}\n")
        with file.open("r+") as rewritten:
            rewritten.write(text)
        os.utime(file, ns=(before.st_atime_ns, before.st_mtime_ns))
        server.get("/api/kind/namespaces", context=new).ok()
        server.get("/api/kind/namespaces", context=old).error(500, "cannot list resources")


def test_a_certificate_named_by_path_rewritten_with_the_same_size_is_seen_at_once(server, cluster):
    """A connection is built again only when a file that it names has changed: the change must show."""
    roots = server.home / ".kube/ca"
    trusted, other = cluster.authority.certificate, Authority().certificate
    size = max(len(trusted), len(other))  # text after the certificate is no part of it
    server.write_kubeconfig(cluster.kubeconfig(cluster={"certificate-authority-data": None, "certificate-authority": "ca"}))
    roots.write_text(trusted.ljust(size, "\n"))
    assert server.get("/api/login").status == 200
    time.sleep(2.5)  # so that the next reading counts as one of a settled file
    assert server.get("/api/login").status == 200
    before = roots.stat()
    for text, status in [(other, 401), (trusted, 200)]:
        with roots.open("r+") as rewritten:
            rewritten.write(text.ljust(size, "\n"))
        os.utime(roots, ns=(before.st_atime_ns, before.st_mtime_ns))
        assert server.get("/api/login").status == status


def test_unusable_kubeconfigs(server, cluster):
    pair, other = cluster.authority.issue("a"), cluster.authority.issue("b")
    for entry, user, message in [
        ({"server": None}, None, 'invalid configuration: no server found for cluster "test"'),
        ({"server": "file:///etc/passwd"}, None, "must be a URL"),
        ({"insecure-skip-tls-verify": True}, None, "insecure flag is not allowed"),
        ({"certificate-authority-data": b64("junk")}, None, "unable to load root certificates"),
        ({}, {"client-certificate": "absent", "client-key": "absent"}, "unable to read client-certificate for test"),
        ({}, {"client-certificate-data": b64(pair.certificate), "client-key-data": b64(other.key)}, "does not match"),
        ({}, {"client-certificate-data": b64(pair.certificate), "client-key-data": "not base64"},
         "client-key-data for test: illegal base64 data at input byte 3"),
        ({}, {"exec": {"command": "x", "apiVersion": "v9"}}, "invalid apiVersion"),
    ]:
        server.write_kubeconfig(cluster.kubeconfig(cluster=entry, user=user))
        assert message in server.get("/api/login").error(500, "cannot connect to kubernetes")
    (server.home / ".kube/config").write_text("a: [")
    assert server.get("/api/login").json["message"].startswith(f'error loading config file "{server.home}/.kube/config": ')

    # A kept connection is checked again once a file that it names has changed.
    (server.home / "a.crt").write_text(pair.certificate)
    (server.home / "a.key").write_text(pair.key)
    server.write_kubeconfig(cluster.kubeconfig(user={"client-certificate": "../a.crt", "client-key": "../a.key"}))
    assert server.get("/api/login").status == 200
    (server.home / "a.key").write_text(other.key)
    assert "does not match" in server.get("/api/login").error(500, "cannot connect to kubernetes")


def test_requests_at_once_on_a_kubeconfig_not_yet_built(start, cluster):
    for kubeconfig, status in [(cluster.kubeconfig(), 200), (cluster.kubeconfig(cluster={"server": None}), 500)]:
        server = start(kubeconfig=kubeconfig)
        with ThreadPoolExecutor(32) as pool:
            assert set(pool.map(lambda _: server.get("/api/login").status, range(64))) == {status}


def test_the_caller_replaces_the_kubeconfigs_impersonation(server, cluster):
    server.write_kubeconfig(cluster.kubeconfig(user={"token": cluster.TOKEN, "as": "own", "as-user-extra": {"k": ["v"]}}))
    own = [("impersonate-user", "own"), ("impersonate-extra-k", "v")]
    for headers, expected in [
        ({USER: "ann", GROUPS: "a,,b"}, [("impersonate-user", "ann"), *(("impersonate-group", g) for g in ("a", "", "b"))]),
        ({USER: "ann"}, [("impersonate-user", "ann"), ("impersonate-group", "")]),
        ({GROUPS: "a"}, own),
    ]:
        assert impersonation(login(server, cluster, headers=headers)) == expected

    server.write_kubeconfig(cluster.kubeconfig(user={"token": cluster.TOKEN, "as": "a\r\nX-Injected: 1"}))
    assert "invalid header field value" in server.get("/api/login").error(401, "cannot login")


def test_a_thousand_requests_make_one_handshake(server, cluster):
    connection = http.client.HTTPConnection(server.host, server.port)
    for _ in range(1000):
        connection.request("GET", "/api/kind/pods?context=test&table=true")
        assert b'"rows"' in connection.getresponse().read()
    assert (cluster.connections_made, len(cluster.sent("GET", "^/apis$"))) == (1, 1)


@pytest.mark.parametrize("size", [40_000, 300_000])
def test_large_requests(server, cluster, size):
    cluster.add(obj("ConfigMap", "a"))
    groups = ",".join(["g" * 100] * (size // 100))
    assert len(login(server, cluster, headers={USER: "ann", GROUPS: groups}).header_values("impersonate-group")) == size // 100
    server.put("/api/kind/configmaps/a", obj("ConfigMap", "a", data={"k": "x" * size}), namespace="default").ok()


def test_compression(server, cluster):
    data = {"big": "x" * 500_000}
    cluster.add(obj("ConfigMap", "a", data=data))
    for entry, encoding in [({}, "gzip"), ({"disable-compression": True}, None)]:
        server.write_kubeconfig(cluster.kubeconfig(cluster=entry))
        assert server.get("/api/kind/configmaps/a", namespace="default").ok()["data"] == data
        assert cluster.requests[-1].header("accept-encoding") == encoding


def test_what_is_tried_again(server, cluster):
    def attempts(action, times, method="GET"):
        login(server, cluster)  # leaves a connection in the pool
        cluster.requests.clear()
        cluster.intercept("/deployments/a", action, times=times)
        server.request(method, "/api/customresources/apps/v1/deployments/a", namespace="default")
        cluster.clear_interceptions()
        return len(cluster.requests)

    assert attempts(respond("busy", 429, {"Retry-After": "0"}), 2) == 3
    assert attempts(respond("down", 503, {"Retry-After": "0"}), 99, "DELETE") == 11
    assert attempts(respond("down", 503), 99) == 1
    assert attempts(hang_up, 1) == 2
    assert attempts(hang_up, 1, "DELETE") == 1


def test_proxies(server, cluster):
    async def tunnel(request):
        async def pipe(reader, writer):
            while data := await reader.read(65536):
                writer.write(data)
            writer.close()

        reader, writer = await asyncio.open_connection("127.0.0.1", cluster.port)
        request.write_head(200, {})
        await asyncio.gather(pipe(request.reader, writer), pipe(reader, request.writer))

    with Cluster(tls=False) as proxy:
        proxy.intercept("", tunnel, method="CONNECT")
        server.set_preferences(httpsProxy=proxy.url.replace("//", "//u:p@"))
        login(server, cluster)
        assert proxy.requests == []

        server.write_kubeconfig(cluster.kubeconfig(cluster={"server": "https://cluster.invalid", "tls-server-name": "localhost"}))
        login(server, cluster)
        server.set_preferences()
        server.write_kubeconfig(cluster.kubeconfig(cluster={"proxy-url": proxy.url}))
        login(server, cluster)
        assert [(r.target, r.header("proxy-authorization"), r.header("authorization")) for r in proxy.requests] == [
            ("cluster.invalid:443", "Basic " + b64("u:p"), None), (f"127.0.0.1:{cluster.port}", None, None)]


def test_the_service_account_is_read_afresh(start_in_cluster, cluster):
    server = start_in_cluster(cluster)
    assert login(server, cluster, context="any").user == "admin"
    cluster.credentials["Bearer rotated"] = "rotated"
    (server.account / "token").write_text("rotated")
    sent = login(server, cluster, headers={USER: "ann"})
    assert (sent.user, sent.header("impersonate-user")) == ("rotated", "ann")

    # Its authorities are checked again whenever they change, and a sound set is kept.
    (server.account / "ca.crt").write_text("junk")
    assert "unable to load root certificates" in server.get("/api/login").error(500, "cannot connect to kubernetes")
    (server.account / "ca.crt").write_text(cluster.authority.certificate)
    assert login(server, cluster).user == "rotated"


class Plugin:
    """A credential plugin in a folder that only the preferences' path leads to."""

    def __init__(self, server, cluster):
        self.server, self.cluster, self.folder = server, cluster, server.home / "plugins"
        write_script(self.folder / "print-credential", f"""
            cd {self.folder}
            echo "$* $GREETING $KUBERNETES_EXEC_INFO" >> runs
            while [ -e hold ]; do sleep 0.01; done
            cat credential""")
        server.set_preferences(path=str(self.folder))

    def configure(self, status, version="v1", cluster=None, **members):
        (self.folder / "credential").write_text(json.dumps({"apiVersion": EXEC_API + version, "status": status}))
        plugin = {"apiVersion": EXEC_API + version, "command": "print-credential", **members}
        self.server.write_kubeconfig(self.cluster.kubeconfig(cluster=cluster, user={"exec": plugin}))

    @property
    def runs(self):
        return (self.folder / "runs").read_text().splitlines() if (self.folder / "runs").exists() else []


@pytest.fixture
def plugin(server, cluster):
    return Plugin(server, cluster)


def test_a_plugin_is_told_what_it_needs(server, cluster, plugin):
    pair = cluster.authority.issue("from-plugin")
    extension = {"name": EXEC_API + "exec", "extension": {"audience": "007", "retries": 3}}
    plugin.configure({"clientCertificateData": pair.certificate, "clientKeyData": pair.key}, "v1beta1",
                     {"extensions": [extension]}, args=["a", "b"], env=[{"name": "GREETING", "value": "hi"}],
                     provideClusterInfo=True)
    assert login(server, cluster).user == "from-plugin"
    told = {"server": cluster.url, "certificate-authority-data": b64(cluster.authority.certificate), "config": extension["extension"]}
    assert json.loads(plugin.runs[0].removeprefix("a b hi ")) == {
        "kind": "ExecCredential", "apiVersion": EXEC_API + "v1beta1", "spec": {"interactive": False, "cluster": told}}


def test_a_plugin_runs_again_only_after_expiry_or_refusal(server, cluster, plugin):
    def runs_after_two_logins():
        statuses = [server.get("/api/login").status for _ in range(2)]
        return statuses, len(plugin.runs)

    plugin.configure({"token": cluster.TOKEN, "expirationTimestamp": "2001-01-01T00:00:00Z"})
    assert runs_after_two_logins() == ([200, 200], 2)
    plugin.configure({"token": cluster.TOKEN, "expirationTimestamp": "2999-01-01T00:00:00.5+02:00"})
    assert runs_after_two_logins() == ([200, 200], 3)
    cluster.credentials = {"Bearer new": "admin"}
    plugin.configure({"token": "new"})
    assert runs_after_two_logins() == ([401, 200], 4)


def test_waiting_requests_share_one_run(server, cluster, plugin):
    plugin.configure({"token": cluster.TOKEN}, "v1alpha1")
    (plugin.folder / "hold").touch()
    with server.events("/api/login"):
        eventually(lambda: plugin.runs)
    eventually(lambda: not server.children, "the abandoned plugin being killed")

    with ThreadPoolExecutor(8) as pool:
        answers = pool.map(lambda _: server.get("/api/kind/pods").status, range(8))
        eventually(lambda: server.log.count("kind=pods") == 8)
        (plugin.folder / "hold").unlink()
        assert (set(answers), len(plugin.runs)) == ({200}, 2)


def test_plugins_that_fail(server, plugin):
    write_script(server.home / "in-working-directory", "")
    write_script(server.home / ".kube/complain", "echo log in again >&2; exit 3")
    server.set_preferences(path=f":{plugin.folder}:")
    for members, message in [
        ({"command": "in-working-directory", "installHint": "Install it"}, "not found\n\nInstall it"),
        ({"command": "./complain"}, "failed with exit status 3: log in again"),
        ({"apiVersion": EXEC_API + "v1beta1"}, "plugin returned version"),
        ({}, "didn't return a token"),
    ]:
        plugin.configure({}, **members)
        assert message in server.get("/api/login").error(401, "cannot login")
