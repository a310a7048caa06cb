// terrain-export's command line as the program reads it, checked and acting
// on nothing: the option table, every number by the one decimal rule, the
// terrain named. main() runs it first; the option fuzzer calls it alone.
#ifndef EXPORT_CLI_H
#define EXPORT_CLI_H

#include <string>

// argv read and checked, the terrain synthesized, no file touched: 0 when
// terrain-export would go on (or print --help or --version), 2 with the
// one-line reason it would refuse with in why.
int checkCommandLine(int argc, char **argv, std::string *why);

#endif
