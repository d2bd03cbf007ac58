#pragma once

#include <QString>

namespace velmora::app {

// The status-bar prompt and the tool tip of a command or control id, from the program's string
// table ("prompt\ntip"); empty strings for an id without a text.
struct CommandText {
    QString prompt;
    QString tip;
};

CommandText TextForCommand(int id);

// The fixed texts of the program's messages.
namespace message {
inline constexpr char kCaption[] = "Velmora";
inline constexpr char kIdle[] = "レディ";
inline constexpr char kOpenFailed[] = "ﾄﾞｷｭﾒﾝﾄを開くことに失敗しました。";
inline constexpr char kNotPositiveInteger[] = "正の整数を入力してください。";
inline constexpr char kIntegerRange[] = "%1 から %2 までの整数を入力してください。";
inline constexpr char kEmptyState[] =
    "Velmora Version" VELMORA_VERSION
    "\r\nQuillon(スクリーンセーバ作成ソフト)用プレイヤー\r\nその他フォーマットに"
    "対応のマルチメディアプレイヤーです。";
inline constexpr char kNoPrinter[] = "印刷するにはプリンタが必要です。プリンタを設定してください。";
}  // namespace message

}  // namespace velmora::app
