"""The API token, the access proxy's identity, and the user validator."""

import base64
import hashlib
import hmac
import json
import subprocess
import time

import jwt
import pytest
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec, rsa

from cluster import Cluster, respond
from cluster.objects import pod
from harness import isolated

USER, GROUPS = "X-Pomerium-Authenticated-User-Email", "X-Pomerium-Authenticated-User-Groups"
NOT_VALIDATED = (422, {"error": "User not validated"})
OTHER_SITE = (403, {"error": "cross-site request refused"})
OTHER_HOST = (403, {"error": "request for another host refused"})
NO_ORIGIN = (403, {"error": "cross-site request without an origin refused"})
SAME_SITE = (403, {"error": "same-site request without an origin refused"})
FORWARDED = (403, {"error": "request from a forwarded port refused"})
UPGRADE = {"Connection": "Upgrade", "Upgrade": "websocket", "Sec-WebSocket-Version": "13",
           "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ=="}
EC_KEY, OTHER_EC_KEY = ec.generate_private_key(ec.SECP256R1()), ec.generate_private_key(ec.SECP256R1())
RSA_KEY = rsa.generate_private_key(65537, 2048)


def encode(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def public_jwk(key, kid):
    numbers = key.public_key().public_numbers()
    if key is RSA_KEY:
        return {"kid": kid, "kty": "RSA", "n": encode(numbers.n.to_bytes(256, "big")), "e": "AQAB"}
    x, y = (encode(number.to_bytes(32, "big")) for number in (numbers.x, numbers.y))
    return {"kid": kid, "kty": "EC", "crv": "P-256", "x": x, "y": y}


def signed(key=EC_KEY, algorithm="ES256", kid="ec", **claims):
    return jwt.encode({"email": "ann", **claims}, key, algorithm, headers={"kid": kid} if kid else None)


def forged(algorithm):
    """Without a signature, or with an HMAC made from the public key."""
    content = ".".join(encode(json.dumps(part).encode()) for part in ({"alg": algorithm, "kid": "rsa"}, {"email": "ann"}))
    pem = RSA_KEY.public_key().public_bytes(serialization.Encoding.PEM, serialization.PublicFormat.SubjectPublicKeyInfo)
    return content + "." + ("" if algorithm == "none" else encode(hmac.digest(pem, content.encode(), hashlib.sha256)))


def outcome(answer):
    return answer.status, answer.json


def status_inside(server, url, *options):
    """The status of a request that curl sends from within the network of a server started isolated; 0 if
    nothing listens there."""
    enter = ["nsenter", f"--target={server.process.pid}", "--user", "--net", "--preserve-credentials"]
    curl = ["curl", "-so/dev/null", "--noproxy", "*", "-w%{http_code}", *options, url]
    return int(subprocess.run(enter + curl, capture_output=True, text=True).stdout)


def on_an_outside_address(outside):
    """A wrapper for a server whose machine has `outside` as an address of its own, beside loopback."""
    return isolated("net", f"ip link set lo up; ip address add {outside}/32 dev lo")


def add_users(server):
    server.post("/api/users", {"name": "ann", "enabled": True, "groups": ["a", "b"]}).ok()
    server.post("/api/users", {"name": "off"}).ok()
    return server


@pytest.fixture
def key_server():
    with Cluster(tls=False) as running:
        running.intercept("/keys", respond({"keys": [
            public_jwk(EC_KEY, "ec"), public_jwk(RSA_KEY, "rsa"), public_jwk(EC_KEY, "twin"), public_jwk(EC_KEY, "twin")]}))
        yield running


@pytest.fixture
def pomerium(start, cluster, key_server):
    settings = {"mode": "web", "auth.type": "pomerium", "pomerium.jwksURI": f"{key_server.url}/keys"}
    return add_users(start(settings, kubeconfig=cluster.kubeconfig()))


def test_the_token(start):
    server = start({"auth.type": "token", "auth.token.password": "s 1"})
    for path, header, status in [
        ("/healthz", None, 200),
        ("/api/healthz", "s 1", 200),
        ("/api/healthz?token=s+1", "wrong", 200),
        ("/api/healthz", "s", 401),
        ("/api/healthz?token=wrong&token=s+1", None, 401),
        ("/api/preferences", None, 401),
    ]:
        answer = server.get(path, headers=header and {"X-Token": header})
        assert answer.status == status, path
        assert status == 200 or answer.json == {"error": "invalid API Token"}
    start({"auth.type": "token"}).get("/api/healthz").ok()


def test_a_verified_assertion_names_the_caller(pomerium, cluster, key_server):
    tokens = [signed(exp=time.time() + 600, iat=int(time.time()) - 1),
              signed(RSA_KEY, "RS256", "rsa"), signed(RSA_KEY, "PS512", "rsa")]
    for token in tokens:
        pomerium.get("/api/login", headers={"X-Pomerium-Jwt-Assertion": token, USER: "root", GROUPS: "masters"}).ok()
        sent = cluster.requests[-1]
        assert (sent.header("impersonate-user"), sent.header_values("impersonate-group")) == ("ann", ["a", "b"])
    assert len(key_server.requests) == len(tokens)

    for email in ["off", "stranger", "", None, 5]:
        headers = {"X-Pomerium-Jwt-Assertion": signed(email=email)}
        assert outcome(pomerium.get("/api/whoami", headers=headers)) == NOT_VALIDATED
        pomerium.get("/api/preferences", headers=headers).ok()
    assert pomerium.get("/api/whoami", headers={USER: "ann"}).ok()["name"] == ""


def test_other_assertions_are_refused(pomerium, key_server):
    def refused(token, cause):
        answer = pomerium.get("/api/whoami", headers={"X-Pomerium-Jwt-Assertion": token})
        assert outcome(answer) == (401, {"error": "Cannot retrieve JWT token"})
        pomerium.logged(cause, level="error")

    later = time.time() + 600
    refused("a.b", "token contains an invalid number of segments")
    refused(signed(OTHER_EC_KEY), "signature is invalid")
    refused(signed()[:-43], "signature is invalid")
    refused(signed(kid=None), "expecting JWT header to have string kid")
    refused(signed(kid="absent"), 'unable to find key "absent"')
    refused(signed(kid="twin"), 'unable to find key "twin"')
    refused(signed(kid="rsa"), 'signing method "ES256" does not suit the key')
    refused(forged("none"), 'signing method "none" does not suit the key')
    refused(forged("HS256"), 'signing method "HS256" does not suit the key')
    refused(signed(exp=time.time() - 2), "token is expired")
    refused(signed(nbf=later), "token is not valid yet")
    refused(signed(iat=later), "token used before issued")
    key_server.intercept("/keys", respond("down", 503))
    refused(signed(), "cannot fetch the key set: status 503")


def test_a_key_set_is_read_up_to_a_mebibyte(pomerium, key_server):
    def key_set(padding):
        return {"keys": [public_jwk(EC_KEY, "ec"), {"kid": "padding", "x": "x" * padding}]}

    async def endless(request):
        async def pieces():
            yield json.dumps(key_set(0))[:-2].encode()
            for _ in range(256):  # MiB
                yield b"x" * (1 << 20)
            yield b'"}]}'
        await request.stream(pieces())

    key_server.intercept("/keys", respond(key_set(1000_000)))
    pomerium.get("/api/whoami", headers={"X-Pomerium-Jwt-Assertion": signed()}).ok()
    before = pomerium.resident_mb
    # Compressed, and then without a length.
    for answer in respond(key_set(1 << 20)), endless:
        key_server.intercept("/keys", answer)
        assert outcome(pomerium.get("/api/whoami", headers={"X-Pomerium-Jwt-Assertion": signed()})) == (
            401, {"error": "Cannot retrieve JWT token"})
    pomerium.logged(f'Get "{key_server.url}/keys": answer larger than 1048576 bytes', level="error")
    assert pomerium.resident_mb - before < 16


def test_the_google_header_is_trusted(start):
    server = add_users(start({"mode": "web", "auth.type": "gke"}))

    def whoami(value):
        return server.get("/api/whoami", headers={"X-Goog-Authenticated-User-Email": value, USER: "off"})

    assert [whoami(value).ok()["name"] for value in ("accounts.google.com:ann:x", "ann", "x:")] == ["ann", "", ""]
    assert outcome(whoami("x:off")) == NOT_VALIDATED


def test_without_an_identity_middleware_the_headers_count(start):
    server = add_users(start({"mode": "web"}))
    assert server.get("/api/whoami", headers={USER: "ann"}).ok()["name"] == "ann"
    assert outcome(server.get("/api/whoami", headers={USER: "off"})) == NOT_VALIDATED
    start({"mode": "Web"}).get("/api/whoami", headers={USER: "stranger"}).ok()


@pytest.mark.parametrize("auth_type", ["pomerium", "gke"])
def test_bypassing_the_proxy_works_only_for_the_first_user_and_on_loopback(start, auth_type):
    outside = "198.51.100.1"
    server = start({"mode": "web", "auth.type": auth_type}, address=":0", wrapper=on_an_outside_address(outside))

    def status(host, *options):
        return status_inside(server, f"{host}:{server.port}/api/users", *options)

    server.folder.mkdir()
    (server.folder / "users.json").write_text("damaged")
    assert status(outside) == 422
    (server.folder / "users.json").write_text("")
    assert status(outside, "-d", '{"name":"ann"}') == 200
    assert [status(host) for host in (outside, "127.0.0.1", "[::1]")] == [422, 200, 200]


def drive(server, cluster, name, headers):
    """What a page gets that creates a namespace, opens a WebSocket to a pod and asks for the health; and
    whether the namespace was made."""
    created = server.post("/api/namespaces", json.dumps({"name": name}), headers={"Content-Type": "text/plain", **headers})
    upgraded = server.get("/ws/namespaces/default/pods/p/logs", headers={**UPGRADE, **headers})
    health = server.get("/healthz", context=None, headers=headers)
    return [outcome(answer) if answer.status == 403 else answer.status for answer in (created, upgraded, health)], \
        cluster.get("namespaces", name) is not None


def test_pages_of_other_sites_cannot_drive_the_server(server, cluster):
    cluster.add(pod("p"))
    attacker = "http://attacker.example"
    for number, (headers, refusal) in enumerate([
        ({"Origin": attacker}, OTHER_SITE),
        ({"Origin": "HTTPS://Attacker.Example:443"}, OTHER_SITE),
        ({"Origin": "http://localhost.attacker.example"}, OTHER_SITE),
        ({"Origin": "http://"}, OTHER_SITE),
        ({"Origin": "null"}, OTHER_SITE),
        # A page whose name has been rebound to 127.0.0.1 still sends that name.
        ({"Host": f"attacker.example:{server.port}"}, OTHER_HOST),
        ({"Host": f"attacker.example:{server.port}", "Origin": attacker}, OTHER_HOST),
        ({}, None),
        ({"Origin": "http://localhost:3000"}, None),
        ({"Origin": "http://127.0.0.2"}, None),
        ({"Origin": "https://[::1]:1", "Host": "LocalHost"}, None),
        ({"Origin": "file://"}, None),
        ({"Origin": "app://veltrane"}, None),
    ]):
        expected = ([refusal] * 3, False) if refusal else ([200, 101, 200], True)
        assert drive(server, cluster, f"team-{number}", headers) == expected, headers
    server.logged(None, level="warning", statusCode="403", method="GET", path="/ws/namespaces/default/pods/p/logs")
    server.logged("cross-site request refused", level="error")


def test_pages_served_through_a_forward_of_the_server_cannot_drive_it(server, cluster):
    """Such a page is the pod's, on a loopback origin; its tab stays open after the forward has stopped."""
    cluster.add(pod("p"))
    first = server.post("/api/portforward/default/pods/p/80").ok()["localPort"]
    replacing = server.post("/api/portforward/default/pods/p/80").ok()["localPort"]
    stopped = server.post("/api/portforward/default/pods/p/81").ok()["localPort"]
    assert server.delete("/api/portforward/default/pods/p/81").status == 200
    assert len({first, replacing, stopped, server.port}) == 4
    for number, headers in enumerate([
        *({"Origin": origin} for origin in (f"http://localhost:{first}", f"http://127.0.0.1:{replacing}",
                                            f"https://[::1]:{stopped}", f"HTTP://LocalHost:{first}", f"http://127.0.0.9:{first}")),
        {"Origin": f"http://127.0.0.1:{stopped}", "Sec-Fetch-Site": "same-origin"},
    ]):
        assert drive(server, cluster, f"forwarded-{number}", headers) == ([FORWARDED] * 3, False), headers
    # A loopback page on any other port is the front end; a program sends neither header.
    for number, headers in enumerate([{"Origin": "http://localhost:3000"}, {"Origin": f"http://127.0.0.1:{server.port}"},
                                      {"Origin": "http://localhost"}, {}]):
        assert drive(server, cluster, f"front-end-{number}", headers) == ([200, 101, 200], True), headers
    server.logged(None, level="warning", statusCode="403", method="POST", path="/api/namespaces")
    server.logged("request from a forwarded port refused", level="error")


def test_what_pages_of_other_sites_embed_or_link_to_is_refused(server, cluster):
    """A browser sends no Origin with an image, a script, a frame or a link, but says that another site asked."""
    cluster.add(pod("p"))
    pods = "/api/kind/pods?context=test&namespace=default"
    image = {"Sec-Fetch-Site": "cross-site", "Sec-Fetch-Mode": "no-cors", "Sec-Fetch-Dest": "image"}
    link = {"Sec-Fetch-Site": "cross-site", "Sec-Fetch-Mode": "navigate", "Sec-Fetch-Dest": "document"}
    for path, headers, expected in [
        (pods, image, NO_ORIGIN),
        ("/api/contexts", {**image, "Sec-Fetch-Dest": "script"}, NO_ORIGIN),
        (pods, {**image, "Sec-Fetch-Dest": "empty"}, NO_ORIGIN),  # fetch(..., {mode: "no-cors"})
        (pods, {"Sec-Fetch-Site": "Cross-Site"}, NO_ORIGIN),
        (pods, link, NO_ORIGIN),
        ("/api/healthz", link, NO_ORIGIN),
        ("/healthz", image, NO_ORIGIN),
        ("/swagger/index.html", {**link, "Sec-Fetch-Dest": "iframe"}, NO_ORIGIN),
        ("/swagger/index.html", {**link, "Sec-Fetch-Mode": "no-cors"}, NO_ORIGIN),
        # A page of the same site on another port, as the page of a port forward is, is held to the same.
        (pods, {**image, "Sec-Fetch-Site": "same-site"}, SAME_SITE),
        ("/api/contexts", {**link, "Sec-Fetch-Site": "Same-Site"}, SAME_SITE),
        ("/healthz", {**image, "Sec-Fetch-Site": "same-site"}, SAME_SITE),
        ("/swagger/index.html", {**link, "Sec-Fetch-Site": "same-site", "Sec-Fetch-Dest": "iframe"}, SAME_SITE),
        # What carries an Origin is judged by it.
        (pods, {**image, "Origin": "http://attacker.example"}, OTHER_SITE),
        (pods, {**image, "Origin": "http://localhost:3000"}, 200),
        # A link to the API page, the health or the way to the page; a page of this site; and programs.
        ("/", link, 307),
        ("/healthz", link, 200),
        ("/swagger/index.html", link, 200),
        ("/swagger/swagger-ui.css", link, 200),
        ("/swagger/index.html", {**link, "Sec-Fetch-Site": "same-site"}, 200),
        (pods, {**image, "Sec-Fetch-Site": "same-site", "Origin": "http://localhost:3000"}, 200),
        (pods, {**image, "Sec-Fetch-Site": "same-origin"}, 200),
        (pods, {**link, "Sec-Fetch-Site": "none"}, 200),  # typed into the address bar
        (pods, {}, 200),
    ]:
        answer = server.get(path, context=None, headers=headers)
        assert (answer.status if isinstance(expected, int) else outcome(answer)) == expected, (path, headers)
        if path == pods and expected != 200:
            assert not cluster.sent("GET", "/pods"), headers
    server.logged(None, level="warning", statusCode="403", method="GET", path="/api/contexts")
    server.logged("cross-site request without an origin refused", level="error")
    server.logged("same-site request without an origin refused", level="error")


@pytest.mark.parametrize("address", ["127.0.0.1:0", "localhost:0", ":0", "0.0.0.0:0", "[::]:0"])
def test_hosts_count_on_connections_to_loopback(start, address):
    """Whatever the server listens on: a page whose name is rebound to 127.0.0.1 still sends that name."""
    outside = "198.51.100.1"
    server = start(address=address, wrapper=on_an_outside_address(outside))
    every_interface = not address.startswith(("127.", "localhost"))

    def status(peer, host, origin=None):
        return status_inside(server, f"http://{peer}:{server.port}/api/healthz", "-H", f"Host: {host}",
                             *(["-H", f"Origin: {origin}"] if origin else []))

    # On IPv6 the IPv4 peer arrives at a mapped address, ::ffff:127.0.0.1.
    for peer in ["127.0.0.1", *(["127.0.0.2"] if every_interface else []), *(["[::1]"] if address.startswith((":", "[")) else [])]:
        assert [status(peer, host) for host in ("localhost", "127.9.0.1:1", "[::1]:1")] == [200] * 3, peer
        assert status(peer, "attacker.example") == 403, peer
        assert status(peer, f"attacker.example:{server.port}", f"http://attacker.example:{server.port}") == 403, peer
    # Where other machines reach the server, its page may come from any name of this machine.
    assert status(outside, "desk.example:1", "http://desk.example:3000") == (200 if every_interface else 0)
    assert status(outside, "desk.example:1", "http://attacker.example") == (403 if every_interface else 0)


def test_web_mode_leaves_sites_to_the_access_proxy(start):
    server = start({"mode": "web"})
    for headers in {"Origin": "null"}, {"Host": "attacker.example", "Origin": "http://attacker.example"}:
        server.get("/api/whoami", headers=headers).ok()
