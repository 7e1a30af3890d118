#include "driver.h"

#include "ranks.h"

int main(int argc, char** argv)
{
    // Under mpirun one process per slab of the grid; alone, one process.
    Ranks::init(argc, argv);
    const int status = fdtdMain(argc, argv);
    Ranks::finalize();
    return status;
}
