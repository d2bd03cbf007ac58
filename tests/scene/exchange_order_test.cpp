#include "scene/exchange_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace velmora::scene {
namespace {

// Each item is (key, place in the input); the order is told by the places.
using Item = std::pair<int32_t, int>;

std::vector<Item> Numbered(const std::vector<int32_t>& keys) {
    std::vector<Item> items;
    for (size_t i = 0; i < keys.size(); ++i)
        items.emplace_back(keys[i], static_cast<int>(i));
    return items;
}

// The rule itself: for each place, every later item of a smaller key is swapped into it.
std::vector<Item> SwappedInTurn(std::vector<Item> items) {
    for (size_t j = 0; j < items.size(); ++j) {
        for (size_t k = j + 1; k < items.size(); ++k) {
            if (items[k].first < items[j].first)
                std::swap(items[j], items[k]);
        }
    }
    return items;
}

// Equal keys end where the swaps leave them (here the two 1s come out reversed), and every short
// way gives the same order as the walk of every pair.
TEST(ExchangeOrder, GivesTheOrderOfSwappingEachSmallerKeyIntoPlace) {
    std::vector<Item> ties = Numbered({2, 1, 1, 0});
    ExchangeOrder(ties, [](const Item& item) { return item.first; });
    EXPECT_EQ(ties, (std::vector<Item>{{0, 3}, {1, 2}, {1, 1}, {2, 0}}));

    std::mt19937 random(7);
    std::vector<std::vector<int32_t>> cases = {
        {}, {5}, {1, 1, 2, 2, 3}, {3, 1, 2, 9, -4}, {4, 4, 3, 3, 2, 2, 1, 1}, {0, 0, 0}};
    for (int32_t range : {3, 50, 1000000}) {
        std::vector<int32_t> keys(200);
        std::uniform_int_distribution<int32_t> draw(0, range);
        for (int32_t& key : keys)
            key = draw(random);
        cases.push_back(keys);
    }
    for (const auto& keys : cases) {
        std::vector<Item> items = Numbered(keys);
        ExchangeOrder(items, [](const Item& item) { return item.first; });
        EXPECT_EQ(items, SwappedInTurn(Numbered(keys))) << keys.size() << " keys";
    }
}

}  // namespace
}  // namespace velmora::scene
