// The entry: the command line and its response files fill the word index
// and the file list; then every file is scanned and the report is written.
#pragma once

// The whole run; returns the exit status (failures end the process).
int kovra_main(int argc, char** argv);
