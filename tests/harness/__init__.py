"""What the end-to-end tests drive the real program with."""

from .server import ROOT, TOOLS, Answer, Server, eventually, write_script

__all__ = ["ROOT", "TOOLS", "Answer", "Server", "eventually", "write_script"]
