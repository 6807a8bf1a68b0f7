/*
 * Hands the arguments to kovra_main and returns its exit status.
 */
#include "driver/driver.h"

int main(int argc, char** argv)
{
    return kovra_main(argc, argv);
}
