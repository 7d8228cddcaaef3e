// ngspice_logscan LOGFILE: see logscan.cpp.
#include "logscan.h"

int main(int argc, char** argv) {
    return ngspice_logscan_main(argc, argv, stdout);
}
