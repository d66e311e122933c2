"""The documentation agrees with the program: every option that zenthoral-bench --help, compare --help and
report --help list has an entry in the manual page's OPTIONS, COMPARE or REPORT section, every entry there is an option the program takes,
the help names the compare command, its exit codes and where --save keeps the runs, every option the README's and
the manual's (docs/BENCH.md) tables and examples use is one the program takes, and the README's short examples
of each output are what the program writes: its table and compare excerpts are lines of the manual's examples
(which tst_benchreport holds against a real run), its JSON is strict JSON with fields a real run's report has,
and its CSV has a real run's columns."""
import argparse
import csv
import io
import json
import re
import subprocess
import sys

OPTION = re.compile(r"--[a-z][a-z-]*")


def help_options(bench, *command):
    text = subprocess.run([bench, *command, "--help"], capture_output=True, text=True, check=True).stdout
    # An option's line: indented by two, its short form (if any) first, then the long one; a description's
    # continuation lines are indented further.
    return text, {m.group(1) for m in re.finditer(r"^  (?:-[A-Za-z], )?(--[a-z][a-z-]*)", text, re.MULTILINE)}


def page_entries(page, section):
    """The options a section of the manual page gives an entry: the first line after each .TP."""
    text = open(page).read().replace("\\-", "-")
    body = re.search(rf"^\.SH {section}\n(.*?)(?=^\.SH |\Z)", text, re.MULTILINE | re.DOTALL).group(1)
    tags = re.findall(r"^\.TP\n(.*)$", body, re.MULTILINE)
    return {option for tag in tags for option in OPTION.findall(tag)}


def document_options(document):
    """The options of a document's option table and of its command lines."""
    options = set()
    for line in open(document):
        if line.startswith("| `-"):
            options |= set(OPTION.findall(line.split("|")[1]))
        elif line.startswith("zenthoral-bench "):
            options |= set(OPTION.findall(line.split("#")[0]))
    return options


def blocks(document, section=None):
    """The fenced blocks of a document, or of its section of that heading: (the language, the lines inside)."""
    text = open(document).read()
    if section:
        start = text.index(section)
        end = text.find("\n## ", start + 1)
        text = text[start:end if end >= 0 else len(text)]
    found = []
    for match in re.finditer(r"^```(\w*)\n(.*?)^```$", text, re.MULTILINE | re.DOTALL):
        found.append((match.group(1), match.group(2).splitlines()))
    return found


def keys(value, prefix=""):
    """Every key path of a JSON value, a list's entries taken as one."""
    paths = set()
    if isinstance(value, dict):
        for key, inner in value.items():
            paths.add(prefix + key)
            paths |= keys(inner, prefix + key + ".")
    elif isinstance(value, list):
        for inner in value:
            paths |= keys(inner, prefix)
    return paths


def real_run(bench, output_format):
    """A short real run of the press section, as the README's JSON and CSV examples were made."""
    return subprocess.run([bench, "--sections=press", "--repeats=2", "--presses=1", f"--format={output_format}",
                           "--quiet"], capture_output=True, text=True, check=True).stdout


def readme_examples(readme, manual, bench):
    """What the README's examples of the outputs show that the program does not write."""
    failures = []
    manual_lines = {line for _, lines in blocks(manual) for line in lines}
    kinds = set()
    # The companion's section alone: the window program's messages before it are the fresh-root test's.
    for language, lines in blocks(readme, "## zenthoral-bench"):
        if language == "json":
            kinds.add("JSON")
            try:
                example = json.loads("\n".join(lines))
            except ValueError as error:
                failures.append(f"the README's JSON example is not JSON: {error}")
                continue
            for path in sorted(keys(example) - keys(json.loads(real_run(bench, "json")))):
                failures.append(f"the README's JSON example has {path}, which a real report lacks")
        elif lines and lines[0].startswith("name,iterations,"):
            kinds.add("CSV")
            real = list(csv.reader(io.StringIO(real_run(bench, "csv"))))
            rows = list(csv.reader(io.StringIO("\n".join(lines))))
            if rows[0] != real[0]:
                failures.append(f"the README's CSV columns are not a real run's: {real[0]}")
            for row in rows[1:]:
                if len(row) != len(real[0]):
                    failures.append(f"a row of the README's CSV has {len(row)} fields, not {len(real[0])}")
        elif language == "":
            kinds.add("table")
            for line in lines:
                if line not in manual_lines:
                    failures.append(f"the README's example line is in none of the manual's: {line}")
    for kind in ("table", "JSON", "CSV"):
        if kind not in kinds:
            failures.append(f"the README shows no example of the {kind}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--manual", required=True)
    args = parser.parse_args()
    failures = []

    run_help, run_options = help_options(args.bench)
    _, compare_options = help_options(args.bench, "compare")
    _, report_options = help_options(args.bench, "report")
    for section, in_help in (("OPTIONS", run_options), ("COMPARE", compare_options), ("REPORT", report_options)):
        in_page = page_entries(args.page, section)
        for option in sorted(in_help - in_page):
            failures.append(f"{option} is in the help but has no entry in the manual page's {section}")
        for option in sorted(in_page - in_help):
            failures.append(f"the manual page's {section} has {option}, which the program does not take")

    for wanted in ("zenthoral-bench compare", "zenthoral-bench report", "Exit codes:", "130", "143", "zenthoral/results"):
        if wanted not in run_help:
            failures.append(f"--help does not say '{wanted}'")

    for document in (args.readme, args.manual):
        for option in sorted(document_options(document) - run_options - compare_options - report_options):
            failures.append(f"{document} uses {option}, which the program does not take")
    failures += readme_examples(args.readme, args.manual, args.bench)

    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"docs agree: {len(run_options)} options, {len(compare_options)} of compare")


if __name__ == "__main__":
    main()
