#!/usr/bin/env python3
"""zenthoral-bench's HTML pages as a person's browser shows them: headless Chromium loads each page
from a file, with the network of no use to it, and the checks read what it rendered: no console error,
nothing fetched, each chart with as many series and points as the JSON report holds, the verdict the
report's sums and figures give, and a screenshot of each page."""

import argparse
import json
import os
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

LAG_TARGET_P99_MS = 0.5


def run(command):
    done = subprocess.run(command, capture_output=True, text=True, timeout=1800)
    return done.returncode, done.stdout, done.stderr


def measurements(report):
    """name -> {"samples": [entry...], "median": entry or None, "errors": [...]}, names as registered."""
    found = {}
    for entry in report["benchmarks"]:
        name = entry["run_name"].split("/process_time")[0]
        row = found.setdefault(name, {"samples": [], "median": None, "errors": []})
        if entry.get("error_occurred"):
            row["errors"].append(entry["error_message"])
        elif entry["run_type"] == "iteration":
            row["samples"].append(entry)
        elif entry.get("aggregate_name") == "median":
            row["median"] = entry
    return found


def median(row, figure):
    entry = row["median"] if len(row["samples"]) > 1 else (row["samples"][0] if row["samples"] else None)
    return None if entry is None else entry.get(figure)


def expected_report_charts(report):
    rows = measurements(report)
    scaling = [name for name in rows if name.startswith("Scaling/Presses:") and median(rows[name], "speedup") is not None]
    lag = [name for name in rows if name.startswith("Lag/") and median(rows[name], "p99_ms") is not None]
    charts = {}
    plain = [name for name in scaling if median(rows[name], "plain_speedup") is not None]
    if scaling:
        # the measured curve, the plain loop's measured beside it where the report holds it, and the
        # ideal: the origin, the cores allowed, the last worker count
        charts["chart-scaling"] = [len(scaling)] + ([len(plain)] if plain else []) + [3]
    if lag:
        charts["chart-lag"] = [len(lag)] * 3
    return charts


def expected_compare_charts(reports):
    """One curve a run; one bar series a load, with a bar for each run that measured it."""
    charts = {"chart-scaling": []}
    loads = {}
    for report in reports:
        rows = measurements(report)
        charts["chart-scaling"].append(
            len([n for n in rows if n.startswith("Scaling/Presses:") and median(rows[n], "speedup") is not None]))
        for name in rows:
            if name.startswith("Lag/") and median(rows[name], "p99_ms") is not None:
                loads[name] = loads.get(name, 0) + 1
    if loads:
        charts["chart-lag"] = list(loads.values())
    return charts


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


def check_page(driver, checks, page, screenshot, charts, verdict):
    driver.get("file://" + page)
    name = os.path.basename(page)
    errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
    checks.check(f"{name}: no console error", not errors, str(errors))
    fetched = driver.execute_script("return performance.getEntriesByType('resource').length")
    checks.check(f"{name}: fetches nothing", fetched == 0, f"{fetched} resources")
    external = driver.execute_script(
        "return document.querySelectorAll('script, link, img, iframe, object, embed').length")
    checks.check(f"{name}: needs no other file and no script", external == 0)
    title = driver.title
    checks.check(f"{name}: a title", title.startswith("zenthoral-bench"), title)
    checks.check(f"{name}: tables have headers",
                 driver.execute_script("return [...document.querySelectorAll('table')]"
                                       ".every(t => t.querySelector('th'))"))

    figures = {f.get_attribute("id"): f for f in driver.find_elements(By.CSS_SELECTOR, "figure.chart")}
    checks.check(f"{name}: the charts", sorted(figures) == sorted(charts), f"{sorted(figures)} != {sorted(charts)}")
    for chart, points in charts.items():
        figure = figures.get(chart)
        if figure is None:
            continue
        svg = figure.find_element(By.CSS_SELECTOR, "svg")
        checks.check(f"{name} {chart}: drawn", svg.size["width"] > 300 and svg.size["height"] > 100, str(svg.size))
        checks.check(f"{name} {chart}: a text alternative",
                     bool(svg.get_attribute("aria-labelledby")) and figure.find_elements(By.CSS_SELECTOR, "table th"))
        checks.check(f"{name} {chart}: series", figure.get_attribute("data-series") == str(len(points)),
                     figure.get_attribute("data-series"))
        checks.check(f"{name} {chart}: points", figure.get_attribute("data-points") == ",".join(map(str, points)),
                     f"{figure.get_attribute('data-points')} != {points}")
        # What was drawn: a legend marker for each series; a dot for each measured point of a line,
        # a bar for each value.
        shapes = driver.execute_script("""
            const svg = arguments[0];
            const legend = [...svg.querySelectorAll('rect')].filter(r => r.getAttribute('width') === '7');
            const bars = [...svg.querySelectorAll('rect')].filter(r => +r.getAttribute('width') > 10
                                                                    && +r.getAttribute('width') < 200);
            return [legend.length, svg.querySelectorAll('circle').length, bars.length];""", svg)
        checks.check(f"{name} {chart}: a legend entry for each series", shapes[0] == len(points), str(shapes))
        if figure.get_attribute("data-kind") == "bars":
            checks.check(f"{name} {chart}: a bar for each value", shapes[2] == sum(points), str(shapes))
        else:
            measured = sum(points) - (3 if chart == "chart-scaling" and verdict is not None else 0)
            checks.check(f"{name} {chart}: a dot for each measured point", shapes[1] == measured, str(shapes))

    if verdict is not None:
        summary = driver.find_element(By.ID, "verdict-summary").text
        sums_right, lag_target = verdict
        checks.check(f"{name}: the verdict on the sums", summary.startswith("Every sum right") == sums_right, summary)
        top = driver.execute_script("return document.getElementById('verdict').getBoundingClientRect().top")
        checks.check(f"{name}: the verdict at the top", top < 200, str(top))
        if lag_target is not None:
            row = driver.find_element(By.XPATH, "//table[contains(@class,'targets')]//tr[th[normalize-space()="
                                                "'UI thread lag p99, 100 workers']]")
            checks.check(f"{name}: the lag target", row.text.endswith("met" if lag_target else "MISSED"), row.text)
    driver.save_screenshot(screenshot)
    checks.check(f"{name}: a screenshot", os.path.getsize(screenshot) > 10000)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True)
    parser.add_argument("--wrong-sum-bench", required=True)
    parser.add_argument("--out-dir", required=True)
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    out = lambda name: os.path.join(args.out_dir, name)

    # A full run's page through --out, and a wrong-sum build's page on standard output.
    code, stdout, stderr = run([args.bench, "--repeats=3", "--presses=1,2", "--quiet", "--format=json",
                                "--out=" + out("report.html"), "--out-format=html"])
    if code != 0:
        sys.exit(f"zenthoral-bench failed ({code}): {stderr}")
    report = json.loads(stdout)
    code, stdout, stderr = run([args.wrong_sum_bench, "--repeats=1", "--sections=press,scaling", "--presses=1",
                                "--quiet", "--format=html", "--out=" + out("wrong-sum.json")])
    if code != 1:
        sys.exit(f"the wrong-sum build did not fail ({code}): {stderr}")
    with open(out("wrong-sum.html"), "w") as page:
        page.write(stdout)
    with open(out("report.json"), "w") as copy:
        json.dump(report, copy)
    with open(out("wrong-sum.json")) as copy:
        wrong = json.load(copy)
    code, _, stderr = run([args.bench, "compare", out("report.json"), out("wrong-sum.json"),
                           "--out=" + out("compare.html")])
    if code != 0:
        sys.exit(f"zenthoral-bench compare failed ({code}): {stderr}")

    def verdict_of(report):
        rows = measurements(report)
        sums_right = not any(row["errors"] for row in rows.values())
        hundred = rows.get("Lag/Workers:100")
        p99 = median(hundred, "p99_ms") if hundred else None
        return sums_right, None if p99 is None else p99 <= LAG_TARGET_P99_MS

    checks = Checks()
    with tempfile.TemporaryDirectory() as profile:
        driver = browser(profile)
        try:
            check_page(driver, checks, out("report.html"), out("report.png"), expected_report_charts(report),
                       verdict_of(report))
            check_page(driver, checks, out("wrong-sum.html"), out("wrong-sum.png"), expected_report_charts(wrong),
                       verdict_of(wrong))
            check_page(driver, checks, out("compare.html"), out("compare.png"),
                       expected_compare_charts([report, wrong]), None)
            # The wrong sum at the top: the failure named there.
            driver.get("file://" + out("wrong-sum.html"))
            errors = driver.find_element(By.ID, "errors").text
            checks.check("wrong-sum.html: the wrong box named at the top", "Thread2Result" in errors, errors)
        finally:
            driver.quit()
    print(f"{checks.passed} passed, {checks.failed} failed")
    sys.exit(1 if checks.failed else 0)


if __name__ == "__main__":
    main()
