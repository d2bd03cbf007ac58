/*
 * Keeps the single list that ties keys to command ids. The menus search it by command to find
 * their shortcuts, and the full-screen window searches it by key through CommandForKey, so both
 * follow one change here.
 */
#include "app/key_table.h"

#include "player/view_commands.h"

namespace velmora::app {

namespace command = player::command;

const std::vector<KeyBinding>& PlayerKeyTable() {
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const std::vector<KeyBinding> table = {
        {QKeySequence(Qt::Key_1), command::kZoom100},
        {QKeySequence(Qt::Key_2), command::kZoom200},
        {QKeySequence(Qt::Key_5), command::kZoom50},
        {QKeySequence(Qt::Key_B), command::kEnlarge},
        {QKeySequence(Qt::SHIFT | Qt::Key_C), command::kToggleCtrlBar},
        {QKeySequence(Qt::Key_D), command::kVolumeDown},
        {QKeySequence(Qt::Key_F), command::kFullScreen},
        {QKeySequence(Qt::Key_L), command::kBalanceLeft},
        {QKeySequence(Qt::Key_Space), command::kNext},
        {QKeySequence(Qt::Key_M), command::kReduce},
        {QKeySequence(Qt::CTRL | Qt::Key_O), command::kOpen},
        {QKeySequence(Qt::Key_P), command::kPlay},
        {QKeySequence(Qt::CTRL | Qt::Key_P), command::kPrint},
        {QKeySequence(Qt::Key_R), command::kBalanceRight},
        {QKeySequence(Qt::Key_S), command::kStop},
        {QKeySequence(Qt::Key_U), command::kVolumeUp},
        {QKeySequence(Qt::Key_Backspace), command::kBack},
    };
    return table;
}

int CommandForKey(const QKeySequence& key) {
    for (const KeyBinding& binding : PlayerKeyTable()) {
        // The whole combination must match, modifiers included: P alone gives kPlay, Ctrl+P gives
        // kPrint and Shift+P gives 0.
        if (binding.key == key) {
            return binding.command;
        }
    }
    return 0;
}

}  // namespace velmora::app
