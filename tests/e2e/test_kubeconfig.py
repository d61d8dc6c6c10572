"""The view of the kubeconfig files, the login probe, and links."""

from cluster import refuse
from harness import eventually, write_script


def test_the_view_lists_every_entry_and_no_secret(server, cluster):
    server.write_kubeconfig(cluster.kubeconfig("second"), "second")
    (server.home / "broken").write_text("contexts:\n- name: test\n  context: {namespace: '1.10'}\n- name: [}\n")
    server.set_preferences(kubeconfig="~/.kube/config:~/absent:~/second:~/broken")

    view = server.get("/api/config").ok()
    assert list(view) == ["apiVersion", "clusters", "contexts", "current-context", "kind", "users"]
    assert (view["current-context"], view["users"]) == ("test", [{"name": "test"}, {"name": "second"}])
    assert view["clusters"][0] == {"name": "test", "cluster": {"server": cluster.url}}
    server.logged("cannot read kubernetes config")
    assert "cannot parse kubernetes configyaml: line 4" in server.log

    assert [row["cells"] for row in server.get("/api/contexts").ok()["rows"]][:3] == [
        ["test", "test", "", "true", "test"], ["second", "second", "", "", "second"], ["test", "", "1.10", "true", ""]]


def test_the_view_masks_the_password_of_a_servers_address(server):
    servers = [("https://user:URLSECRET10@example.invalid", "https://user:REDACTED@example.invalid"),
               ("https://user:URL/SECRET11@example.invalid:6443", "https://user:REDACTED@example.invalid:6443"),
               ("user:URLSECRET12@example.invalid", "user:REDACTED@example.invalid"),
               ("https://user@example.invalid:6443/a:b@c", "https://user@example.invalid:6443/a:b@c")]
    clusters = "".join(f"- name: c{i}\n  cluster: {{server: '{address}'}}\n" for i, (address, _) in enumerate(servers))
    (server.home / "passwords").write_text("clusters:\n" + clusters)
    server.set_preferences(kubeconfig="~/passwords")
    assert [entry["cluster"]["server"] for entry in server.get("/api/config").ok()["clusters"]] == [
        shown for _, shown in servers]
    assert "URLSECRET" not in server.log


def test_the_view_of_nothing(start):
    server = start()
    assert server.get("/api/config").text == '{"apiVersion":"v1","clusters":[],"contexts":[],"kind":"Config","users":[]}'
    assert server.get("/api/contexts", context=None).ok()["rows"] is None


def test_the_view_in_a_cluster(start):
    server = start({"in-cluster.enabled": "true"})
    assert server.get("/api/config").ok()["users"] is None
    assert [row["cells"] for row in server.get("/api/contexts", context="local").ok()["rows"]] == [
        ["local", "local", "", "true", "local"]]
    assert "KUBERNETES_SERVICE_HOST" in server.get("/api/login").error(500, "cannot connect to kubernetes")


def test_login(server, cluster):
    assert server.get("/api/login").ok() == {"status": True}
    cluster.intercept("/version", refuse())
    assert server.get("/api/login").error(401, "cannot login") == "forbidden for the test"
    cluster.stop()
    assert server.get("/api/login").error(401, "cannot login").startswith(f'Get "{cluster.url}/version": ')


def test_links_are_opened(start, tmp_path):
    server = start(env={"PATH": str(tmp_path / "bin")})
    server.post("/api/browser", url="x").error(500, "cannot open link")
    for query in [{}, {"url": "--help"}]:
        server.post("/api/browser", **query).error(400, "model validation error")

    for command in ["xdg-open", "open"]:
        opened = tmp_path / command
        write_script(tmp_path / "bin" / command, f'echo "$# $1" > {opened}')
        answer = server.post("/api/browser", url="https://example.com/?a=$(b) c")
        assert (answer.status, answer.text) == (200, "")
        eventually(lambda: not server.children, "the child being reaped")
        assert opened.read_text() == "1 https://example.com/?a=$(b) c\n"

    assert start({"mode": "web"}).post("/api/browser", url="x").text == '{"reason":"cannot open link in non-desktop mode"}'
