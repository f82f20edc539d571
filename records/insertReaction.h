// The ordered insertion that fills the levels of the search and the result
// list of the processing (the straightforward twin of ListeOrdonnee).
#pragma once

#include <vector>

class Reaction;

// Ordered insertion into a list kept in non-decreasing order of EC number,
// qualifier, substrate count and product count. The walk passes every stored
// reaction that is "less" than r (equal ones included) and r is refused when
// the reaction just before the stop point equals it.
// Stores a copy of r; false when r was refused as a repeat.
bool insertReaction(std::vector<Reaction>& dst, Reaction& r);
// Stores the address of r; true also when the address is already there.
bool insertReaction(std::vector<Reaction*>& dst, Reaction& r);
// Inserts each address of src in order; returns how many were inserted.
int insertReaction(std::vector<Reaction*>& dst, std::vector<Reaction*>& src);
