// Under mpirun: the rank given as the first argument fails with the status
// given as the second; every rank must end with that status. With a third
// argument "abort" it fails alone while the others wait for it.
#include <cstdlib>
#include <cstring>

#include "ranks.h"

int main(int argc, char** argv)
{
    Ranks::init(argc, argv);
    const int failing = argc > 1 ? std::atoi(argv[1]) : 1;
    const int status = argc > 2 ? std::atoi(argv[2]) : -1;
    if (argc > 3 && std::strcmp(argv[3], "abort") == 0) {
        if (Ranks::rank() == failing)
            Ranks::abortAll(status, "halo exchange failed");
        Ranks::barrier(); // never completes: rank `failing` does not come
        Ranks::finalize();
        return 0;
    }
    const int mine = Ranks::rank() == failing ? status : 0;
    const int agreed = Ranks::agree(mine, mine ? "out of memory for the fields" : "");
    Ranks::finalize();
    return agreed;
}
