#include "driver.h"

int main(int argc, char** argv)
{
    return fdtdMain(argc, argv);
}
