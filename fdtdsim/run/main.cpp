#include "driver.h"

#include "ranks.h"
#include "stoprequest.h"

int main(int argc, char** argv)
{
    // Ctrl-C and SIGTERM stop the run after its current batch; a second
    // one ends the process at once.
    installStopHandlers();
    // Under mpirun one process per slab of the grid; alone, one process.
    Ranks::init(argc, argv);
    const int status = fdtdMain(argc, argv);
    Ranks::finalize();
    return status;
}
