#pragma once

#include <algorithm>
#include <type_traits>
#include <vector>

namespace velmora::scene {

// Orders items by key as an exchange sort does: for each place in turn, every later item whose key
// is smaller is swapped into it. Items of equal keys end in the order those swaps leave, which is
// part of what a picture sequence shows, so no other sort may stand in for it where keys repeat.
// Where the order of equal keys cannot come into it the same answer is found without the
// quadratic walk: keys already in order see no swap, and distinct keys have one order only.
template <typename Item, typename KeyOf>
void ExchangeOrder(std::vector<Item>& items, KeyOf keyOf) {
    const auto ascending = [&](const Item& a, const Item& b) { return keyOf(a) < keyOf(b); };
    if (std::is_sorted(items.begin(), items.end(), ascending))
        return;
    std::vector<std::invoke_result_t<KeyOf&, const Item&>> keys;
    keys.reserve(items.size());
    for (const Item& item : items)
        keys.push_back(keyOf(item));
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) == keys.end()) {
        std::sort(items.begin(), items.end(), ascending);
        return;
    }
    for (size_t j = 0; j < items.size(); ++j) {
        for (size_t k = j + 1; k < items.size(); ++k) {
            if (keyOf(items[k]) < keyOf(items[j]))
                std::swap(items[j], items[k]);
        }
    }
}

}  // namespace velmora::scene
