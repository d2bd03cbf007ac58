#pragma once

#include <string_view>

namespace velmora::package {

// Words that Works store in the Japanese code page (cp932 bytes), each with its text as a comment.
// Table names, kind words, data tags and the default texts are compared and written byte for byte.

// [オブジェクト　テーブル]
inline constexpr std::string_view kObjectTableName =
    "[\x83I\x83u\x83W\x83"
    "F\x83N\x83g\x81@\x83"
    "e\x81[\x83u\x83\x8B]";
// [ワールド　オブジェクト　テーブル]
inline constexpr std::string_view kWorldTableName =
    "[\x83\x8F\x81[\x83\x8B\x83h\x81@\x83I\x83u\x83W\x83"
    "F\x83N\x83g\x81@\x83"
    "e\x81[\x83u\x83\x8B]";
// [環境変数]
inline constexpr std::string_view kEnvironmentTableName = "[\x8A\xC2\x8B\xAB\x95\xCF\x90\x94]";
// [ワーク スペース環境]
inline constexpr std::string_view kWorkspaceTableName =
    "[\x83\x8F\x81[\x83N \x83X\x83y\x81[\x83X\x8A\xC2\x8B\xAB]";
// 背景 色
inline constexpr std::string_view kBackgroundColourKind =
    "\x94w\x8Ci \x90"
    "F";
// 背景 画像
inline constexpr std::string_view kBackgroundPictureKind = "\x94w\x8Ci \x89\xE6\x91\x9C";
// 背景 動画
inline constexpr std::string_view kBackgroundMovieKind = "\x94w\x8Ci \x93\xAE\x89\xE6";
// 背景 SCR
inline constexpr std::string_view kBackgroundScreenSaverKind = "\x94w\x8Ci SCR";
// 連続画像
inline constexpr std::string_view kSequenceKind =
    "\x98"
    "A\x91\xB1\x89\xE6\x91\x9C";
// 圧縮データ
inline constexpr std::string_view kCompressedDataTag =
    "\x88\xB3\x8Fk\x83"
    "f\x81[\x83^";
// 圧縮CO
inline constexpr std::string_view kCompressedEntryTag = "\x88\xB3\x8FkCO";
// 黒を透明とする,
inline constexpr std::string_view kBlackTransparentWord =
    "\x8D\x95\x82\xF0\x93\xA7\x96\xBE\x82\xC6\x82\xB7\x82\xE9,";
// 製作者名を入力して下さい。
inline constexpr std::string_view kDefaultAuthor =
    "\x90\xBB\x8D\xEC\x8E\xD2\x96\xBC\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82"
    "\xA2\x81"
    "B";
// アプリケーション情報を入力して下さい。
inline constexpr std::string_view kDefaultApplicationInfo =
    "\x83"
    "A\x83v\x83\x8A\x83P\x81["
    "\x83V\x83\x87\x83\x93\x8F\xEE\x95\xF1\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x89\xBA\x82\xB3"
    "\x82\xA2\x81"
    "B";
// 横
inline constexpr std::string_view kWidthMarker = "\x89\xA1";
// 縦
inline constexpr std::string_view kHeightMarker =
    "\x8F"
    "c";
// 色ビット
inline constexpr std::string_view kBitsMarker =
    "\x90"
    "F\x83r\x83"
    "b\x83g";
// 777777777777777vvv157777512755買ってね56757700758vv777777777777777
inline constexpr std::string_view kPackageMarker =
    "777777777777777vvv157777512755\x94\x83\x82\xC1\x82\xC4\x82\xCB"
    "56757700758vv777777777777777";

// Kind words of objects that are not media files.
inline constexpr std::string_view kTextKind = "strings";
inline constexpr std::string_view kClockKind = "watch";

// Settings words of the "[その他データ]" column that are plain ASCII.
inline constexpr std::string_view kSubFolderWord = "SubFolder In,";
inline constexpr std::string_view kAuthoredModeMarker = "OScreenMode";

}  // namespace velmora::package
