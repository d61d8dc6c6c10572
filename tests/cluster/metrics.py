"""What the metrics add-ons give a cluster: the resource-metrics API and the scraper."""

from .objects import obj

SCRAPER = "/api/v1/namespaces/veltrane-ui/services/http:metrics-scraper:8000/proxy/api/v1/dashboard"


def serve_readings(cluster):
    """From now on pod_reading and node_reading can be added to the cluster."""
    cluster.define("metrics.k8s.io", "v1beta1", "pods", "PodMetrics")
    cluster.define("metrics.k8s.io", "v1beta1", "nodes", "NodeMetrics", scope="Cluster")


def pod_reading(name, *containers, namespace=None):
    """A container is a pair of quantities: CPU and memory."""
    containers = [{"name": f"c{number}", "usage": {"cpu": cpu, "memory": memory}}
                  for number, (cpu, memory) in enumerate(containers)]
    return obj("PodMetrics", name, namespace, window="30s", containers=containers)


def node_reading(name, cpu, memory):
    return obj("NodeMetrics", name, window="30s", usage={"cpu": cpu, "memory": memory})


def serve_series(cluster, **measures):
    """The scraper. Each measure, cpu and memory, maps names of pods and nodes to their values."""

    def answer(request):
        *_, names, _, measure, _ = request.path.split("/")
        items = [{"metricName": measure, "uids": [name],
                  "metricPoints": [{"timestamp": "2021-03-04T05:06:07Z", "value": value} for value in values]}
                 for name, values in measures.get(measure, {}).items() if name in names.split(",")]
        return request.answer(200, {"items": items})

    cluster.intercept(f"^{SCRAPER}/", answer)
