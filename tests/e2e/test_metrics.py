"""Usage against limits and capacity, time series, and the capacity of nodes."""

import datetime
import json

import pytest

from cluster import refuse, respond
from cluster.metrics import SCRAPER, node_reading, pod_reading, serve_readings, serve_series
from cluster.objects import obj, pod, workload

WORKLOADS = {"deployments": "Deployment", "statefulsets": "StatefulSet", "daemonsets": "DaemonSet", "jobs": "Job"}


def container(**limits):
    return {"name": "main", "resources": {"limits": limits, "requests": {"cpu": "50m", "memory": "1M"}}}


def limited_pod(name, namespace=None, **labels):
    return pod(name, namespace, labels, [container(cpu="100m", memory="100M")])


def node(name, **capacity):
    return obj("Node", name, status={"capacity": capacity})


def figures(metric):
    """Usage, total and percentage, each as (cpu, memory)."""
    return [(metric[key].get("cpu"), metric[key].get("memory")) for key in ("usage", "total", "percentage")]


def cpu_by_name(metrics):
    return {metric["metadata"]["name"]: metric["usage"]["cpu"] for metric in metrics}


def padded(*values):
    return [0] * (16 - len(values)) + [*values]


@pytest.fixture
def readings(cluster):
    serve_readings(cluster)


def test_pod_figures(server, cluster, readings):
    cases = {  # name: containers, their usage, the figures
        "partly-limited": ([container(cpu="500m", memory="256Mi"), "sidecar"], [("250m", "60Mi"), ("125m", "40Mi")],
                           [(375, 105), (500, 269), (75, 39)]),
        "rounded-once": ([container(cpu="0.0005", memory="750k"), container(cpu="500u", memory="750001")],
                         [("400000n", "500k"), ("834567n", "500k")], [(2, 1), (1, 2), (200, 50)]),
        "unlimited": (["main"], [("0", "0")], [(0, 0), (0, 0), (None, None)]),
        "without-usage": ([container(cpu="1")], [], [(0, 0), (1000, 0), (0, None)]),
    }
    for name, (containers, usage, expected) in cases.items():
        measured = pod(name, containers=containers)
        measured["spec"]["initContainers"] = [container(cpu="9", memory="9Gi")]
        cluster.add(measured, pod_reading(name, *usage))
        assert figures(server.get(f"/api/usage-metrics/pods/{name}", namespace="default").ok()) == expected, name

    assert [*map(figures, server.get("/api/usage-metrics/pods").ok())] == [case[2] for case in cases.values()]
    assert server.get("/api/usage-metrics/pods/unlimited", namespace="default", table=True).text == (
        '{"metadata":{"name":"unlimited","namespace":"default"},'
        '"usage":{"cpu":0,"memory":0},"total":{"cpu":0,"memory":0},"percentage":{}}')
    assert server.get("/api/usage-metrics/pods", namespace="empty").text == "[]"


def test_node_figures(server, cluster, readings):
    cluster.add(node("a", cpu="4", memory="1500001"), node_reading("a", "1500m", "1M"),
                node("huge", memory="1Pi"), node_reading("huge", "1", "512Ti"), node("new", cpu="1"))

    listed = server.get("/api/usage-metrics/nodes", namespace="ignored").ok()
    assert [metric["metadata"] for metric in listed] == [{"name": "a"}, {"name": "huge"}]
    assert figures(listed[0]) == [(1500, 1), (4000, 2), (37, 66)]
    assert listed[1]["percentage"] == {"memory": 50}
    assert server.get("/api/usage-metrics/nodes/a", namespace="ignored").ok() == listed[0]
    assert "not found" in server.get("/api/usage-metrics/nodes/new").error(500, "cannot get metric node")


def test_what_has_no_figures_fails_alone_and_is_left_out_of_lists(server, cluster, readings):
    for name in ("bad", "good", "new"):
        cluster.add(limited_pod(name, app=name), workload("Job", name))
    cluster.add(pod_reading("good", ("1m", "1M")), pod_reading("bad", ("1m", "1M"), ("1m", "")),
                pod_reading("new", ("9", "9G"), namespace="other"))

    assert cpu_by_name(server.get("/api/usage-metrics/pods").ok()) == {"good": 1}
    assert cpu_by_name(server.get("/api/usage-metrics/jobs").ok()) == {"good": 1, "new": 0}
    for path, reason, message in [
        ("pods/new", "cannot get metric pod", 'pods.metrics.k8s.io "new" not found'),
        ("pods/bad", "cannot get metric pod", "quantities must match the regular expression"),
        ("jobs/bad", "cannot get metric job", "quantities must match the regular expression"),
        ("jobs/gone", "cannot get metric job", 'jobs.batch "gone" not found'),
    ]:
        assert message in server.get(f"/api/usage-metrics/{path}", namespace="default").error(500, reason)


@pytest.mark.parametrize("plural", WORKLOADS)
def test_a_workload_sums_the_pods_of_its_own_namespace(server, cluster, readings, plural):
    kind = WORKLOADS[plural]
    cluster.add(workload(kind, "web"), workload(kind, "web", "other"), workload(kind, "idle"),
                limited_pod("web-1", app="web", extra="label"), pod_reading("web-1", ("10500u", "20M")),
                limited_pod("web-2", app="web"), pod_reading("web-2", ("19500u", "40M")),
                limited_pod("unmeasured", app="web"), limited_pod("db", app="db"), pod_reading("db", ("1", "1G")),
                limited_pod("web-1", "other", app="web"), pod_reading("web-1", ("7m", "7M"), namespace="other"))

    listed = server.get(f"/api/usage-metrics/{plural}").ok()
    assert len(cluster.requests) == 3
    assert [(*metric["metadata"].values(), figures(metric)) for metric in listed] == [
        ("idle", "default", [(0, 0), (0, 0), (None, None)]),
        ("web", "default", [(30, 60), (300, 300), (10, 20)]),
        ("web", "other", [(7, 7), (100, 100), (7, 7)]),
    ]
    assert server.get(f"/api/usage-metrics/{plural}", namespace="default").ok() == listed[:2]
    assert server.get(f"/api/usage-metrics/{plural}/web", namespace="default").ok() == listed[1]


def test_which_pods_are_a_workloads(server, cluster, readings):
    for cpu, (name, labels) in zip((1, 10, 100), [
        ("old", {"app": "web"}), ("new", {"app": "web", "track": "canary"}), ("db", {"app": "db"}),
    ]):
        cluster.add(limited_pod(name, **labels), pod_reading(name, (f"{cpu}m", "1M")))
    selectors = {
        "both": {"matchLabels": {"app": "web"}, "matchExpressions": [{"key": "track", "operator": "DoesNotExist"}]},
        "expressions": {"matchExpressions": [{"key": "app", "operator": "NotIn", "values": ["db"]}]},
        "none": {},
    }
    cluster.add(*(workload("Deployment", name, selector=selector) for name, selector in selectors.items()),
                workload("StatefulSet", "web", labels={"app": "web", "track": "canary"},
                         selector={"matchLabels": {"app": "web"}}))

    expected = {"both": 1, "expressions": 11, "none": 0}
    assert cpu_by_name(server.get("/api/usage-metrics/deployments").ok()) == expected
    assert cpu_by_name(server.get(f"/api/usage-metrics/deployments/{name}", namespace="default").ok()
                       for name in selectors) == expected
    # The list goes by the pod template, the single stateful set by its selector.
    assert cpu_by_name(server.get("/api/usage-metrics/statefulsets").ok()) == {"web": 10}
    assert server.get("/api/usage-metrics/statefulsets/web", namespace="default").ok()["usage"]["cpu"] == 11


def test_answers_of_the_wrong_shape_are_failures(server, cluster, readings):
    cluster.add(limited_pod("web"))
    for pattern, body in [
        ("^/api/v1/pods", {"items": 5}),
        ("^/api/v1/pods", {"items": [None]}),
        ("metrics.k8s.io", b"[]"),
        ("metrics.k8s.io", {"items": [{"containers": 5}]}),
        ("metrics.k8s.io", {"items": [{"containers": [{"usage": {"cpu": 1}}]}]}),
    ]:
        cluster.intercept(pattern, respond(body), times=1)
        server.get("/api/usage-metrics/pods").error(500, "cannot get metric pod")
    cluster.intercept("metrics.k8s.io", respond({"items": None}))
    assert server.get("/api/usage-metrics/pods").ok() == []


def test_reasons_and_log_lines(server, cluster, readings):
    routes = [
        ("usage-metrics/pods", "cannot get metric pod", "get list usage metrics pods"),
        ("usage-metrics/pods/x", "cannot get metric pod", "get usage metrics pods"),
        ("usage-metrics/nodes", "cannot list metric nodes", "list usage metrics nodes"),
        ("usage-metrics/nodes/x", "cannot get metric node", "get usage metric node"),
        ("usage-metrics/daemonsets", "cannot list metric daemonsets", "list usage metrics daemonsets"),
        ("usage-metrics/daemonsets/x", "cannot get metric daemonset", "get usage metric daemonset"),
        ("timeseries-metrics/nodes", "cannot list timeseries-metrics", "get list timeseries-metrics"),
        ("metrics/nodes", "cannot get nodes metrics", "get nodes metrics"),
        ("metrics/nodes/x", "cannot get node metrics", "get node metrics"),
    ]
    cluster.add(pod("x"), pod_reading("x"), node("x"), node_reading("x", "1", "1"), workload("DaemonSet", "x"))
    serve_series(cluster)
    for path, reason, message in routes:
        server.get(f"/api/{path}", context=None).error(400, "model validation error")
        server.get(f"/api/{path}", context="unknown").error(500, "cannot connect to kubernetes")
        cluster.intercept("", refuse(), times=1)
        assert server.get(f"/api/{path}", namespace="default").error(500, reason) == "forbidden for the test"
        assert f'msg="{message}"' not in server.log

        server.get(f"/api/{path}", namespace="default").ok()
        fields = ["context", *["namespace"] * ("nodes" not in path), *["name"] * path.endswith("/x"), "as", "as-group"]
        assert list(server.logged(message))[3:] == fields


def test_without_the_add_ons_only_the_capacity_is_known(server, cluster):
    cluster.add(node("node-1", cpu="2", memory="1Gi"), node("node-2", cpu="1"), limited_pod("web"))

    server.get("/api/usage-metrics/deployments", namespace="empty").error(500, "cannot list metrics deployments")
    server.get("/api/timeseries-metrics/nodes").error(500, "cannot list timeseries-metrics")
    assert len(cluster.sent(pattern=SCRAPER)) == 1
    assert server.get("/api/metrics/nodes/node-1").text == (
        '{"cpu":{"total":2000,"requests":50,"limits":100},"memory":{"total":1074,"requests":1,"limits":100}}')
    assert server.get("/api/metrics/nodes").ok()["cpu"] == {"total": 3000, "requests": 50, "limits": 100}


def test_series_of_pods_and_nodes(server, cluster):
    cluster.add(pod("a"), pod("b"), pod("c", "other"), node("n1"), node("n2"))
    serve_series(cluster, cpu={"b": [5, 6, 7], "a": range(20), "n1": []}, memory={"a": [9]})

    answer = server.get("/api/timeseries-metrics/pods", namespace="default").ok()
    assert list(answer) == ["timestamp", "cpu", "memory"]
    assert answer["cpu"] == [{"metricPoints": padded(5, 6, 7), "name": "b", "namespace": "default"},
                             {"metricPoints": [*range(20)], "name": "a", "namespace": "default"}]
    assert answer["memory"] == [{"metricPoints": padded(9), "name": "a", "namespace": "default"}]
    answer = server.get("/api/timeseries-metrics/nodes", namespace="ignored").ok()
    assert (answer["cpu"], answer["memory"]) == ([{"metricPoints": padded(), "name": "n1", "namespace": ""}], [])

    for plural, namespace, subject in [
        ("pods", "default", "namespaces/default/pod-list/a,b"),
        ("pods", "", "namespaces/pod-list/a,b,c"),
        ("pods", "empty", "namespaces/empty/pod-list"),
        ("nodes", "", "nodes/n1,n2"),
    ]:
        server.get(f"/api/timeseries-metrics/{plural}", namespace=namespace).ok()
        assert [request.target for request in cluster.sent(pattern=SCRAPER)[-2:]] == [
            f"{SCRAPER}/{subject}/metrics/{measure}/usage" for measure in ("cpu", "memory")]


@pytest.mark.parametrize("plural", WORKLOADS)
def test_series_of_workloads_are_sums(server, cluster, plural):
    kind = WORKLOADS[plural]
    cluster.add(workload(kind, "a"), workload(kind, "b"), workload(kind, "c", labels={"tier": "front"}),
                pod("p1", labels={"app": "a"}), pod("p2", labels={"app": "a", "tier": "front"}), pod("stranger"))
    serve_series(cluster, cpu={"p1": range(20), "p2": [100, 200], "stranger": [1]})

    answer = server.get(f"/api/timeseries-metrics/{plural}", namespace="default").ok()
    assert [(series["name"], series["namespace"], series["metricPoints"]) for series in answer["cpu"]] == [
        ("a", "default", [*range(4, 18), 118, 219]), ("b", "default", padded()), ("c", "default", padded(100, 200))]
    assert answer["memory"] == []
    assert cluster.requests[-1].target == f"{SCRAPER}/namespaces/default/pod-list/p1,p2,p2/metrics/memory/usage"

    cluster.requests.clear()
    cluster.intercept("/pods$", refuse())
    server.get(f"/api/timeseries-metrics/{plural}", namespace="default").error(500, "cannot list timeseries-metrics")
    assert not cluster.sent(pattern=SCRAPER)


def test_what_can_be_read_of_the_scrapers_answer_counts(server, cluster):
    points = [{"value": value} for value in (1, "2", 3.0, 2**63, None, -6)] + [None, {"value": 8}]
    items = [{"metricPoints": points}, {"uids": []}, {"uids": "a"}, {"uids": ["a", 1]}, 7,
             {"uids": ["b", "c"], "metricPoints": points}, {"uids": ["d"], "metricPoints": 5}]
    for body, expected in [
        ("<html>", {}),
        ('{"items": 5}', {}),
        (json.dumps({"items": items}), {"b": padded(1, 0, 0, 0, 0, -6, 0, 8), "d": padded()}),
    ]:
        cluster.intercept(SCRAPER, respond(body))
        answer = server.get("/api/timeseries-metrics/nodes").ok()
        assert {series["name"]: series["metricPoints"] for series in answer["cpu"]} == expected


@pytest.mark.parametrize("zone, suffix", [("UTC0", "Z"), ("CET-1", "+01:00"), ("NST3:30", "-03:30")])
def test_series_are_stamped_in_local_time(start, cluster, zone, suffix):
    serve_series(cluster)
    server = start(kubeconfig=cluster.kubeconfig(), env={"TZ": zone})
    stamp = server.get("/api/timeseries-metrics/nodes").ok()["timestamp"]
    assert stamp[19:] == suffix
    age = datetime.datetime.now(datetime.UTC) - datetime.datetime.fromisoformat(stamp)
    assert abs(age) < datetime.timedelta(minutes=10)
