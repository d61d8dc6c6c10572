"""What the end-to-end tests drive the real program with."""

from .server import (AGENT, PRESET, PROGRAM, ROOT, TOOLS, Answer, Ended, Server, eventually, isolated, log_fields,
                     resident_mb, write_script)

__all__ = ["AGENT", "PRESET", "PROGRAM", "ROOT", "TOOLS", "Answer", "Ended", "Server", "eventually", "isolated",
           "log_fields", "resident_mb", "write_script"]
