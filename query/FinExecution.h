// The end of a run that the program decides itself (help shown, bad option,
// failed check, unreadable file). It carries the exit status up to the
// driver, which returns it from main; nothing else catches it.
#pragma once

struct FinExecution {
    int statut;
};

// Ends the run with the given exit status; its messages are already written.
[[noreturn]] inline void terminer(int statut)
{
    throw FinExecution{statut};
}
