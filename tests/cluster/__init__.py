"""A small Kubernetes API server for the tests and the demo. The real kubectl works against it."""

from . import debug_containers, logs, scale, streams  # noqa: F401
from .cluster import Cluster
from .faults import cut_short, hang_up, hang_up_halfway, refuse, respond, stall, stall_midway

__all__ = ["Cluster", "cut_short", "hang_up", "hang_up_halfway", "refuse", "respond", "stall", "stall_midway"]
