// The whole run of the program, from the command line to the output files.
#pragma once

class Requete;

// Reads the options from argv[1] on into the query; a missing value or an
// argument that is no option ends the run.
void lectureOptions(Requete& requete, int argc, char** argv);

// The run; returns the exit status. Every failure, expected or not, has been
// reported on standard error as one line when it returns non-zero, except a
// -stat report that standard error itself could not take.
int executer(int argc, char** argv);
