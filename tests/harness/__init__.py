"""What the end-to-end tests drive the real program with."""

from .server import PROGRAM, ROOT, TOOLS, Answer, Server, eventually, isolated, write_script

__all__ = ["PROGRAM", "ROOT", "TOOLS", "Answer", "Server", "eventually", "isolated", "write_script"]
