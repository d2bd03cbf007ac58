/*
 * Looks up the prompt and the tip of a command or control id in one fixed table and splits the
 * stored string at its line break. Commands and the control bar's widgets go through the same
 * lookup, so an id can have just one text.
 */
#include "app/command_texts.h"

#include <map>

namespace velmora::app {

namespace {

// Ids of the control bar's fields and sliders share this table with the commands.
const std::map<int, const char*>& StringTable() {
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static const std::map<int, const char*> table = {
        {57601, "既存のファイルを開く\n開く"},
        {57606, "プリンタや印刷オプションを変更します。\nプリンタの設定"},
        {57607, "表示中の画像を印刷します。\n印刷"},
        {57609, "印刷イメージを表示します。\n印刷ﾌﾟﾚﾋﾞｭｰ"},
        {57616, "このファイルを開きます。\n"},
        {57665, "アプリケーションを終了します。\n終了"},
        {57664, "プログラムの情報とバージョンを表示します。\nバージョン情報"},
        {59393, "ステータス バーの 表示/非表示\nステータス バー"},
        {129, "コントロールバーの 表示/非表示\nコントロールバー"},
        {143, "Windows全般に渡る設定\nOS設定"},
        {144, "アプリケーションの設定\nVelmora設定"},
        {1037, "戻ります。\n戻ります。(BackSpace)"},
        {1039, "進みます。\n進みます。(Space)"},
        {1040, "再生します。\n再生します。(P)"},
        {1041, "再生を停止します。\n再生を停止します。(S)"},
        {1032, "拡張オプション\n拡張オプション"},
        {1014, "倍率を指定/表示します。\n倍率を指定/表示します。"},
        {1016, "画像の幅を表示します。\n画像の幅を表示します。"},
        {1020, "画像の高さを表示します。\n画像の高さを表示します。"},
        {1022, "現在の画像の番号や時間の位置を指定\n現在の画像の番号や時間の位置を指定"},
        {1038, "現在の画像の番号や時間の位置を指定\n現在の画像の番号や時間の位置を指定"},
        {1001, "音量\n音量"},
        {1024, "音量を指定します。\n音量を指定します。"},
        {1003, "音声左右バランス\n音声左右バランス"},
        {1026, "音声左右のバランスを指定します。\n音声左右のバランスを指定します。"},
        {32773, "画像サイズを拡大します。\n拡大"},
        {32775, "画像サイズを縮小します。\n縮小"},
        {32776, "画像を等倍で表示します。\n100%"},
        {32777, "画像を半分の大きさで表示します。\n50%"},
        {32778, "画像を2倍の大きさで表示します。\n200%"},
        {32781, "音量を上げます。\nボリュウムUP"},
        {32782, "音量を下げます。\nボリュウムDOWN"},
        {32783, "音声を左に寄せます。\nバランス左"},
        {32784, "音声を右に寄せます。\nバランス右"},
        {32787, "フルスクリーンモードにします。\nフルスクリーン"},
    };
    return table;
}

}  // namespace

CommandText TextForCommand(int id) {
    const auto& table = StringTable();
    auto it = table.find(id);
    // An unknown id gives two empty strings, so a caller can set them without a check.
    if (it == table.end()) {
        return {};
    }
    const QString text = QString::fromUtf8(it->second);
    // The line break belongs to neither half. An entry that ends with it, such as 57616, has a
    // prompt and an empty tip.
    const qsizetype split = text.indexOf('\n');
    if (split < 0) {
        return {text, QString()};
    }
    return {text.left(split), text.mid(split + 1)};
}

}  // namespace velmora::app
