"""Every test gets a cluster and a server of its own, so tests run in any order and side by side."""

import contextlib
import itertools

import pytest

pytest.register_assert_rewrite("harness")

from cluster import Cluster  # noqa: E402
from harness import Server, isolated  # noqa: E402


@pytest.fixture
def cluster():
    with Cluster() as running:
        yield running


@pytest.fixture
def start(tmp_path):
    """Starts servers: takes the arguments of Server, and makes up a home folder if given none."""
    numbers = itertools.count()
    with contextlib.ExitStack() as servers:

        def start_server(settings=None, home=None, **options):
            server = Server(home or tmp_path / f"home-{next(numbers)}", settings, **options)
            # pytest shows this only for a test that has failed.
            servers.callback(lambda: print(server.log[-8000:]))
            return servers.enter_context(server)

        yield start_server


@pytest.fixture
def server(cluster, start):
    """A server in desktop mode whose context "test" is the cluster."""
    return start(kubeconfig=cluster.kubeconfig())


@pytest.fixture
def start_in_cluster(start, tmp_path):
    """Starts a server as if in a pod of a cluster. Its service account is in `server.account`."""

    def start_server(cluster, settings=None):
        account = tmp_path / "run/secrets/kubernetes.io/serviceaccount"
        account.mkdir(parents=True, exist_ok=True)
        (account / "token").write_text(cluster.TOKEN)
        (account / "ca.crt").write_text(cluster.authority.certificate)
        server = start({"in-cluster.enabled": "true", **(settings or {})},
                       env={"KUBERNETES_SERVICE_HOST": "127.0.0.1", "KUBERNETES_SERVICE_PORT": str(cluster.port)},
                       wrapper=isolated("mount", f"mount --no-mtab --bind '{tmp_path}/run' /var/run"))
        server.account = account
        return server

    return start_server
