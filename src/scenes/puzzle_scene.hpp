// The silhouette puzzle scenes puzzle1 to puzzle7: one template played on each scene's tables.
// Characters arrive one at a time in a random order, the child drags each onto its silhouette,
// where it snaps and plays its action and sound; when all are placed the celebration follows.
#pragma once

#include <vector>

namespace game {

// The order of arrival: 1 to n, shuffled backward (for i from n down to 2, swap entry i with a
// random entry from 1 to i), so every order is equally likely.
std::vector<int> drawArrivalOrder(int n);

}  // namespace game
