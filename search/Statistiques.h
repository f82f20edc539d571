// The -stat report: intermediate metabolites and reactions per level.
#pragma once

class Recherche;

// Prints on standard error, level by level, the different and total counts
// of forward products and of backward substrates and inhibitor names ("H2O"
// never counted), then the reaction counts. False when standard error could
// not take the report (a full device, a closed descriptor).
bool comptage_metabolites_intermediaires(Recherche& recherche);
