#!/usr/bin/env python3
"""Writes kubectl_quantities.inc: how kubectl's own quantity parser reads and writes each text below.

The table is kept in the repository, so the unit tests need no kubectl. To write it anew:

    tests/unit/kube/kubectl_quantities.py [KUBECTL]

KUBECTL defaults to build/downloads/cluster-tools/bin/kubectl. A resource quota made with a client-side
dry run holds the parsed quantity, written as JSON as the API server writes it; kubectl reaches no
server for that, and its kubeconfig points at a closed port of loopback.
"""

import json
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
KUBECTL = HERE.parents[2] / "build/downloads/cluster-tools/bin/kubectl"

KUBECONFIG = """apiVersion: v1
kind: Config
clusters: [{name: none, cluster: {server: "https://127.0.0.1:1"}}]
users: [{name: none, user: {token: none}}]
contexts: [{name: none, context: {cluster: none, user: none}}]
current-context: none
"""

DECIMAL = ["n", "u", "m", "", "k", "M", "G", "T", "P", "E"]
BINARY = ["Ki", "Mi", "Gi", "Ti", "Pi", "Ei"]
EXPONENTS = ["e0", "E0", "e1", "e2", "e3", "E3", "e+3", "e-1", "e-2", "e-3", "e-9", "e-10", "e-12", "e6",
             "e18", "e19", "e21", "e100", "e-100", "e990", "e00", "e-0", "e+0", "e05"]


def texts():
    yield from ["0", "1", "7", "10", "99", "100", "999", "1000", "1001", "1500", "2000", "3000", "10000", "12345",
                "100000", "1000000", "1000001", "1234567890", "4096", "9223372036854775807", "9223372036854775808",
                "99999999999999999999", "123456789012345678901234567890", "1000000000000000000000"]
    # Signs and leading zeros.
    yield from ["+1", "-1", "+0", "-0", "+1000", "-1000", "-1.5", "+.5", "-.25", "-0.001", "+0.001", "-", "+", ".",
                "01", "007", "0001000", "00.5", "000", "00", "0.0", "-0.0", "+002.", "010", "0100", "+01k", "-01Mi"]
    # Fractions, and what is finer than a nanounit.
    yield from [".5", "0.5", "1.5", "1.0", "1.00", "1.000", "1.001", "1.0010", "1.", "12.345", "0.1", "0.01", "0.001",
                "0.0001", "0.123456789", "0.1234567891", "1.5000", "3.14159", "0.000000001", "0.0000000001",
                "0.0000000015", "123.456789012", "1.0000000001", "999.999999999", "1.999999999999",
                "0.000000000000000000001", "12345678901234567.5", "1234567890123456789.5"]
    for suffix in DECIMAL:
        for number in ["1", "1000", "1500", "0.5", "1.5", "1.500", "12.345", "999", "01", "+2", "-3", "0.1",
                       "1234567"]:
            yield number + suffix
    for suffix in BINARY:
        for number in ["1", "1024", "1023", "1536", "0.5", "1.5", "0.1", "8", "9", "16", "1000", "1025", "7", "01",
                       "+1", "-1", "0", "1.0", "1."]:
            yield number + suffix
    yield from ["8Ei", "1.5Ei", "1024Ei", "9223372036854775807Ki", "1023Mi", "1048576Ki", "1048575Ki", "0.25Ki",
                "1.1Ki", "0.001Ki", "-1024", "-1536Mi", "123456789Gi", "12345678Gi"]
    for exponent in EXPONENTS:
        for number in ["1", "6", "1615", "3893", "1.5", "0.5", "1000", "1.500", "12.345", "-2", "+3", "01", "10"]:
            yield number + exponent
    yield from ["1e3", "1E3", "12e6", "40E6", "2.5e3", "1e-4", "15e-10", "1e-10", "5e-10", "1.23456789012m",
                "0.1n", "0.5n", "1.5n", "1.1u", "0.0001m", "1.0001m", "999999999n", "1000000000n", "1234567n",
                "1e999", "1.5e999", "1e1000",
                "1e9223372036854775807", "1e-9223372036854775808", "5000E", "1000E", "1500E", "0.001E"]
    # Texts that are no quantity.
    yield from ["", " 1", "1 ", "abc", "1K", "1ki", "1Mb", "1m1", "1.2.3", "1 Gi", "Gi", "e3", "k", "1e", "1e+",
                "1e-", "1e3.5", "1ee3", "1Kii", "1.5.5", "0x10", "NaN", "Infinity", "1e99999999999999999999",
                "1_000", "1GiB", "1g", "1b", "1.5e", "--1", "+-1", "1E", "1Ei1", "1ke3", "1e3k", "1m-", "1-", "1+",
                "e", "1i", "1Ki3", "1\n", "1e3 "]


def parse(kubectl, kubeconfig, text):
    """The text kubectl writes for `text`, or its error."""
    done = subprocess.run([kubectl, "--kubeconfig", kubeconfig, "create", "quota", "q", f"--hard=storage={text}",
                           "--dry-run=client", "-o", "json"], capture_output=True, text=True, check=False)
    if done.returncode == 0:
        return json.loads(done.stdout)["spec"]["hard"]["storage"], ""
    return "", done.stderr.strip().removeprefix("error: ")


def literal(text):
    return json.dumps(text)


def main():
    kubectl = sys.argv[1] if len(sys.argv) > 1 else KUBECTL
    seen = set()
    rows = []
    with tempfile.NamedTemporaryFile("w", suffix=".yaml") as kubeconfig:
        kubeconfig.write(KUBECONFIG)
        kubeconfig.flush()
        for text in texts():
            if text not in seen:
                seen.add(text)
                canonical, error = parse(kubectl, kubeconfig.name, text)
                rows.append(f"{{{literal(text)}, {literal(canonical)}, {literal(error)}}},")
    version = subprocess.run([kubectl, "version", "--client"], capture_output=True, text=True, check=True)
    (HERE / "kubectl_quantities.inc").write_text(
        f"// Written by kubectl_quantities.py with {version.stdout.splitlines()[0]}: a text, what kubectl writes\n"
        "// for it, and its error when it is none.\n" + "\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
