#pragma once

#include <QKeySequence>
#include <vector>

namespace velmora::app {

// The player's key table: the keys of the menus and of the full-screen window.
struct KeyBinding {
    QKeySequence key;
    int command;
};

const std::vector<KeyBinding>& PlayerKeyTable();
// The command of a key press, or 0.
int CommandForKey(const QKeySequence& key);

}  // namespace velmora::app
