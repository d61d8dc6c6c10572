"""Releases, charts and chart repositories, through the real helm against the test cluster."""

import concurrent.futures
import re
from pathlib import Path

import pytest

from harness import eventually, write_script
from harness.charts import ChartRepository

GREETING = "A greeting kept in a config map"


def cells(table):
    return [row["cells"] for row in table["rows"]]


@pytest.fixture
def repository():
    with ChartRepository([("greeting", "0.1.0"), ("greeting", "0.2.0"), ("greeting-extra", "1.0.0")]) as served:
        yield served


def add_repository(server, repository, **members):
    answer = server.post("/api/repositories", {"name": "local", "url": repository.url, **members})
    assert (answer.status, answer.text) == (200, ""), answer.text


def install(server, name, chart="local/greeting", version="0.1.0", values="", **query):
    body = {"name": name, "chart": chart, "version": version, "values": values}
    return server.post("/api/namespaces/default/releases", body, context="test", **query)


def test_charts_of_a_repository(server, repository):
    assert server.get("/api/charts").ok() == []
    assert server.get("/api/repositories").ok() == []
    add_repository(server, repository)
    server.logged("repository created", name="local")
    assert server.get("/api/repositories").ok() == [{"name": "local", "url": repository.url}]
    assert cells(server.get("/api/repositories", table="true").ok()) == [["local", repository.url]]

    found = server.get("/api/charts", keyword="greeting").ok()
    assert [(chart["name"], chart["version"], chart["app_version"]) for chart in found] == [
        ("local/greeting", "0.2.0", "1.0"), ("local/greeting-extra", "1.0.0", "1.0")]
    table = server.get("/api/charts", keyword="greeting", table="true").ok()
    assert cells(table)[0] == ["local/greeting", "0.2.0", "1.0", GREETING]
    assert table["rows"][0]["object"]["metadata"]["name"] == "local/greeting"
    # The search finds greeting-extra too; its versions are not the chart's.
    versions = server.get("/api/charts/local/greeting/versions").ok()
    assert [(chart["name"], chart["version"]) for chart in versions] == [
        ("local/greeting", "0.2.0"), ("local/greeting", "0.1.0")]

    chart = server.get("/api/charts/local/greeting").ok()
    assert chart == {
        "api_version": "v2", "app_version": "1.0", "description": GREETING, "home": "https://example.invalid/greeting",
        "maintainers": [{"email": "ann@example.invalid", "name": "Ann"}], "name": "local/greeting",
        "sources": ["https://example.invalid/src"], "version": "0.2.0"}
    assert server.get("/api/charts/local/greeting", table="true").ok()["rows"][0]["object"] == chart
    assert server.get("/api/charts/local/greeting/values", version="0.1.0").ok() == {"values": "greeting: hello\n\n"}
    server.logged("get chart values", repository="local", name="greeting", version="0.1.0")
    assert server.get("/api/charts/local/greeting/readme").ok()["text"].startswith("# greeting\n")
    message = server.get("/api/charts/local/absent").error(500, "cannot get chart")
    assert message.startswith("exit status 1:Error: ") and message.endswith("\n")

    assert server.delete("/api/repositories/local").status == 200
    server.logged("repository deleted", name="local")
    assert server.get("/api/repositories").ok() == []
    assert server.get("/api/charts/local/greeting/versions").error(500, "cannot list chart versions")


def test_a_release_from_install_to_deletion(server, cluster, repository):
    add_repository(server, repository)
    preview = install(server, "hi", values="greeting: hi\n", preview="true").ok()["text"]
    assert "kind: ConfigMap" in preview and "greeting: \"hi\"" in preview
    assert cluster.list("secrets") == [] and cluster.list("configmaps") == []

    assert "STATUS: deployed" in install(server, "hi", values="greeting: hi\n").ok()["text"]
    created = server.logged("release created", context="test", namespace="default", name="hi", chart="local/greeting",
                            version="0.1.0", preview="false")
    assert created["as"] == "" and created["as-group"] == ""
    assert cluster.get("configmaps", "hi-greeting")["data"] == {"greeting": "hi"}
    release = server.get("/api/namespaces/default/releases/hi", context="test").ok()
    assert {key: release[key] for key in ("name", "namespace", "revision", "status", "chart", "app_version")} == {
        "name": "hi", "namespace": "default", "revision": "1", "status": "deployed", "chart": "greeting-0.1.0",
        "app_version": "1.0"}
    assert release["metadata"] == {"name": "hi", "namespace": "default"}
    table = server.get("/api/namespaces/default/releases/hi", context="test", table="true").ok()
    assert table["rows"][0]["cells"][:2] == ["hi", 1] and table["rows"][0]["object"] == release

    # The body names the release; the path's name is only logged.
    body = {"name": "hi", "chart": "local/greeting", "version": "0.2.0"}
    server.put("/api/namespaces/default/releases/other", body, context="test").ok()
    server.logged("release upgraded", name="other")
    assert cluster.get("configmaps", "hi-greeting")["data"] == {"greeting": "hello"}
    assert server.get("/api/namespaces/default/releases/hi/values", context="test").ok() == {"text": ""}
    assert server.put("/api/namespaces/default/releases/hi/revision/1", context="test").ok()["text"]
    assert cluster.get("configmaps", "hi-greeting")["data"] == {"greeting": "hi"}
    server.logged("release rollback ok", name="hi", revision="1")

    history = server.get("/api/namespaces/default/releases/hi/history", context="test").ok()
    assert [row[:1] + row[2:4] for row in cells(history)] == [
        [1, "superseded", "greeting-0.1.0"], [2, "superseded", "greeting-0.2.0"], [3, "deployed", "greeting-0.1.0"]]
    assert history["rows"][0]["object"]["metadata"] | {"creationTimestamp": None} == {
        "name": "1", "namespace": "default", "creationTimestamp": None}
    assert server.get("/api/namespaces/default/releases/hi/values", context="test").ok() == {"text": "greeting: hi\n"}
    assert "Say hi" in server.get("/api/namespaces/default/releases/hi/notes", context="test").ok()["text"]
    assert "name: hi-greeting" in server.get("/api/namespaces/default/releases/hi/manifest", context="test").ok()["text"]
    manifest = server.get("/api/namespaces/default/releases/hi/manifesttable", context="test").ok()
    assert cells(manifest) == [["hi-greeting", "ConfigMap", "default"]]
    assert server.get("/api/namespaces/default/releases/hi/hooks", context="test").ok() == {"text": ""}

    install(server, "extra", chart="local/greeting-extra", version="1.0.0").ok()
    listed = server.get("/api/releases", context="test", namespace="elsewhere").ok()
    assert [release["name"] for release in listed] == ["extra", "hi"]
    assert [row[0] for row in cells(server.get("/api/namespaces/default/releases", context="test", table="true").ok())] == [
        "extra", "hi"]
    assert server.get("/api/namespaces/other/releases", context="test").ok() == []
    # "greeting" is not the chart of greeting-extra-1.0.0.
    releases = server.get("/api/kind/charts/greeting/status", context="test", namespace="other").ok()
    assert [row[0] for row in cells(releases)] == ["hi"]

    assert server.delete("/api/namespaces/default/releases/hi", context="test").status == 204
    # Only the install logs the caller.
    assert {"as", "as-group"}.isdisjoint(server.logged("release deleted", name="hi"))
    assert cluster.get("configmaps", "hi-greeting") is None
    for table in ("false", "true"):
        answer = server.get("/api/namespaces/default/releases/hi", context="test", table=table)
        assert (answer.status, answer.text) == (404, "")
    assert "not found" in server.delete("/api/namespaces/default/releases/hi", context="test").error(
        500, "cannot delete release")


USER, GROUPS = "X-Pomerium-Authenticated-User-Email", "X-Pomerium-Authenticated-User-Groups"


def logged_values(server, message, field):
    """The values of `field` in the log lines of `message`, in order."""
    return [re.sub(r'\\(.)', r"\1", value)
            for value in re.findall(rf'msg="{message}" {field}="((?:\\.|[^"\\])*)"', server.log)]


def impersonation(request):
    return request.header("impersonate-user"), tuple(request.header_values("impersonate-group"))


def test_releases_act_as_the_caller(server, cluster, repository):
    add_repository(server, repository)
    install(server, "hi", headers={USER: "ann", GROUPS: "dev,,ops"}).ok()
    # The tool itself sends some groups twice.
    sent = [impersonation(r) for r in cluster.sent(pattern="secrets|configmaps")]
    assert {(user, tuple(sorted(set(groups)))) for user, groups in sent} == {("ann", ("dev", "ops"))}
    server.get("/api/namespaces/default/releases/hi/values", context="test").ok()
    assert impersonation(cluster.requests[-1]) == (None, ())


def test_in_a_pod_the_tool_uses_the_pods_account(start_in_cluster, cluster, repository):
    server = start_in_cluster(cluster)
    add_repository(server, repository)
    install(server, "hi", headers={USER: "ann"}).ok()
    sent = cluster.sent("POST", "secrets")
    assert [(r.user, *impersonation(r)) for r in sent] == [("admin", "ann", ())]
    assert not any("--kube-context" in cmd for cmd in logged_values(server, "running helm command", "cmd"))
    assert cluster.TOKEN not in server.log


def test_the_context_is_that_of_the_preferences_files(start, cluster, repository):
    from cluster import Cluster

    with Cluster() as namesake:
        # The tool's own default file has a context of the same name, for another cluster.
        server = start(kubeconfig=namesake.kubeconfig())
        server.write_kubeconfig(cluster.kubeconfig(), path="screen/config")
        server.set_preferences(kubeconfig="~/screen/config")
        add_repository(server, repository)
        install(server, "hi").ok()
        assert cluster.get("configmaps", "hi-greeting") and namesake.sent(pattern="secrets|configmaps") == []
        assert server.delete("/api/namespaces/default/releases/hi", context="test").status == 204
        assert cluster.get("configmaps", "hi-greeting") is None


def test_passwords_stay_out_of_the_log(server, repository):
    address = repository.url.replace("//", "//u:in-address@")
    add_repository(server, repository, url=address, username="ann", password="s3cret")
    assert ("/index.yaml", "Basic YW5uOnMzY3JldA==") in repository.requests  # ann:s3cret
    added = logged_values(server, "running helm command", "cmd")[-1]
    assert added == f"[repo add --no-update local {repository.url.replace('//', '//u:REDACTED@')} " \
                    "--username ann --password-stdin]"
    server.post("/api/repositories", {"name": "local", "url": address, "password": "s3cret"}).error(
        500, "cannot create repository")
    assert re.search(r'level=error msg="[^"]*already exists[^"]*" args="[^"]*--password-stdin]"', server.log)
    assert "s3cret" not in server.log and "in-address" not in server.log


def test_a_repositorys_password_is_not_on_the_tools_command_line(server, repository):
    # Every local user may read a process's command line while it waits on a slow repository.
    repository.released.clear()
    body = {"name": "slow", "url": repository.url, "username": "bob", "password": "TopSecretRepoPw1"}
    with concurrent.futures.ThreadPoolExecutor() as pool:
        answer = pool.submit(server.post, "/api/repositories", body)
        eventually(lambda: repository.requests, "the tool asking for the index")
        command_lines = [Path(f"/proc/{child}/cmdline").read_bytes().split(b"\0") for child in server.children]
        repository.released.set()
        assert answer.result().status == 200
    assert [line[1:4] for line in command_lines] == [[b"repo", b"add", b"--no-update"]]
    assert b"TopSecretRepoPw1" not in b" ".join(command_lines[0]), command_lines
    assert repository.requests == [("/index.yaml", "Basic Ym9iOlRvcFNlY3JldFJlcG9QdzE=")]  # bob:TopSecretRepoPw1


def test_parts_of_a_password_that_the_tools_parser_cuts_are_masked(server, repository):
    # The tool's parser ends the host at the second ":", or the authority at "/", "?" or "#", and
    # prints "bob:Kx9Q7/Zw7P" and "lookup bob:Kx9Q7: no such host"; without a scheme, "://" is no
    # scheme's.
    address = repository.url.replace("//", "//bob:Kx9Q7{}Zw7P@") + "/404/"
    for cut in [":/", ":1/", ":?", ":#"]:
        message = server.post("/api/repositories", {"name": "cut", "url": address.format(cut)}).error(
            500, "cannot create repository")
        assert "bob:REDACTED@" in message and "lookup bob:REDACTED: no such host" in message, message
    host = repository.url.removeprefix("http://")
    chart = f"bob:Kx9Q7://Zw7P@{host}/greeting-0.1.0.tgz"
    message = install(server, "cut", chart=chart).error(500, "cannot create release")
    assert f"got: bob:REDACTED@{host}/greeting-0.1.0.tgz" in message, message
    assert logged_values(server, "running helm command", "cmd")[-1].startswith(f"[install cut bob:REDACTED@{host}/")
    assert "Kx9Q7" not in server.log and "Zw7P" not in server.log


def test_passwords_in_what_the_tool_prints_are_masked(server, repository):
    # The tool quotes an address that it cannot reach, and repeats one that it refuses.
    for address, shown in [("http://ann:Pa55-Secret@127.0.0.1:1/charts", "http://ann:REDACTED@127.0.0.1:1/charts"),
                           ("http://ann:Pa55 Secret@127.0.0.1:1/charts", "http://ann:REDACTED@127.0.0.1:1/charts")]:
        message = server.post("/api/repositories", {"name": "gone", "url": address}).error(
            500, "cannot create repository")
        assert message.startswith("exit status 1:Error: ") and shown in message, message
        assert server.logged(None, args=f"[repo add --no-update gone {shown}]")
    # The repository list holds the address as it was added, "&" escaped in its JSON.
    add_repository(server, repository, url=repository.url.replace("//", "//ann:Pa55&Secret@"))
    shown = repository.url.replace("//", "//ann:REDACTED@")
    assert server.get("/api/repositories").ok() == [{"name": "local", "url": shown}]
    assert cells(server.get("/api/repositories", table="true").ok()) == [["local", shown]]
    assert "Pa55" not in server.log


def test_the_callers_own_passwords_are_masked_whatever_they_hold(server, cluster, repository):
    host = repository.url.removeprefix("http://")
    # A chart's address with a password is installed, previewed and upgraded, and logged masked.
    chart = f"http://u:S30chartsecret@{host}/greeting-0.1.0.tgz"
    shown = f"http://u:REDACTED@{host}/greeting-0.1.0.tgz"
    assert "kind: ConfigMap" in install(server, "hi", chart=chart, preview="true").ok()["text"]
    assert "STATUS: deployed" in install(server, "hi", chart=chart).ok()["text"]
    for preview in ("true", "false"):
        server.logged("release created", name="hi", chart=shown, preview=preview)
    server.put("/api/namespaces/default/releases/hi", {"name": "hi", "chart": chart, "version": "0.1.0"},
               context="test").ok()
    assert ("/greeting-0.1.0.tgz", "Basic dTpTMzBjaGFydHNlY3JldA==") in repository.requests  # u:S30chartsecret
    commands = logged_values(server, "running helm command", "cmd")
    assert commands[0].startswith(f"[install hi {shown} -f - --version 0.1.0 --dry-run ")

    # Passwords that no address may hold where they stand, as the tool repeats them, and as it writes
    # them again: "%2B" comes back as "+".
    failures = [
        ("/api/repositories", {"name": "tok", "url": f"https://deploy:Zm9v/YmFy+cXV4=@{host}/"},
         "cannot create repository", f"invalid chart URL format: https://deploy:REDACTED@{host}/"),
        ("/api/repositories", {"name": "bare", "url": f"u:S27noscheme@{host}/"},
         "cannot create repository", "could not find protocol handler for: u"),
        ("/api/namespaces/default/releases",
         {"name": "tok", "chart": f"http://u:Zm9v/YmFy?S31#x@{host}/greeting-0.1.0.tgz", "version": "0.1.0"},
         "cannot create release", f"invalid chart URL format: http://u:REDACTED@{host}/greeting-0.1.0.tgz"),
        ("/api/namespaces/default/releases",
         {"name": "bare", "chart": f"u:S33noscheme@{host}/greeting-0.1.0.tgz", "version": "0.1.0"},
         "cannot create release", f"got: u:REDACTED@{host}/greeting-0.1.0.tgz"),
        ("/api/namespaces/default/releases",
         {"name": "gone", "chart": f"http://u:S34%2Fp%2Bq@{host}/absent.tgz", "version": "0.1.0"},
         "cannot create release", f"failed to fetch http://u:REDACTED@{host}/absent.tgz : 404 Not Found"),
        ("/api/namespaces/default/releases",
         {"name": "dash", "chart": f"-http://u:S35dash/x@{host}/a.tgz", "version": "0.1.0"},
         "cannot create release", f'chart "-http://u:REDACTED@{host}/a.tgz" must not begin with "-"'),
    ]
    for path, body, reason, masked in failures:
        message = server.post(path, body, context="test").error(500, reason)
        assert masked in message, message
    assert server.logged(None, args=f"[repo add --no-update bare u:REDACTED@{host}/]")
    assert logged_values(server, "running helm command", "cmd")[-1].startswith(
        f"[install gone http://u:REDACTED@{host}/absent.tgz ")
    for secret in ("S30chartsecret", "Zm9v/YmFy", "S27noscheme", "S31", "S33noscheme", "S34", "p+q", "S35dash"):
        assert secret not in server.log, secret


class StandIn:
    """A helm first on the server's PATH that notes its arguments and input, and answers as told."""

    def __init__(self, server):
        self.folder = server.home / "stand-in"
        self.folder.mkdir()
        self.answer()
        write_script(server.bin / "helm", f"""
            cd {self.folder}
            printf '%s\\n' "$@" > arguments
            cat > input
            cat output
            cat errors >&2
            . ./then""")

    def answer(self, output="", errors="", then="exit 0"):
        for name, text in [("output", output), ("errors", errors), ("then", then)]:
            (self.folder / name).write_text(text)

    @property
    def arguments(self):
        path = self.folder / "arguments"
        return path.read_text().splitlines() if path.exists() else None

    @property
    def input(self):
        return (self.folder / "input").read_text()


@pytest.fixture
def stand_in(server):
    return StandIn(server)


RELEASE = "/api/namespaces/ci/releases/r"
SCOPE = ["--namespace", "ci", "--kube-context", "test"]


@pytest.mark.parametrize(("method", "path", "query", "body", "arguments", "given"), [
    ("GET", "/api/releases", {}, None, ["ls", "--output", "json", "--all-namespaces", "--kube-context", "test"], ""),
    ("GET", RELEASE, {}, None, ["ls", "--filter", "r", "--output", "json", *SCOPE], ""),
    ("POST", "/api/namespaces/ci/releases", {"preview": "true"}, {"values": "a: 1\nb:\n  - c\n"},
     ["install", "r", "repo/chart", "-f", "-", "--version", "1.10", "--dry-run", *SCOPE], "a: 1\nb:\n  - c\n"),
    ("POST", "/api/namespaces/ci/releases", {}, {},
     ["install", "r", "repo/chart", "-f", "-", "--version", "1.10", *SCOPE], ""),
    ("PUT", "/api/namespaces/ci/releases/path-name", {}, {},
     ["upgrade", "r", "repo/chart", "--reset-values", "--version", "1.10", *SCOPE], ""),
    ("PUT", RELEASE, {}, {"values": "a: 2\n"},
     ["upgrade", "r", "repo/chart", "-f", "-", "--version", "1.10", *SCOPE], "a: 2\n"),
    ("PUT", RELEASE + "/revision/two", {}, None, ["rollback", "r", "two", *SCOPE], ""),
    ("DELETE", RELEASE, {}, None, ["delete", "r", *SCOPE], ""),
    ("GET", RELEASE + "/manifest", {}, None, ["get", "manifest", "r", *SCOPE], ""),
    ("GET", RELEASE + "/values", {}, None, ["get", "values", "r", "--output", "yaml", *SCOPE], ""),
    ("GET", "/api/charts", {}, None, ["search", "repo", "", "-o", "json"], ""),
    ("GET", "/api/charts/repo/chart/values", {}, None, ["show", "values", "repo/chart"], ""),
    ("GET", "/api/charts/repo/chart/values", {"version": "2"}, None,
     ["show", "values", "repo/chart", "--version", "2"], ""),
    ("POST", "/api/repositories", {}, {"name": "n", "url": "u", "password": "p\n"},
     ["repo", "add", "--no-update", "n", "u", "--password-stdin"], "p\n\n"),
    ("DELETE", "/api/repositories/n", {}, None, ["repo", "rm", "n"], ""),
])
def test_command_lines(server, stand_in, method, path, query, body, arguments, given):
    stand_in.answer(output="[]")
    if body is not None and "name" not in body:
        body = {"name": "r", "chart": "repo/chart", "version": "1.10", **body}
    server.request(method, path, body, **query)
    assert (stand_in.arguments, stand_in.input) == (arguments, given)


def test_the_caller_ends_a_release_command(server, stand_in):
    stand_in.answer(output="[]")
    server.get("/api/releases", headers={USER: "ann", GROUPS: "a,,b"}).ok()
    assert stand_in.arguments[-6:] == ["--kube-as-user", "ann", "--kube-as-group", "a", "--kube-as-group", "b"]
    server.get("/api/charts", headers={USER: "ann"}).ok()
    assert "--kube-as-user" not in stand_in.arguments


def test_failed_runs(server, stand_in):
    stand_in.answer(then="exit 2")
    assert server.get("/api/releases").error(500, "cannot list releases") == "exit status 2:"
    stand_in.answer(errors="Error: no repositories configured\n", then="exit 1")
    assert server.get("/api/charts").ok() == [] and server.get("/api/charts", table="true").ok()["rows"] == []
    assert server.get("/api/charts/r/c/versions").error(500, "cannot list chart versions") == \
        "exit status 1:Error: no repositories configured\n"
    stand_in.answer(errors="Error: no repositories to show\n", then="exit 1")
    assert server.get("/api/repositories").ok() == []
    stand_in.answer(errors="Error: no repositories to show\n", then="exit 3")
    server.get("/api/repositories").error(500, "cannot list repositories")
    stand_in.answer(output="partial", then="kill -9 $$")
    assert server.get(RELEASE + "/notes").error(500, "cannot get release notes") == "signal: killed:"


@pytest.mark.parametrize(("path", "reason"), [
    ("/api/releases", "cannot list releases"),
    (RELEASE, "cannot get release"),
    (RELEASE + "/history", "cannot get release history"),
    ("/api/charts", "cannot list charts"),
    ("/api/charts/r/c/versions", "cannot list chart versions"),
    ("/api/repositories", "cannot list repositories"),
])
def test_output_that_is_no_list_is_a_failure(server, stand_in, path, reason):
    for output in ["", "null", '{"name": "r"}', "[not json"]:
        stand_in.answer(output=output)
        server.get(path).error(500, reason)


def test_what_the_tool_prints_is_read_by_its_keys(server, stand_in):
    stand_in.answer(output='[{"name": "r", "namespace": "ci", "revision": "x", "chart": 5, "status": "deployed"},'
                           ' {"name": "r-2", "revision": "99999999999999999999"}, 7]')
    rows = cells(server.get("/api/releases", table="true").ok())
    assert rows == [["r", 0, "", "deployed", "", ""], ["r-2", 9223372036854775807, "", "", "", ""],
                    ["", 0, "", "", "", ""]]
    stand_in.answer(output='[{"name": "r-2"}, {"name": "r", "namespace": "ci"}]')
    assert server.get(RELEASE).ok()["metadata"] == {"name": "r", "namespace": "ci"}
    stand_in.answer(output='[{"name": "r-2"}]')
    assert server.get(RELEASE).status == 404
    stand_in.answer(output="null")
    assert server.get(RELEASE + "/values").ok() == {"text": "null"}
    stand_in.answer(output="---\nkind: Service\nmetadata: {name: s, namespace: other}\n---\n# none\n---\nmetadata: {}\n"
                           "---\nkind: ClusterRole\nmetadata: {name: c}\n")
    assert cells(server.get(RELEASE + "/manifesttable").ok()) == [["s", "Service", "ci"], ["c", "ClusterRole", "ci"]]


def test_hostile_yaml_is_a_failure(server, stand_in):
    stand_in.answer(output="apiVersion: v2\nname: c\nversion: 1.10\nappVersion: 2.0\ndescription: 7\n")
    assert server.get("/api/charts/r/c").ok() == {
        "api_version": "v2", "app_version": "2.0", "description": "7", "name": "r/c", "version": "1.10"}
    laughs = "a: &a [x, x, x, x, x, x, x, x, x, x]\n" + "".join(
        f"{chr(98 + i)}: &{chr(98 + i)} [{', '.join(['*' + chr(97 + i)] * 10)}]\n" for i in range(9))
    for output in [laughs, "a: " + "[" * 100000, "- 1\n", ""]:
        stand_in.answer(output=output)
        server.get("/api/charts/r/c").error(500, "cannot get chart")
    stand_in.answer(output="kind: A\n---\n" + "[" * 100000)
    server.get(RELEASE + "/manifesttable").error(500, "cannot get release manifest")


def test_values_beginning_with_a_dash_never_reach_the_tool(server, stand_in):
    for method, path, body in [
        ("GET", "/api/namespaces/ci/releases/--all/notes", None),
        ("PUT", RELEASE + "/revision/-1", None),
        ("DELETE", "/api/namespaces/ci/releases/-r", None),
        ("POST", "/api/namespaces/ci/releases", {"name": "r", "chart": "--repo=x", "version": "1"}),
        ("GET", "/api/charts/-r/c", None),
        ("POST", "/api/repositories", {"name": "n", "url": "--insecure-skip-tls-verify"}),
    ]:
        assert "must not begin with" in server.request(method, path, body).json["message"]
    stand_in.answer(output="[]")
    server.get("/api/charts", keyword="-o").error(500, "cannot list charts")
    assert stand_in.arguments is None


def test_a_tool_that_floods_or_ignores_its_input(server, stand_in):
    size = 900_000
    values = "v: " + "x" * size + "\n"
    body = {"name": "r", "chart": "repo/chart", "version": "1", "values": values}
    stand_in.answer(errors="e" * 3_000_000, output="o" * 3_000_000)
    assert server.post("/api/namespaces/ci/releases", body).ok()["text"] == "o" * 3_000_000
    assert stand_in.input == values
    # It exits before it reads a byte.
    write_script(server.bin / "helm", "echo done; exit 0")
    for _ in range(3):
        assert server.post("/api/namespaces/ci/releases", body).ok() == {"text": "done\n"}
    assert server.children == []
