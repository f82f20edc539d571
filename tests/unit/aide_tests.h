// What the unit tests share: the process-wide switches put back, a run that
// must end caught with its exit status and its standard error, and the names
// of a list of records.
#pragma once

#include "query/FinExecution.h"
#include "query/Requete.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

inline void remettreInterrupteurs()
{
    interrupteurs = Interrupteurs{};
}

// Runs f, which must end the run; returns its status and what it wrote on
// stderr (-1 when it did not end the run).
template <typename F>
std::pair<int, std::string> fin(F f)
{
    testing::internal::CaptureStderr();
    int statut = -1;
    try {
        f();
    } catch (const FinExecution& e) {
        statut = e.statut;
    }
    return {statut, testing::internal::GetCapturedStderr()};
}

// The names (nom) of the records of a list, in list order: inhibitors of a
// vector or a ListeInhibiteurs, metabolites.
template <typename Liste>
std::vector<std::string> noms(const Liste& liste)
{
    std::vector<std::string> n;
    for (const auto& e : liste)
        n.push_back(e.nom);
    return n;
}
