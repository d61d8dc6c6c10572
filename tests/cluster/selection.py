"""Label and field selectors."""

import re

from .wire import Refusal


def _label_test(term):
    if match := re.fullmatch(r"(\S+) +(in|notin) *\((.*)\)", term):
        key, operator, values = match.groups()
        values = [value.strip() for value in values.split(",")]
        return lambda labels: (labels.get(key) in values) == (operator == "in")
    if match := re.fullmatch(r"([\w./-]+) *(!=|==?) *([\w.-]*)", term):
        key, operator, value = match.groups()
        return lambda labels: (labels.get(key) == value) == (operator != "!=")
    if match := re.fullmatch(r"(!?)([\w./-]+)", term):
        return lambda labels: (match[2] in labels) != bool(match[1])
    raise Refusal(400, "BadRequest", f"unable to parse requirement: {term!r}")


def _field_test(term):
    match = re.fullmatch(r"([\w.]+)(!=|==?)(.*)", term)
    if not match:
        raise Refusal(400, "BadRequest", f"invalid selector: {term!r}")
    path, operator, value = match.groups()

    def test(obj):
        for step in path.split("."):
            obj = obj.get(step, "") if isinstance(obj, dict) else ""
        return (obj == re.sub(r"\\(.)", r"\1", value)) == (operator != "!=")

    return test


def selector(query):
    """The test that a request's query puts to objects."""
    labels = [_label_test(term.strip()) for term in re.findall(r"(?:\(.*?\)|[^,])+", query.get("labelSelector", ""))]
    fields = [_field_test(term) for term in re.findall(r"(?:\\.|[^,])+", query.get("fieldSelector", ""))]
    return lambda obj: (all(test(obj["metadata"].get("labels") or {}) for test in labels)
                        and all(test(obj) for test in fields))
