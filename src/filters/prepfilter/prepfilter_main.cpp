/*
 * Program entry point; the whole filter runs in `prepfilter_main`.
 */
#include "prepfilter.h"

int main(int argc, char *argv[])
{
    return prepfilter_main(argc, argv);
}
