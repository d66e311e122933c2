#pragma once

// zenthoral-bench report FILE: a saved JSON report rendered again, as the run that made it would have
// rendered it (table, JSON, CSV or the HTML page), on standard output and, with --out, into a file.
// Measures nothing. argv[0] is "report".
int RunReportProgram(int argc, char** argv);
