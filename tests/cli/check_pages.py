#!/usr/bin/env python3
"""zenthoral-bench's HTML pages as a person's browser shows them, and only what a browser alone can tell:
headless Chromium loads each page from a file, with the network of no use to it, and the checks read
what it rendered: no console error, nothing fetched, no script or other file, the page no wider than the
window, each chart drawn with its series' names as text a reader can find, the verdict at the top in a
colour that follows it (green only for a good one), each finding's standing in visible words and a
missed or failed one in colour too, the banner of busy neighbours on the first screen, and a screenshot
of each page. What the pages say (the figures, the rows, the verdicts, which measurements were busy) is
the report model's, and its tests are tst_reportmodel's.

--part=pages: the pages of a full run and of a wrong-sum build's run, and their comparison.
--part=figures: the pages of the model's fixtures (a good run, an earlier version's, a busy machine's,
a wrong sum, one repeat), and comparisons of them."""

import argparse
import os
import signal
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

FIXTURES = ["good", "older", "busy", "wrong-sum", "one-repeat"]
COMPARISONS = {"compare-fixtures": ["good", "busy", "one-repeat"], "compare-older": ["older", "good"]}
# The verdict's box: its border colour for each level; green for a good verdict alone.
GREEN = "rgba(42, 125, 42, 1)"


def run(command):
    done = subprocess.run(command, capture_output=True, text=True, timeout=1800)
    return done.returncode, done.stdout, done.stderr


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, what, condition, detail=""):
        if condition:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL: {what} {detail}")
        return condition


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                 "--window-size=1000,1400"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses its sandbox to root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def check_page(driver, checks, page, screenshot):
    """What any page must be in a browser: standing alone, fitting the window, its charts readable."""
    driver.get("file://" + page)
    name = os.path.basename(page)
    errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
    checks.check(f"{name}: no console error", not errors, str(errors))
    fetched = driver.execute_script("return performance.getEntriesByType('resource').length")
    checks.check(f"{name}: fetches nothing", fetched == 0, f"{fetched} resources")
    external = driver.execute_script(
        "return document.querySelectorAll('script, link, img, iframe, object, embed').length")
    checks.check(f"{name}: needs no other file and no script", external == 0)
    checks.check(f"{name}: a title", driver.title.startswith("zenthoral-bench"), driver.title)
    overflow = driver.execute_script("return document.documentElement.scrollWidth - window.innerWidth")
    checks.check(f"{name}: no wider than the window", overflow <= 0, f"{overflow} px too wide")

    for figure in driver.find_elements(By.CSS_SELECTOR, "figure.chart"):
        chart = figure.get_attribute("id")
        svg = figure.find_element(By.CSS_SELECTOR, "svg")
        checks.check(f"{name} {chart}: drawn", svg.size["width"] > 300 and svg.size["height"] > 100, str(svg.size))
        text = figure.get_attribute("textContent")
        # The toolkit cuts a label too wide for its place short with "...".
        checks.check(f"{name} {chart}: no text cut short", "..." not in svg.get_attribute("textContent"), text)
        # Every series named as text: each column of the chart's own table of figures, after the first.
        series = driver.execute_script(
            "const t = arguments[0].querySelector('table'); return t ? [...t.rows[0].cells].slice(1)"
            ".map(c => c.textContent) : []", figure)
        checks.check(f"{name} {chart}: a table of its figures", bool(series))
        svg_text = svg.get_attribute("textContent")
        missing = [s for s in series if s not in svg_text and s not in text.replace(s, "", 1)]
        checks.check(f"{name} {chart}: each series named as text", not missing, str(missing))
    driver.save_screenshot(screenshot)
    checks.check(f"{name}: a screenshot", os.path.getsize(screenshot) > 10000)


def check_verdict(driver, checks, page):
    """A report page's top: the verdict first, coloured as it says, each missed finding marked in words."""
    driver.get("file://" + page)
    name = os.path.basename(page)
    verdict = driver.find_element(By.ID, "verdict")
    top = driver.execute_script("return arguments[0].getBoundingClientRect().top", verdict)
    checks.check(f"{name}: the verdict at the top", top < 200, str(top))
    level = verdict.get_attribute("class").split()[-1]
    border = verdict.value_of_css_property("border-top-color")
    checks.check(f"{name}: the verdict's colour follows it ({level})", (border == GREEN) == (level == "good"), border)
    for cell in verdict.find_elements(By.CSS_SELECTOR, "td.standing"):
        kind = cell.get_attribute("class").split()[-1]
        # Shown, not only coloured: a reader who cannot tell the colours apart reads the words.
        checks.check(f"{name}: a {kind} finding's standing visible in words", cell.is_displayed() and cell.text.strip(),
                     repr(cell.text))
        if kind in ("missed", "failed"):
            checks.check(f"{name}: a {kind} finding marked in colour too",
                         cell.value_of_css_property("color") != verdict.value_of_css_property("color"))
    for banner in driver.find_elements(By.ID, "busy-banner"):
        checks.check(f"{name}: the banner on the first screen", banner.is_displayed() and banner.location["y"] < 1400,
                     str(banner.location))


def compare(args, out, name, files):
    code, stdout, stderr = run([args.bench, "compare", *files, "--out=" + out(name + ".html")])
    if code != 0:
        sys.exit(f"zenthoral-bench compare failed ({code}): {stderr}")
    return stdout


def pages(args, out, driver, checks):
    # A full run's page through --out, and a wrong-sum build's page on standard output.
    code, stdout, stderr = run([args.bench, "--repeats=3", "--presses=1,2", "--quiet", "--format=json",
                                "--sections=press,scaling,lag,startup,throughput", "--throughput-seconds=0.5",
                                "--out=" + out("report.html"), "--out-format=html"])
    if code != 0:
        sys.exit(f"zenthoral-bench failed ({code}): {stderr}")
    with open(out("report.json"), "w") as saved:
        saved.write(stdout)
    code, stdout, stderr = run([args.wrong_sum_bench, "--repeats=1", "--sections=press,scaling", "--presses=1",
                                "--quiet", "--format=html", "--out=" + out("wrong-sum.json")])
    if code != 1:
        sys.exit(f"the wrong-sum build did not fail ({code}): {stderr}")
    with open(out("wrong-sum.html"), "w") as page:
        page.write(stdout)
    compare(args, out, "compare", [out("report.json"), out("wrong-sum.json")])
    for name in ["report", "wrong-sum"]:
        check_page(driver, checks, out(name + ".html"), out(name + ".png"))
        check_verdict(driver, checks, out(name + ".html"))
    check_page(driver, checks, out("compare.html"), out("compare.png"))
    # The wrong sum at the top: the failure named there, the verdict red.
    driver.get("file://" + out("wrong-sum.html"))
    errors = driver.find_element(By.ID, "errors").text
    checks.check("wrong-sum.html: the wrong box named at the top", "Thread2Result" in errors, errors)
    checks.check("wrong-sum.html: the verdict failed",
                 driver.find_element(By.ID, "verdict").get_attribute("class") == "verdict failed")


def figures(args, out, driver, checks):
    for name in FIXTURES:
        code, page, stderr = run([args.report_page, os.path.join(args.fixtures, name + ".json")])
        if code != 0:
            sys.exit(f"report_page failed on {name} ({code}): {stderr}")
        with open(out(name + ".html"), "w") as saved:
            saved.write(page)
        check_page(driver, checks, out(name + ".html"), out(name + ".png"))
        check_verdict(driver, checks, out(name + ".html"))
    for name, runs in COMPARISONS.items():
        compare(args, out, name, [os.path.join(args.fixtures, run + ".json") for run in runs])
        check_page(driver, checks, out(name + ".html"), out(name + ".png"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--part", choices=["pages", "figures"], required=True)
    parser.add_argument("--bench", required=True)
    parser.add_argument("--wrong-sum-bench", required=True)
    parser.add_argument("--report-page", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--out-dir", required=True)
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    out = lambda name: os.path.join(args.out_dir, name)
    checks = Checks()
    # A run ended by a signal (a hang guard, a person's Ctrl-C) still quits the browser: left behind,
    # it and its driver would go on listening on loopback ports.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as profile:
        driver = browser(profile)
        try:
            (pages if args.part == "pages" else figures)(args, out, driver, checks)
        finally:
            driver.quit()
    print(f"{checks.passed} passed, {checks.failed} failed")
    sys.exit(1 if checks.failed else 0)


if __name__ == "__main__":
    main()
