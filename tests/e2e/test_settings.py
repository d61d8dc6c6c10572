"""The user list and the preferences."""

import json
from concurrent.futures import ThreadPoolExecutor

import pytest

NOBODY = {"name": "", "enabled": False, "groups": None}
ANN = {"name": "ann", "enabled": True, "groups": [], "isAdmin": True}
BOB = {"name": "bob", "enabled": False, "groups": ["a", "b"]}


def as_user(name):
    return {"X-Pomerium-Authenticated-User-Email": name}


def refusal(answer):
    return answer.error(400, "model validation error")


@pytest.fixture
def users(server):
    assert server.post("/api/users", {"name": "ann", "enabled": True}).ok() == ANN
    assert server.post("/api/users", {**BOB, "isAdmin": True}, headers=as_user("ann")).ok() == BOB
    return server.folder / "users.json"


def test_users_are_read(server, users):
    assert users.read_text() == json.dumps({"items": [ANN, BOB]}, separators=(",", ":"))
    assert users.stat().st_mode & 0o777 == 0o644
    assert server.get("/api/whoami", headers=as_user("bob")).ok() == BOB
    assert [server.get(f"/api/{path}").ok() for path in ("users/bob", "enabledusers/bob", "users/x")] == [BOB, NOBODY, NOBODY]
    table = server.get("/api/users", headers=as_user("bob")).ok()
    assert [row["cells"] for row in table["rows"]] == [["ann", "", "Enabled", "Admin"], ["bob", "a,b", "Disabled", ""]]
    assert table["rows"][0]["object"] == {"metadata": {"name": "ann", "creationTimestamp": None}}


def test_users_are_changed(server, users):
    users.chmod(0o600)
    assert server.put("/api/users/ignored", {"name": "ann", "groups": ["x"]}).ok() == {**ANN, "enabled": False, "groups": ["x"]}
    assert [server.delete(f"/api/users/{name}").text for name in ("bob", "absent")] == ["null", "null"]
    assert [user.get("isAdmin") for user in json.loads(users.read_text())["items"]] == [True]
    assert (users.stat().st_mode & 0o777, [file.name for file in server.folder.iterdir()]) == (0o600, ["users.json"])


def test_a_user_may_have_no_name(server, users):
    nameless = {"name": "", "enabled": True, "groups": []}
    assert server.post("/api/users", {"enabled": True}).ok() == nameless
    assert server.get("/api/whoami").ok() == nameless


def test_refusals_change_nothing(server, users):
    before = users.read_text()
    no_privilege = "You have no privilege to execute actions on users"
    for method, path, body, caller, message in [
        ("POST", "users", BOB, "", "There is already a user with this name"),
        ("PUT", "users/ann", ANN, "", "You cannot make another admin"),
        ("PUT", "users/bob", {"name": "x"}, "", "There is no user with this name"),
        ("DELETE", "users/ann", None, "", "You cannot delete an admin"),
        ("POST", "users", {"name": "x"}, "bob", no_privilege),
        ("PUT", "users/bob", "not json", "bob", no_privilege),
        ("DELETE", "users/bob", None, "stranger", no_privilege),
        ("GET", "users/bob", None, "bob", no_privilege),
        ("GET", "enabledusers/bob", None, "bob", no_privilege),
        ("PUT", "preferences", {"kubeconfig": "a"}, "bob", "You have no privilege to update preferences"),
    ]:
        assert refusal(server.request(method, f"/api/{path}", body, as_user(caller))) == message
    assert users.read_text() == before


def test_without_a_user_file(server):
    assert server.get("/api/users").ok()["rows"] == []
    assert server.logged("cannot list users")["source"].startswith("users.cpp:")
    assert "no such file" in refusal(server.get("/api/enabledusers/ann"))
    assert "no such file" in refusal(server.delete("/api/users/ann"))
    assert "no privilege" in refusal(server.post("/api/users", ANN, headers=as_user("ann")))


def test_a_damaged_user_file_is_left_alone(server, users):
    for text in ['{"items":[{"name":"ann"', "[]", "null", '{"items":{}}']:
        users.write_text(text)
        for method, path in [("PUT", "users/bob"), ("POST", "users"), ("DELETE", "users/bob")]:
            assert "damaged" in refusal(server.request(method, f"/api/{path}", BOB))
        assert (users.read_text(), server.get("/api/users").ok()["rows"]) == (text, [])
    users.write_text('{"items":null}')
    assert server.post("/api/users", BOB).ok()["isAdmin"]
    users.unlink()
    users.mkdir()  # there, and unreadable
    assert "damaged" in refusal(server.post("/api/users", ANN))
    assert users.is_dir()


def test_concurrent_creations_make_one_administrator_and_no_twins(server):
    with ThreadPoolExecutor(16) as pool:
        answers = list(pool.map(lambda n: server.post("/api/users", {"name": f"user-{n // 2}"}), range(32)))
    created = [answer.json for answer in answers if answer.status == 200]
    assert (len(created), sum("isAdmin" in user for user in created)) == (16, 1)
    assert len(server.get("/api/users").ok()["rows"]) == 16


def test_preferences(server):
    defaults = ('{"kubeconfig":"~/.kube/config","showContainerNames":true,"defaultShell":"sh",'
                '"disableMetricsColumns":false,"lightTheme":false,"isWeb":false}')
    assert server.get("/api/preferences").text == defaults
    server.logged("cannot open preferences")

    file = server.folder / "preferences.json"
    answer = server.put("/api/preferences", {"kubeconfig": "a:b", "pagination": 50, "isWeb": True})
    assert answer.text == file.read_text() == (
        '{"kubeconfig":"a:b","pagination":50,"disableMetricsColumns":false,"lightTheme":false,"isWeb":true}')
    assert file.stat().st_mode & 0o777 == 0o644
    assert server.get("/api/preferences").ok() == {**json.loads(defaults), "kubeconfig": "a:b", "pagination": 50}

    file.write_text('{"kubeconfig":5,"LIGHTTHEME":true,"showContainerNames":null}')
    assert server.get("/api/preferences").text == (
        '{"kubeconfig":"~/.kube/config","defaultShell":"sh","disableMetricsColumns":false,"lightTheme":true,"isWeb":false}')
    file.write_text("not json")
    assert server.get("/api/preferences").text == defaults


def test_preferences_that_cannot_be_written(start):
    server = start({"settings.path": "/dev/null/settings"})
    server.put("/api/preferences", {"kubeconfig": "a"}).error(500, "cannot update preferences")
