"""Every test gets a cluster and a server of its own, so tests run in any order and side by side."""

import contextlib
import itertools

import pytest

pytest.register_assert_rewrite("harness")

from cluster import Cluster  # noqa: E402
from harness import Server  # noqa: E402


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
