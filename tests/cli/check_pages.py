#!/usr/bin/env python3
"""zenthoral-bench's HTML pages as a person's browser shows them: headless Chromium loads each page
from a file, with the network of no use to it, and the checks read what it rendered: no console error,
nothing fetched, each chart with as many series and points as the JSON report holds, the verdict the
report's sums and figures give, every figure of the scaling, throughput and cores tables and of the
comparison's table as the JSON report holds it (and "-" where it holds none), and a screenshot of each
page.

--part=pages: the pages of a full run and of a wrong-sum build's run, and their comparison.
--part=figures: the pages of a short run and of reports made from it (an earlier version's without the
figures added since, busy neighbours, one repeat, a repeat that found the machine busy), and comparisons
of them."""

import argparse
import copy
import json
import os
import re
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

LAG_TARGET_P99_MS = 0.5
# Other processes' load, in cores, above which a measurement was made beside busy neighbours.
BUSY_LOAD = 0.5
# The figures added to the reports after their first version: an earlier report lacks them.
LATER_FIGURES = ("plain_speedup", "vs_plain", "cores_used", "others_load")
# A repeat of the scaling that found the machine busy: its label, and the figures it is without.
MACHINE_BUSY = "the machine was busy"
AGAINST_LONE = ("lone_worker_ms", "first_vs_lone", "last_vs_lone", "speedup", "plain_speedup", "vs_plain")


def run(command):
    done = subprocess.run(command, capture_output=True, text=True, timeout=1800)
    return done.returncode, done.stdout, done.stderr


def name_of(entry):
    return entry["run_name"].split("/process_time")[0]


def measurements(report):
    """name -> {"samples": [entry...], "median"/"q1"/"q3": entry or None, "errors": [...]}, names as
    registered, in the report's order."""
    found = {}
    for entry in report["benchmarks"]:
        row = found.setdefault(name_of(entry), {"samples": [], "median": None, "q1": None, "q3": None, "errors": []})
        if entry.get("error_occurred"):
            row["errors"].append(entry["error_message"])
        elif entry["run_type"] == "iteration":
            row["samples"].append(entry)
        elif entry.get("aggregate_name") in ("median", "q1", "q3"):
            row[entry["aggregate_name"]] = entry
    return found


def value(entry, figure):
    """A figure of one entry; "time" is the measurement's own, which these reports keep in ms."""
    if entry is None:
        return None
    if figure == "time":
        assert entry["time_unit"] == "ms", entry["time_unit"]
        return entry["real_time"]
    return entry.get(figure)


def spread(row, figure):
    """(median, q1, q3) over the samples that hold the figure; the one sample's alone; None without."""
    samples = [entry for entry in row["samples"] if value(entry, figure) is not None]
    if len(samples) == 1:
        return value(samples[0], figure), None, None
    if not samples or value(row["median"], figure) is None:
        return None
    return value(row["median"], figure), value(row["q1"], figure), value(row["q3"], figure)


def median(row, figure):
    found = spread(row, figure)
    return None if found is None else found[0]


def figure_text(row, figure, decimals, with_spread=True):
    """As the page writes a figure: "median [q1, q3]", the median alone from one sample, "-" without."""
    found = None if row is None else spread(row, figure)
    if found is None:
        return "-"
    middle, q1, q3 = found
    text = f"{middle:.{decimals}f}"
    if with_spread and q1 is not None and q3 is not None:
        text += f" [{q1:.{decimals}f}, {q3:.{decimals}f}]"
    return text


def figure_table(rows, first_header, labelled, columns):
    """The table the page must show: header, then a row a (label, measurement). A column is (header,
    figure, decimals, with spread, added later): one added later is left out where no row has it."""
    present = [c for c in columns
               if not c[4] or any(figure_text(rows.get(m), c[1], c[2]) != "-" for _, m in labelled)]
    return [[first_header] + [c[0] for c in present]] + \
        [[label] + [figure_text(rows.get(m), c[1], c[2], c[3]) for c in present] for label, m in labelled]


SCALING_COLUMNS = [
    ("workers", "workers", 0, False, False),
    ("first completion, ms", "first_completion_ms", 1, True, False),
    ("last completion, ms", "time", 1, True, False),
    ("first / lone", "first_vs_lone", 2, True, False),
    ("last / lone", "last_vs_lone", 2, True, False),
    ("speed-up", "speedup", 2, True, False),
    ("plain threads' speed-up", "plain_speedup", 2, True, True),
    ("vs plain", "vs_plain", 2, True, True),
]
PROGRAM_SERIES = "the program"
PLAIN_SERIES = "plain threads: the machine's own ideal"
BOUND_SERIES = "linear to the cores, then flat"


def expected_scaling(rows):
    presses = [(name.split(":", 1)[1], name) for name in rows if name.startswith("Scaling/Presses:")]
    return figure_table(rows, "presses", presses, SCALING_COLUMNS) if presses else None


def expected_throughput(rows):
    labelled = []
    if "Throughput/OneThread" in rows:
        labelled.append(("one thread", "Throughput/OneThread"))
    if "Throughput/AllThreads" in rows:
        threads = median(rows["Throughput/AllThreads"], "plain_threads")
        labelled.append(("all threads" if threads is None else f"all {threads:.0f} threads", "Throughput/AllThreads"))
    return figure_table(rows, "threads", labelled, [("sums per second", "sums_per_second", 2, True, False),
                                                    ("vs one thread", "vs_one_thread", 2, True, False)]) \
        if labelled else None


def busy(rows):
    """The measurements made beside busy neighbours, with the others' load as the page names it."""
    return {name: f"{median(row, 'others_load'):.2f}" for name, row in rows.items()
            if median(row, "others_load") is not None and median(row, "others_load") > BUSY_LOAD}


def expected_left_out(rows):
    """The lines under the scaling table for the press counts with repeats that found the machine busy."""
    lines = []
    for name, row in rows.items():
        marked = sum(entry.get("label") == MACHINE_BUSY for entry in row["samples"])
        if name.startswith("Scaling/Presses:") and marked:
            count = name.split(":", 1)[1]
            lines.append(f"{count} {'press' if count == '1' else 'presses'}: {marked} of {len(row['samples'])} "
                         "repeats left out of the figures against the lone worker: the machine was busy, a "
                         "speed-up beyond the cores allowed.")
    return lines


def expected_load(rows):
    measured = [(name, name) for name, row in rows.items()
                if median(row, "cores_used") is not None or median(row, "others_load") is not None]
    if not measured:
        return None
    table = figure_table(rows, "measurement", measured, [("cores used", "cores_used", 2, True, False),
                                                         ("other processes' load, cores", "others_load", 2, True, False)])
    table[0].append("neighbours")
    beside = busy(rows)
    for line, (name, _) in zip(table[1:], measured):
        load = median(rows[name], "others_load")
        line.append("-" if load is None else "busy" if name in beside else "quiet")
    return table


def expected_report_charts(report):
    rows = measurements(report)
    scaling = [name for name in rows if name.startswith("Scaling/Presses:") and median(rows[name], "speedup") is not None]
    lag = [name for name in rows if name.startswith("Lag/") and median(rows[name], "p99_ms") is not None]
    charts = {}
    plain = [name for name in rows if name.startswith("Scaling/Presses:") and median(rows[name], "plain_speedup") is not None]
    if scaling:
        # the measured curve, the plain loop's measured beside it where the report holds it, and the
        # ideal: the origin, the cores allowed, the last worker count
        charts["chart-scaling"] = [len(scaling)] + ([len(plain)] if plain else []) + [3]
    if lag:
        charts["chart-lag"] = [len(lag)] * 3
    return charts


def expected_compare_charts(reports):
    """One curve a run; one bar series a run, with a bar for each load it measured, where any run did."""
    charts = {"chart-scaling": []}
    lags = []
    for report in reports:
        rows = measurements(report)
        charts["chart-scaling"].append(
            len([n for n in rows if n.startswith("Scaling/Presses:") and median(rows[n], "speedup") is not None]))
        lags.append(len([n for n in rows if n.startswith("Lag/") and median(rows[n], "p99_ms") is not None]))
    if any(lags):
        charts["chart-lag"] = lags
    return charts


def vs_plain_rows(rows):
    """Worker count -> scaling row, of the rows with a speed-up against the plain loop's."""
    return {round(median(row, "workers")): name for name, row in rows.items()
            if name.startswith("Scaling/Presses:") and median(row, "workers") is not None
            and median(row, "vs_plain") is not None}


def expected_compare_columns(reports):
    """header -> {run label: cell} of the comparison's throughput and vs-plain columns; a column no run
    has a figure for is not there. Vs plain is taken at the largest worker count every run that has it
    measured."""
    runs = {label: measurements(report) for label, report in reports.items()}
    columns = {}
    throughput = {label: median(rows["Throughput/AllThreads"], "sums_per_second")
                  if "Throughput/AllThreads" in rows else None for label, rows in runs.items()}
    if any(v is not None for v in throughput.values()):
        columns["throughput, all threads, sums/s"] = {
            label: "-" if v is None else f"{v:.2f}" for label, v in throughput.items()}
    common = None
    for rows in runs.values():
        counts = set(vs_plain_rows(rows))
        if counts:
            common = counts if common is None else common & counts
    if common is not None:
        workers = max(common) if common else None
        header = f"vs plain ({workers} workers)" if workers else "vs plain (no worker count in common)"
        cells = {}
        for label, rows in runs.items():
            row = vs_plain_rows(rows).get(workers)
            cells[label] = "-" if row is None else f"{median(rows[row], 'vs_plain'):.2f}"
        columns[header] = cells
    return columns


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


TABLE_ROWS = """return [...document.querySelectorAll(arguments[0])].map(table =>
    [...table.rows].map(row => [...row.cells].map(cell => cell.textContent)));"""


def check_table(checks, what, tables, expected):
    """tables: every table the selector found; expected: the one table it must be, or None for none."""
    if expected is None:
        checks.check(f"{what}: not shown", not tables, str(tables))
        return
    if not checks.check(f"{what}: one table", len(tables) == 1, f"{len(tables)} tables"):
        return
    table = tables[0]
    checks.check(f"{what}: the header", table[:1] == expected[:1], f"{table[:1]} != {expected[:1]}")
    checks.check(f"{what}: a row a measurement", [r[0] for r in table[1:]] == [r[0] for r in expected[1:]],
                 f"{[r[0] for r in table[1:]]} != {[r[0] for r in expected[1:]]}")
    for shown, wanted in zip(table[1:], expected[1:]):
        checks.check(f"{what}, {wanted[0]}: the figures", shown == wanted, f"{shown} != {wanted}")


def check_figures(driver, checks, page, report):
    """The report page's scaling, throughput and cores tables hold the report's figures under the right
    headers, the section without its figures is not there, and the scaling chart's series are named."""
    driver.get("file://" + page)
    name = os.path.basename(page)
    rows = measurements(report)
    load_table = expected_load(rows)
    for section, expected in [("scaling", expected_scaling(rows)), ("throughput", expected_throughput(rows)),
                              ("load", load_table)]:
        check_table(checks, f"{name} {section} table", driver.execute_script(TABLE_ROWS, f"table.{section}"), expected)
        headings = driver.find_elements(By.ID, section)
        checks.check(f"{name}: the {section} section", len(headings) == (expected is not None), str(len(headings)))
    left_out = [p.text for p in driver.find_elements(By.CSS_SELECTOR, "p.left-out")]
    wanted_left_out = expected_left_out(rows)
    checks.check(f"{name}: the repeats left out, counted", left_out == wanted_left_out,
                 f"{left_out} != {wanted_left_out}")
    if load_table is not None:
        summary = driver.find_element(By.ID, "busy-neighbours").text
        beside = busy(rows)
        named = {n for n in rows if f"{n} (" in summary}
        checks.check(f"{name}: the busy neighbours named, and only they", named == set(beside), summary)
        for measurement, load in beside.items():
            checks.check(f"{name}: {measurement}'s load named", f"{measurement} ({load} cores busy" in summary, summary)
        checks.check(f"{name}: a quiet machine said so", bool(beside) != summary.startswith("No measurement"),
                     summary)

    # The verdict holds the lowest speed-up against the plain loop's as the scaling table shows it.
    ratios = [median(row, "vs_plain") for n, row in rows.items()
              if n.startswith("Scaling/Presses:") and median(row, "vs_plain") is not None]
    target = driver.execute_script(TABLE_ROWS, "table.targets")[0]
    lowest = [line for line in target if line[0] == "Speed-up against the plain loop's, lowest"]
    wanted = [f"{min(ratios):.2f}", ">= 0.97", "met" if min(ratios) >= 0.97 else "MISSED"] if ratios \
        else ["-", ">= 0.97", "not measured"]
    checks.check(f"{name}: the plain-loop target", [line[1:] for line in lowest] == [wanted], f"{lowest} != {wanted}")

    figures = driver.find_elements(By.ID, "chart-scaling")
    if not figures:
        return
    plain = {round(median(row, "workers")): median(row, "plain_speedup") for n, row in rows.items()
             if n.startswith("Scaling/Presses:") and median(row, "plain_speedup") is not None}
    series = [PROGRAM_SERIES] + ([PLAIN_SERIES] if plain else []) + [BOUND_SERIES]
    data = driver.execute_script(TABLE_ROWS, "#chart-scaling table.chart-data")[0]
    checks.check(f"{name} chart-scaling: the series named", data[0] == ["workers"] + series, str(data[0]))
    svg = figures[0].find_element(By.CSS_SELECTOR, "svg")
    legend = svg.get_attribute("textContent")
    checks.check(f"{name} chart-scaling: the legend names each series whole", all(s in legend for s in series), legend)
    if plain:
        column = series.index(PLAIN_SERIES) + 1
        drawn = {float(line[0]): line[column] for line in data[1:] if line[column] != "-"}
        wanted = {float(workers): f"{speedup:.4g}" for workers, speedup in plain.items()}
        checks.check(f"{name} chart-scaling: the plain loop's points", drawn == wanted, f"{drawn} != {wanted}")
    # The plain loop dashed, the bound dotted: a dash longer than its gap, or shorter.
    dashes = [[float(x) for x in d.split(",")] for d in driver.execute_script(
        "return [...arguments[0].querySelectorAll('[stroke-dasharray]')].map(e => e.getAttribute('stroke-dasharray'))",
        svg)]
    checks.check(f"{name} chart-scaling: the plain loop dashed, the bound dotted",
                 (sum(d[0] > d[1] for d in dashes), sum(d[0] < d[1] for d in dashes)) == (int(bool(plain)), 1),
                 str(dashes))


def check_compare(driver, checks, page, text, reports):
    """The comparison's throughput and vs-plain columns, on the page and in the text, as the reports hold
    them: "-" for a run without the figure, no column where no run has one."""
    driver.get("file://" + page)
    name = os.path.basename(page)
    table = driver.execute_script(TABLE_ROWS, "table.runs")[0]
    # The runs' table: the lines after the first, up to the blank line before the two runs' differences.
    lines = [re.split(r"\s{2,}", line.strip()) for line in text.split("\n\n")[0].splitlines()[1:]]
    expected = expected_compare_columns(reports)
    for where, shown in [("page", table), ("text", lines)]:
        header, body = shown[0], {row[0]: row for row in shown[1:]}
        checks.check(f"{name} {where}: a row a run", sorted(body) == sorted(reports), str(sorted(body)))
        added = [h for h in header if h.startswith(("throughput", "vs plain"))]
        checks.check(f"{name} {where}: the throughput and vs-plain columns", added == list(expected),
                     f"{added} != {list(expected)}")
        for column, cells in expected.items():
            if column not in header:
                continue
            index = header.index(column)
            shown_cells = {label: row[index] for label, row in body.items()}
            checks.check(f"{name} {where}: {column}", shown_cells == cells, f"{shown_cells} != {cells}")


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
        # The toolkit cuts a label too wide for its place short with "...".
        labels = svg.get_attribute("textContent")
        checks.check(f"{name} {chart}: no text cut short", "..." not in labels, labels)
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


def verdict_of(report):
    rows = measurements(report)
    sums_right = not any(row["errors"] for row in rows.values())
    hundred = rows.get("Lag/Workers:100")
    p99 = median(hundred, "p99_ms") if hundred else None
    return sums_right, None if p99 is None else p99 <= LAG_TARGET_P99_MS


# Reports made from a real one, as the page and the comparison must meet them.
def older(report):
    """As a version before the plain loop, the cores used, the others' load and the throughput wrote it."""
    made = copy.deepcopy(report)
    made["benchmarks"] = [{k: v for k, v in entry.items() if k not in LATER_FIGURES}
                          for entry in made["benchmarks"] if not name_of(entry).startswith("Throughput/")]
    return made


def without(report, prefix):
    made = copy.deepcopy(report)
    made["benchmarks"] = [entry for entry in made["benchmarks"] if not name_of(entry).startswith(prefix)]
    return made


def with_loads(report, loads, other):
    """Every measurement's others' load, in each sample and aggregate: loads[name], else other."""
    made = copy.deepcopy(report)
    for entry in made["benchmarks"]:
        if "others_load" in entry:
            entry["others_load"] = loads.get(name_of(entry), other)
    return made


def machine_busy(report, measurement, repeats):
    """As a run whose first repeats of a scaling measurement found the machine busy: marked, and without
    the figures against the lone worker."""
    made = copy.deepcopy(report)
    for entry in made["benchmarks"]:
        if name_of(entry) == measurement and entry["run_type"] == "iteration" \
                and entry.get("repetition_index", 0) < repeats:
            entry["label"] = MACHINE_BUSY
            for figure in AGAINST_LONE:
                entry.pop(figure, None)
    return made


def one_repeat(report):
    made = copy.deepcopy(report)
    made["benchmarks"] = [entry for entry in made["benchmarks"]
                          if entry["run_type"] == "iteration" and entry.get("repetition_index", 0) == 0]
    for entry in made["benchmarks"]:
        entry["repetitions"] = 1
    made["context"]["repeats"] = "1"
    return made


VARIANTS = {
    "as-measured": lambda report: report,
    "older": older,
    "no-throughput": lambda report: without(report, "Throughput/"),
    # Above the threshold, at it (not busy) and below it.
    "busy": lambda report: with_loads(report, {"Scaling/Presses:2": 2.5, "Throughput/AllThreads": 0.51,
                                               "Press": BUSY_LOAD}, 0.1),
    "quiet": lambda report: with_loads(report, {}, 0.0),
    "one-repeat": one_repeat,
    "machine-busy": lambda report: machine_busy(report, "Scaling/Presses:2", 1),
    "one-press-count": lambda report: without(report, "Scaling/Presses:2"),
}
# The runs compared side by side: the largest worker count in common is that of the one press count
# where it is among them, and an older run has no such figure at all.
COMPARISONS = {
    "compare-all-new": ["as-measured", "busy", "one-repeat"],
    "compare-common-count": ["as-measured", "one-press-count", "older"],
    "compare-older": ["older", "no-throughput"],
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--part", choices=["pages", "figures"], required=True)
    parser.add_argument("--bench", required=True)
    parser.add_argument("--wrong-sum-bench", required=True)
    parser.add_argument("--report-page", required=True)
    parser.add_argument("--out-dir", required=True)
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    out = lambda name: os.path.join(args.out_dir, name)
    checks = Checks()
    with tempfile.TemporaryDirectory() as profile:
        driver = browser(profile)
        try:
            (pages if args.part == "pages" else figures)(args, out, driver, checks)
        finally:
            driver.quit()
    print(f"{checks.passed} passed, {checks.failed} failed")
    sys.exit(1 if checks.failed else 0)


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
    report = json.loads(stdout)
    code, stdout, stderr = run([args.wrong_sum_bench, "--repeats=1", "--sections=press,scaling", "--presses=1",
                                "--quiet", "--format=html", "--out=" + out("wrong-sum.json")])
    if code != 1:
        sys.exit(f"the wrong-sum build did not fail ({code}): {stderr}")
    with open(out("wrong-sum.html"), "w") as page:
        page.write(stdout)
    with open(out("report.json"), "w") as saved:
        json.dump(report, saved)
    with open(out("wrong-sum.json")) as saved:
        wrong = json.load(saved)
    text = compare(args, out, "compare", [out("report.json"), out("wrong-sum.json")])

    for name, made in [("report", report), ("wrong-sum", wrong)]:
        check_page(driver, checks, out(name + ".html"), out(name + ".png"), expected_report_charts(made),
                   verdict_of(made))
        check_figures(driver, checks, out(name + ".html"), made)
    check_page(driver, checks, out("compare.html"), out("compare.png"), expected_compare_charts([report, wrong]), None)
    check_compare(driver, checks, out("compare.html"), text, {"report": report, "wrong-sum": wrong})
    # The wrong sum at the top: the failure named there.
    driver.get("file://" + out("wrong-sum.html"))
    errors = driver.find_element(By.ID, "errors").text
    checks.check("wrong-sum.html: the wrong box named at the top", "Thread2Result" in errors, errors)


def figures(args, out, driver, checks):
    # A short run of the sections these figures are of, with two press counts.
    code, stdout, stderr = run([args.bench, "--repeats=3", "--presses=1,2", "--quiet", "--format=json",
                                "--sections=press,scaling,throughput", "--throughput-seconds=0.2"])
    if code != 0:
        sys.exit(f"zenthoral-bench failed ({code}): {stderr}")
    measured = json.loads(stdout)
    reports = {}
    for name, make in VARIANTS.items():
        reports[name] = make(measured)
        with open(out(name + ".json"), "w") as saved:
            json.dump(reports[name], saved)
        code, page, stderr = run([args.report_page, out(name + ".json")])
        if code != 0:
            sys.exit(f"report_page failed on {name} ({code}): {stderr}")
        with open(out(name + ".html"), "w") as saved:
            saved.write(page)
        check_page(driver, checks, out(name + ".html"), out(name + ".png"), expected_report_charts(reports[name]),
                   verdict_of(reports[name]))
        check_figures(driver, checks, out(name + ".html"), reports[name])
    for name, runs in COMPARISONS.items():
        text = compare(args, out, name, [out(run + ".json") for run in runs])
        check_compare(driver, checks, out(name + ".html"), text, {run: reports[run] for run in runs})


if __name__ == "__main__":
    main()
