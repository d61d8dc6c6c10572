"""The route table: every route answers, behind the checks of its group, and the API document tells each."""

import re

import pytest

# Each route once, by the group whose checks stand before it:
# "root" none; "api" the token (header or query) and, in web mode, the caller's identity;
# "token only" the token alone; "ws" the token in the query only, and in web mode the identity.
ROUTES = {
    "root": """
        GET /healthz
        GET /swagger/*any
        GET /
    """,
    "token only": """
        GET /api/preferences
    """,
    "api": """
        GET /api/healthz
        PUT /api/preferences

        GET /api/whoami
        GET /api/users
        POST /api/users
        GET /api/users/:name
        PUT /api/users/:name
        DELETE /api/users/:name
        GET /api/enabledusers/:name

        GET /api/config
        GET /api/login
        GET /api/contexts
        POST /api/browser

        GET /api/kind/:kind
        GET /api/kind/:kind/:name
        GET /api/stream/kind/:kind
        GET /api/stream/kind/:kind/:name
        GET /api/kind/:kind/:name/status
        GET /api/stream/kind/:kind/:name/status
        PUT /api/kind/:kind/:name
        DELETE /api/kind/:kind/:name
        POST /api/kind
        PUT /api/namespaces/:namespace/kind/:kind/:name/scaleup
        PUT /api/namespaces/:namespace/kind/:kind/:name/scaledown
        GET /api/kind/:kind/:name/backlink
        POST /api/namespaces
        PUT /api/nodes/:name/cordon
        GET /api/namespaces/:namespace/deployments/:name/revisions
        POST /api/namespaces/:namespace/deployments/:name/undo
        GET /api/apiresources
        GET /api/customresourcedefinitions
        GET /api/customresources/:group/:version/:resource
        GET /api/customresources/:group/:version/:resource/:name
        PUT /api/customresources/:group/:version/:resource/:name
        DELETE /api/customresources/:group/:version/:resource/:name
        GET /api/dashboard
        GET /api/events/:uid

        POST /api/namespaces/:namespace/deployments
        POST /api/namespaces/:namespace/statefulsets
        POST /api/namespaces/:namespace/daemonsets
        POST /api/namespaces/:namespace/pods
        POST /api/namespaces/:namespace/jobs
        POST /api/namespaces/:namespace/cronjobs
        POST /api/namespaces/:namespace/replicasets
        POST /api/namespaces/:namespace/replicationcontrollers
        POST /api/namespaces/:namespace/resourcequotas
        POST /api/namespaces/:namespace/limitranges
        POST /api/namespaces/:namespace/deployments/:name/rollout/restart
        POST /api/namespaces/:namespace/statefulsets/:name/rollout/restart
        POST /api/namespaces/:namespace/daemonsets/:name/rollout/restart
        PUT /api/namespaces/:namespace/deployments/:name/updateversion
        POST /api/namespaces/:namespace/configmaps
        POST /api/namespaces/:namespace/secrets
        POST /api/namespaces/:namespace/services
        POST /api/namespaces/:namespace/ingresses
        POST /api/namespaces/:namespace/horizontalpodautoscalers
        POST /api/namespaces/:namespace/persistentvolumeclaims
        POST /api/persistentvolumes
        POST /api/namespaces/:namespace/roles
        POST /api/clusterroles
        POST /api/namespaces/:namespace/rolebindings
        POST /api/clusterrolebindings
        POST /api/namespaces/:namespace/serviceaccounts
        GET /api/namespaces/:namespace/roles
        GET /api/clusterroles
        GET /api/discovery/groups
        GET /api/discovery/resources

        GET /api/portforward
        POST /api/portforward/:namespace/pods/:name/:port
        POST /api/portforward/:namespace/deployments/:name/:port
        POST /api/portforward/:namespace/statefulsets/:name/:port
        POST /api/portforward/:namespace/daemonsets/:name/:port
        POST /api/portforward/:namespace/jobs/:name/:port
        POST /api/portforward/:namespace/services/:name/:port
        DELETE /api/portforward/:namespace/:resource/:name/:port
        GET /api/portforward/:namespace/:resource/:name
        GET /api/ports/:resource/:name
        GET /api/filteredportforward/:resource
        POST /api/namespaces/:namespace/pods/:name/ephemeralcontainers

        GET /api/metrics/nodes
        GET /api/metrics/nodes/:name
        GET /api/usage-metrics/pods
        GET /api/usage-metrics/pods/:name
        GET /api/usage-metrics/nodes
        GET /api/usage-metrics/nodes/:name
        GET /api/usage-metrics/deployments
        GET /api/usage-metrics/deployments/:name
        GET /api/usage-metrics/statefulsets
        GET /api/usage-metrics/statefulsets/:name
        GET /api/usage-metrics/daemonsets
        GET /api/usage-metrics/daemonsets/:name
        GET /api/usage-metrics/jobs
        GET /api/usage-metrics/jobs/:name
        GET /api/timeseries-metrics/pods
        GET /api/timeseries-metrics/deployments
        GET /api/timeseries-metrics/statefulsets
        GET /api/timeseries-metrics/daemonsets
        GET /api/timeseries-metrics/jobs
        GET /api/timeseries-metrics/nodes
        GET /api/addons
        GET /api/addons/metrics-server
        POST /api/addons/metrics-server
        PUT /api/addons/metrics-server
        DELETE /api/addons/metrics-server
        GET /api/addons/metrics-scraper
        POST /api/addons/metrics-scraper
        DELETE /api/addons/metrics-scraper
        GET /api/addons/operators
        POST /api/addons/operators
        DELETE /api/addons/operators
        GET /api/operators
        GET /api/operators/:name
        GET /api/operators/:name/status
        POST /api/operators/:name
        DELETE /api/operators/:name
        POST /api/operatorsOptions/:name
        DELETE /api/operatorsOptions/namespace/:namespace/:name
        GET /api/subscriptions

        GET /api/charts
        GET /api/charts/:repository/:name
        GET /api/charts/:repository/:name/values
        GET /api/charts/:repository/:name/readme
        GET /api/charts/:repository/:name/versions
        GET /api/releases
        GET /api/namespaces/:namespace/releases
        POST /api/namespaces/:namespace/releases
        GET /api/namespaces/:namespace/releases/:name
        PUT /api/namespaces/:namespace/releases/:name
        DELETE /api/namespaces/:namespace/releases/:name
        PUT /api/namespaces/:namespace/releases/:name/revision/:revision
        GET /api/namespaces/:namespace/releases/:name/hooks
        GET /api/namespaces/:namespace/releases/:name/manifest
        GET /api/namespaces/:namespace/releases/:name/manifesttable
        GET /api/namespaces/:namespace/releases/:name/notes
        GET /api/namespaces/:namespace/releases/:name/values
        GET /api/namespaces/:namespace/releases/:name/history
        GET /api/repositories
        POST /api/repositories
        DELETE /api/repositories/:name
        POST /api/tekton/tasks/:name/start
        POST /api/tekton/clustertasks/:name/start
        POST /api/tekton/pipelines/:name/start
        DELETE /api/tekton/taskruns/:name/cancel
        DELETE /api/tekton/pipelineruns/:name/cancel
        POST /api/kind/pipelineresources
        POST /api/argo/argocds
        POST /api/namespaces/:namespace/applications
    """,
    "ws": """
        GET /ws/namespaces/:namespace/pods/:name/exec
        GET /ws/namespaces/:namespace/pods/:name/logs
        GET /ws/namespaces/:namespace/deployments/:name/logs
        GET /ws/namespaces/:namespace/replicasets/:name/logs
        GET /ws/namespaces/:namespace/statefulsets/:name/logs
        GET /ws/namespaces/:namespace/daemonsets/:name/logs
        GET /ws/namespaces/:namespace/replicationcontrollers/:name/logs
        GET /ws/namespaces/:namespace/jobs/:name/logs
        GET /ws/namespaces/:namespace/cronjobs/:name/logs
        GET /ws/namespaces/:namespace/taskruns/:name/logs
        GET /ws/namespaces/:namespace/pipelineruns/:name/logs
    """,
}
TABLE = [(group, *line.split()) for group, lines in ROUTES.items() for line in lines.split("\n") if line.strip()]
TOKEN = "s 1"
REFUSED = (401, {"error": "invalid API Token"})
NOT_VALIDATED = (422, {"error": "User not validated"})


def routes(*groups):
    return [(method, path) for group, method, path in TABLE if group in groups]


def call(server, method, path, **options):
    """Calls a route with a word in each path parameter and no query, so that none reaches a cluster."""
    target = "/swagger/index.html" if path == "/swagger/*any" else re.sub(r":\w+", "x", path)
    answer = server.request(method, target, context=None, **options)
    assert (answer.status, answer.text) != (404, "404 page not found"), f"{method} {path} has no route"
    return answer.status, answer.json if answer.headers.get("Content-Type", "").startswith("application/json") else None


def test_the_table_lists_each_route_once():
    assert len(TABLE) == len(set((method, path) for _, method, path in TABLE))
    assert all(routes(group) for group in ROUTES)


def test_every_route_answers_behind_the_token_of_its_group(start):
    server = start({"auth.type": "token", "auth.token.password": TOKEN})
    for method, path in routes("root"):
        assert call(server, method, path)[0] in (200, 307), path
    for method, path in routes("api", "token only", "ws"):
        assert call(server, method, path) == REFUSED, f"{method} {path}"
    for method, path in routes("api", "token only"):
        assert call(server, method, path, headers={"X-Token": TOKEN}) != REFUSED, f"{method} {path}"
    for method, path in routes("ws"):
        assert call(server, method, path, headers={"X-Token": TOKEN}) == REFUSED, f"{method} {path}"
        assert call(server, method, path, token=TOKEN) != REFUSED, f"{method} {path}"


@pytest.mark.parametrize("mode", ["web", "Web"])
def test_in_web_mode_every_route_but_the_preferences_checks_the_caller(start, mode):
    server = start({"mode": mode, "auth.type": "gke"})
    stranger = {"X-Goog-Authenticated-User-Email": "accounts.google.com:stranger"}
    checked = routes("api", "ws") if mode == "web" else []
    for method, path in routes(*ROUTES):
        assert (call(server, method, path, headers=stranger) == NOT_VALIDATED) == ((method, path) in checked), \
            f"{method} {path}"


def test_the_document_tells_every_route_under_the_api_and_the_sockets(server):
    paths = server.get("/swagger/doc.json").ok()["paths"]
    documented = [(method.upper(), path if path.startswith("/ws/") else "/api" + path)
                  for path, operations in paths.items() for method in operations]
    told = [(method, re.sub(r":(\w+)", r"{\1}", path)) for method, path in routes("api", "token only", "ws")]
    assert sorted(documented) == sorted(told)
