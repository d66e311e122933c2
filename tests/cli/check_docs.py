"""The documentation agrees with the program: every option that zenthoral-bench --help and compare --help list
has an entry in the manual page's OPTIONS or COMPARE section, every entry there is an option the program takes,
the help names the compare command, its exit codes and where --save keeps the runs, and every option the README's
table and examples use is one the program takes."""
import argparse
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


def readme_options(readme):
    """The options of the README's option table and of its command lines."""
    options = set()
    for line in open(readme):
        if line.startswith("| `-"):
            options |= set(OPTION.findall(line.split("|")[1]))
        elif line.startswith("zenthoral-bench "):
            options |= set(OPTION.findall(line.split("#")[0]))
    return options


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--readme", required=True)
    args = parser.parse_args()
    failures = []

    run_help, run_options = help_options(args.bench)
    _, compare_options = help_options(args.bench, "compare")
    for section, in_help in (("OPTIONS", run_options), ("COMPARE", compare_options)):
        in_page = page_entries(args.page, section)
        for option in sorted(in_help - in_page):
            failures.append(f"{option} is in the help but has no entry in the manual page's {section}")
        for option in sorted(in_page - in_help):
            failures.append(f"the manual page's {section} has {option}, which the program does not take")

    for wanted in ("zenthoral-bench compare", "Exit codes:", "130", "143", "zenthoral/results"):
        if wanted not in run_help:
            failures.append(f"--help does not say '{wanted}'")

    for option in sorted(readme_options(args.readme) - run_options - compare_options):
        failures.append(f"the README uses {option}, which the program does not take")

    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"docs agree: {len(run_options)} options, {len(compare_options)} of compare")


if __name__ == "__main__":
    main()
