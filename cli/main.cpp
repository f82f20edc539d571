/*
 * Passes the command line to executer; its result becomes the exit status.
 */
#include "cli/quorvane.h"

int main(int argc, char** argv)
{
    return executer(argc, argv);
}
