"""The API document, and its page in a real browser."""

import functools
import os
import shutil
import threading
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from swagger_spec_validator.validator20 import validate_spec

from cluster.demo import populate
from cluster.objects import pod
from harness import eventually


@pytest.fixture
def browser(tmp_path):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for argument in ["headless", "disable-gpu", "disable-quic", "no-first-run", "disable-background-networking",
                     "disable-component-update", "disable-sync", "disable-dev-shm-usage", "window-size=1280,1000",
                     f"user-data-dir={tmp_path}/browser", *(["no-sandbox"] if os.geteuid() == 0 else [])]:
        options.add_argument(f"--{argument}")
    with webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options) as driver:
        driver.implicitly_wait(60)
        yield driver


@pytest.fixture
def pages(tmp_path):
    """Serves the files of a folder on a port of its own, and gives the folder and the port."""
    folder = tmp_path / "pages"
    folder.mkdir()
    handler = functools.partial(SimpleHTTPRequestHandler, directory=folder)
    with ThreadingHTTPServer(("127.0.0.1", 0), handler) as site:
        threading.Thread(target=site.serve_forever, daemon=True).start()
        yield folder, site.server_address[1]
        site.shutdown()


def test_the_document_is_valid_swagger(server):
    document = server.get("/swagger/doc.json").ok()
    assert document["info"] == {"description": "Veltrane Backend.", "title": "Veltrane Backend", "contact": {}, "version": "1.0.0"}
    assert (document.pop("host"), document["basePath"], document["schemes"]) == ("", "/api/", [])
    validate_spec(document)

    assert document["definitions"]["models.Preferences"]["required"] == ["kubeconfig"]
    assert document["definitions"]["models.User"]["properties"]["groups"] == {"type": "array", "items": {"type": "string"}}
    parameters = document["paths"]["/stream/kind/{kind}"]["get"]["parameters"]
    assert [p["name"] for p in parameters if p.get("required")] == ["kind", "context"]


def test_every_operation_is_told(server):
    document = server.get("/swagger/doc.json").ok()
    operations = {f"{method.upper()} {path}": operation
                  for path, methods in document["paths"].items() for method, operation in methods.items()}
    tags = {tag for operation in operations.values() for tag in operation["tags"]}
    assert (len(document["paths"]), len(operations), len(document["definitions"]), len(tags)) == (136, 159, 51, 55)
    assert {"argocd management", "ephemerals containers", "logs", "pipelineresources", "Users"} <= tags
    assert all(name.startswith("models.") for name in document["definitions"])
    for name, operation in operations.items():
        summary = operation["summary"]
        assert len(operation["tags"]) == 1 and len(summary.split()) >= 2 and summary[0].isupper(), name
        assert operation["description"].startswith(summary + "."), name
    assert [name for name, operation in operations.items() if "parameters" not in operation] == \
        ["GET /healthz", "GET /config", "GET /operators"]

    # What each route binds: its path, the query keys of its records, the identity and the body.
    identity = ["X-Pomerium-Authenticated-User-Email", "X-Pomerium-Authenticated-User-Groups"]
    cluster = ["context", "namespace", "table", "preview"]
    for name, bound in [
        ("GET /ws/namespaces/{namespace}/pods/{name}/logs", ["namespace", "name", *cluster, "since", "previous", *identity]),
        ("POST /namespaces/{namespace}/pods/{name}/ephemeralcontainers", ["namespace", "name", *cluster, "image", *identity]),
        ("POST /namespaces/{namespace}/deployments", ["namespace", *cluster, *identity, "Deployment"]),
        ("PUT /preferences", [*identity, "Preferences"]),
        ("GET /portforward", ["table"]),
        ("DELETE /portforward/{namespace}/{resource}/{name}/{port}", ["namespace", "resource", "name", "port", *cluster]),
        ("GET /discovery/resources", ["context", "groupVersion", *identity]),
    ]:
        assert [parameter["name"] for parameter in operations[name]["parameters"]] == bound, name
    since = operations["GET /ws/namespaces/{namespace}/jobs/{name}/logs"]["parameters"][6]
    assert since == {"type": "integer", "description": "Number of lines of logs to show initially", "name": "since",
                     "in": "query"}


def test_trying_it_out_lists_the_pods(server, cluster, browser):
    # The page builds only the operations in view, so it is opened at the operation's own link, which
    # scrolls to it and opens it. Elements are looked up afresh each time, as the page may rebuild them.
    operation_id = "operations-resources-get_kind__kind_"

    def find(selector=""):
        return browser.find_element(By.CSS_SELECTOR, f"#{operation_id} {selector}".strip())

    def click(selector):
        browser.execute_script("arguments[0].click()", find(selector))

    populate(cluster)
    browser.get(f"{server.url}/swagger/index.html#/resources/get_kind__kind_")
    click(".try-out__btn")
    for name, value in {"kind": "pods", "context": "test"}.items():
        find(f"tr[data-param-name={name}] input:enabled").send_keys(value)

    def executed():  # The page takes in what was typed only after a moment.
        click(".execute")
        return cluster.sent("GET", "/pods$")

    eventually(executed)
    eventually(lambda: "web-1" in find().text, "the pods showing")
    loaded = browser.execute_script("return performance.getEntriesByType('resource').map(entry => entry.name)")
    assert all(url.startswith(server.url) for url in loaded), loaded


def test_a_page_of_another_site_can_only_link_to_it(server, cluster, browser, pages):
    folder, port = pages
    populate(cluster)
    # "localhost" is another site than "127.0.0.1".
    (folder / "other-site.html").write_text(f"""<!DOCTYPE html>
<img src="{server.url}/api/kind/pods?context=test&namespace=default">
<script src="{server.url}/api/contexts"></script>
<script>fetch("{server.url}/api/kind/namespaces?context=test", {{mode: "no-cors"}}).finally(() => document.title = "fetched")</script>
<iframe src="{server.url}/swagger/index.html"></iframe>
<a id="link" href="{server.url}/swagger/index.html">the API</a>
""")
    browser.get(f"http://localhost:{port}/other-site.html")
    eventually(lambda: browser.title == "fetched", "the fetch")
    for path in "/api/kind/pods", "/api/contexts", "/api/kind/namespaces", "/swagger/index.html":
        server.logged(None, statusCode="403", method="GET", path=path)
    assert not cluster.sent("GET", "/pods|/namespaces")

    browser.find_element(By.ID, "link").click()
    assert "Veltrane Backend" in browser.find_element(By.CSS_SELECTOR, ".info .title").text

    # A page of the same site, on another port, is refused a frame too; nor could it show the page in one.
    (folder / "same-site.html").write_text(f'<!DOCTYPE html><iframe src="{server.url}/swagger/index.html"></iframe>')
    browser.get(f"http://127.0.0.1:{port}/same-site.html")
    browser.switch_to.frame(browser.find_element(By.TAG_NAME, "iframe"))
    eventually(lambda: "same-site request without an origin refused" in browser.find_element(By.TAG_NAME, "body").text,
               "the frame refused")
    for name in "index.html", "doc.json":
        headers = server.get(f"/swagger/{name}", context=None).headers
        assert (headers["Content-Security-Policy"], headers["X-Frame-Options"]) == ("frame-ancestors 'none'", "DENY")


def test_a_page_served_through_a_forward_cannot_drive_the_server(server, cluster, browser, pages):
    """The pod's page is on loopback, at the forward's port: the same site as the server, at another port."""
    folder, pod_port = pages
    cluster.add(pod("web"))
    api = f"{server.url}/api/namespaces?context=test"
    (folder / "index.html").write_text(f"""<!DOCTYPE html>
<img src="{server.url}/api/kind/pods?context=test&namespace=default">
<script src="{server.url}/api/contexts"></script>
<form id="form" method="POST" enctype="text/plain" action="{api}&by=by-form" target="sink">
  <input name='{{"name":"by-form","x":"' value='"}}'>
</form>
<iframe name="sink"></iframe>
<script>
  function create(name) {{
    return fetch("{api}&by=" + name, {{mode: "no-cors", method: "POST", body: JSON.stringify({{name}})}});
  }}
  const socket = new WebSocket("{server.url.replace('http', 'ws')}/ws/namespaces/default/pods/web/exec?context=test&shell=sh");
  socket.onopen = () => {{ socket.send("id\\n"); document.title += " opened"; }};
  socket.onclose = () => document.title += " closed";
  create("by-fetch").finally(() => document.title += " fetched");
  document.getElementById("form").submit();
</script>
""")
    local_port = server.post(f"/api/portforward/default/pods/web/{pod_port}").ok()["localPort"]
    browser.get(f"http://127.0.0.1:{local_port}/")
    eventually(lambda: "fetched" in browser.title and ("closed" in browser.title or "opened" in browser.title),
               "the fetch and the socket")
    for method, path, by in [("POST", "/api/namespaces", "by-fetch"), ("POST", "/api/namespaces", "by-form"),
                             ("GET", "/api/kind/pods", None), ("GET", "/api/contexts", None),
                             ("GET", "/ws/namespaces/default/pods/web/exec", None)]:
        server.logged(None, statusCode="403", method=method, path=path, **({"params": f"context=test&by={by}"} if by else {}))
    # The tab stays open when the forward stops, and stays refused.
    assert server.delete(f"/api/portforward/default/pods/web/{pod_port}").status == 200
    browser.execute_script('create("by-after").finally(() => document.title = "again")')
    eventually(lambda: browser.title == "again", "the fetch after the stop")
    server.logged(None, statusCode="403", method="POST", path="/api/namespaces", params="context=test&by=by-after")
    assert not cluster.sent("GET", "/pods") and not cluster.sent("POST", "/v1/namespaces$|/exec")

    # The same page served on loopback by another program counts as the front end.
    browser.get(f"http://127.0.0.1:{pod_port}/")
    eventually(lambda: "fetched" in browser.title, "the fetch")
    server.logged(None, statusCode="200", method="POST", path="/api/namespaces", params="context=test&by=by-fetch")
