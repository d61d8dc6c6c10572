"""scripts/check-storeys against a small tree of its own, clean and then with one fault planted."""
import pathlib
import shutil
import subprocess

import pytest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-storeys"

# Every storey and two folders of services/, each including the one below it.
CLEAN = {
    "src/base/text.h": "#pragma once\n",
    "src/http/url.h": '#include "base/text.h"\n',
    "src/kube/client.h": '#include "http/url.h"\n#include <string>\n',
    "src/kube/watch.cpp": '#include "client.h"\n',
    "src/services/settings/users.h": '#include "kube/client.h"\n',
    "src/services/cluster/connector.h": '#include "services/settings/users.h"\n',
    "src/services/services.h": '#include "services/cluster/connector.h"\n',
    "src/api/routes.h": '#include "services/services.h"\n',
    "src/main.cpp": '#include "api/routes.h"\n',
}


def plant(root, files):
    (root / "scripts").mkdir()
    shutil.copy(SCRIPT, root / "scripts")
    for name, text in {**CLEAN, **files}.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text)


def check(root, *arguments):
    run = subprocess.run([root / "scripts" / "check-storeys", *arguments], cwd=root,
                         capture_output=True, text=True)
    return run.returncode, run.stderr


def test_a_clean_tree_passes(tmp_path):
    plant(tmp_path, {})
    assert check(tmp_path) == (0, "")


@pytest.mark.parametrize("name, text, fault", [
    ("src/base/log.cpp", '#include "http/url.h"\n',
     "src/base/log.cpp:1: base/ includes http/url.h, from the storey above it"),
    ("src/kube/table.cpp", "#include <services/services.h>\n",
     "src/kube/table.cpp:1: kube/ includes services/services.h, from the storey above it"),
    ("src/http/server.cpp", '#include "base/text.h"\n  #  include "../api/routes.h"\n',
     "src/http/server.cpp:2: http/ includes api/routes.h, from the storey above it"),
    ("src/services/settings/paths.cpp", '#include "services/cluster/connector.h"\n',
     "src/services/settings/paths.cpp:1: services/settings includes services/cluster/connector.h;"
     " it stands on no other folder"),
    ("src/services/cluster/kinds.cpp", '#include "services/services.h"\n',
     "src/services/cluster/kinds.cpp:1: services/cluster includes services/services.h, which stands"
     " above every folder"),
    ("src/kube/agent.cpp", 'const char* kAgent = "Veltrane/1";\n',
     "src/kube/agent.cpp:1: kube/ names the product; pass it from above"),
    ("src/tools/dump.cpp", "", "src/tools/dump.cpp: src/tools is no storey"),
    ("src/services/billing/plan.cpp", "",
     "src/services/billing/plan.cpp: services/billing has no place in the tree of services/"),
])
def test_each_planted_fault_is_named(tmp_path, name, text, fault):
    plant(tmp_path, {name: text})
    assert check(tmp_path) == (1, fault + "\n")


def test_a_tree_of_services_whose_arrow_points_up_is_named(tmp_path):
    plant(tmp_path, {})
    script = tmp_path / "scripts" / "check-storeys"
    text = script.read_text()
    script.write_text(text.replace('"cluster": ["settings", "identity"]',
                                   '"cluster": ["settings", "identity", "helm"]'))
    assert check(tmp_path) == (1, "services/cluster stands on helm, which is not below it\n")


def test_the_files_named_are_the_only_ones_checked(tmp_path):
    plant(tmp_path, {"src/base/a.cpp": '#include "api/routes.h"\n',
                     "src/base/b.cpp": '#include "api/routes.h"\n',
                     "tests/base/c.cpp": '#include "api/routes.h"\n'})
    assert check(tmp_path, "src/base/b.cpp", "tests/base/c.cpp") == (
        1, "src/base/b.cpp:1: base/ includes api/routes.h, from the storey above it\n")


@pytest.mark.parametrize("argument, complaint", [
    ("../elsewhere.cpp", "../elsewhere.cpp lies outside the repository"),
    ("src/base/gone.cpp", "src/base/gone.cpp is no file"),
    ("src/base", "src/base is no file"),
])
def test_a_file_that_cannot_be_checked_is_refused_in_one_line(tmp_path, argument, complaint):
    plant(tmp_path, {})
    assert check(tmp_path, "src/main.cpp", argument) == (2, f"scripts/check-storeys: {complaint}\n")
