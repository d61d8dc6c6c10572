"""The API document, and its page in a real browser."""

import os
import shutil

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from swagger_spec_validator.validator20 import validate_spec

from cluster.demo import populate
from harness import eventually


@pytest.fixture
def browser(tmp_path):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for argument in ["headless", "disable-gpu", "disable-quic", "no-first-run", "disable-background-networking",
                     "disable-component-update", "disable-sync", "disable-dev-shm-usage", "window-size=1280,1000",
                     f"user-data-dir={tmp_path}/browser", *(["no-sandbox"] if os.geteuid() == 0 else [])]:
        options.add_argument(f"--{argument}")
    with webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options) as driver:
        driver.implicitly_wait(60)
        yield driver


def test_the_document_is_valid_swagger(server):
    document = server.get("/swagger/doc.json").ok()
    assert document["info"] == {"description": "Veltrane Backend.", "title": "Veltrane Backend", "contact": {}, "version": "1.0.0"}
    assert (document.pop("host"), document["basePath"], document["schemes"]) == ("", "/api/", [])
    validate_spec(document)

    assert document["definitions"]["models.Preferences"]["required"] == ["kubeconfig"]
    assert document["definitions"]["models.User"]["properties"]["groups"] == {"type": "array", "items": {"type": "string"}}
    parameters = document["paths"]["/stream/kind/{kind}"]["get"]["parameters"]
    assert [p["name"] for p in parameters if p.get("required")] == ["kind", "context"]


def test_trying_it_out_lists_the_pods(server, cluster, browser):
    # The page builds only the operations in view, so it is opened at the operation's own link, which
    # scrolls to it and opens it. Elements are looked up afresh each time, as the page may rebuild them.
    operation_id = "operations-resources-get_kind__kind_"

    def find(selector=""):
        return browser.find_element(By.CSS_SELECTOR, f"#{operation_id} {selector}".strip())

    def click(selector):
        browser.execute_script("arguments[0].click()", find(selector))

    populate(cluster)
    browser.get(f"{server.url}/swagger/index.html#/resources/get_kind__kind_")
    click(".try-out__btn")
    for name, value in {"kind": "pods", "context": "test"}.items():
        find(f"tr[data-param-name={name}] input:enabled").send_keys(value)

    def executed():  # The page takes in what was typed only after a moment.
        click(".execute")
        return cluster.sent("GET", "/pods$")

    eventually(executed)
    eventually(lambda: "web-1" in find().text, "the pods showing")
    loaded = browser.execute_script("return performance.getEntriesByType('resource').map(entry => entry.name)")
    assert all(url.startswith(server.url) for url in loaded), loaded
