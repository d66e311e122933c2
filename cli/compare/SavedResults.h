#pragma once

#include "cli/run/RunErrors.h"

#include <QString>
#include <QStringList>

#include <string>

// This machine's saved runs: JSON reports under $XDG_DATA_HOME/zenthoral/results (~/.local/share where
// the variable is unset or not absolute, as the XDG base directories say).
QString ResultsDirectory();

// Keeps one run's JSON report there, under a new name made of its date; says what failed in errors.
void SaveResult(const std::string& json, RunErrors& errors);

// The saved reports' files, every one whatever its host; the comparison picks this host's.
QStringList SavedResultFiles();
