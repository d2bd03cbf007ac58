#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/fatal.h"
#include "package/applied_environment.h"
#include "package/table_file_recordset.h"
#include "package/work_words.h"
#include "render/display_mode_list.h"

namespace velmora::package {

inline constexpr std::string_view kNoDisplayModeMessage =
    "このパソコンでは動作することが出来ません";
inline constexpr int kNoDisplayModeExitCode = 0;
inline constexpr int32_t kDefaultFrameCount = 1001;
inline constexpr double kDefaultSpeed = 20.0;

// The environment record: frame count, display mode, speed, one-frame-per-tick flag. Opening it
// chooses the display mode among the display's modes (rewriting the record when the Work is
// shown in another mode than authored) and, for the process's section, applies the values.
class EnvironmentSection : public TableFileRecordset {
  public:
    // `processSection`: the section of the Work being loaded, whose values are applied.
    EnvironmentSection(const render::DisplayModeList& modes, bool processSection);

    // Fatal when the display offers no mode at all (exit code 0). Table file exceptions pass.
    std::optional<base::Fatal> Open(const std::filesystem::path& file);

    // Writes the record; the process's section then applies it.
    int Update() override;
    std::string_view TableName() const override { return kEnvironmentTableName; }
    const std::filesystem::path& FilePath() const { return path; }

    // The mode to show the Work in, written into the record; out: content width, height, bits.
    void ChooseDisplayMode(int32_t& width, int32_t& height, int32_t& bits);
    void ApplyDisplayMode(int32_t modeWidth, int32_t modeHeight, int32_t modeBits, int32_t width,
                          int32_t height, int32_t bits);
    // The apply step: speed, ms per frame, last frame, content size, colour bits, flag.
    void Apply();

    int32_t id = 0;
    int32_t frameCount = 0;   // "[フレーム数]"
    std::string displayMode;  // "[画像ピクセル数]"
    std::string speedText;    // "[スピード]"
    int32_t oneFramePerTickFlag = 0;
    std::string author;           // "[製作者]"
    std::string applicationInfo;  // "[アプリケーション情報]"
    std::string unused;           // read and written back, not used

    int scaleToMode = 0;  // the loader sets 1: a Work is scaled to the chosen mode
    double modeScale = 1.0;
    AppliedEnvironment applied;

  private:
    const render::DisplayModeList& modes_;
    std::vector<std::string> modeTexts_;
    bool processSection_;
    bool choosing_ = false;
};

}  // namespace velmora::package
