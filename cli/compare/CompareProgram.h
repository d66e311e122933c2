#pragma once

// zenthoral-bench compare: the JSON reports of earlier runs side by side, as a table on standard output
// and, with --out, as an HTML page. Measures nothing. argv[0] is "compare".
int RunCompareProgram(int argc, char** argv);
