#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace velmora::player {
class StoredSettings;
}

namespace velmora::app {

class PlayerCore;

// The frame time read from its field: a whole number of 1 ... 3600000 ms, else the message that
// refuses it.
struct FrameTimeInput {
    bool accepted = false;
    uint32_t value = 0;
    QString message;
};
FrameTimeInput ReadFrameTime(const QString& text);

// The player settings: looping, the slideshow's time per picture and its subfolder option.
class CSettingsDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr uint32_t kMinFrameTime = 1;
    static constexpr uint32_t kMaxFrameTime = 3600000;

    CSettingsDlg(PlayerCore& core, player::StoredSettings& settings, QWidget* parent);

    void accept() override;

    // The dialog's fields, as the data exchange keeps them.
    bool loop = false;
    bool includeSubfolders = false;
    uint32_t frameTime = 0;

  private:
    PlayerCore& core_;
    player::StoredSettings& settings_;
    QCheckBox* loopBox_;
    QCheckBox* subfolderBox_;
    QLineEdit* frameTimeField_;
    QComboBox* scalingBox_;
};

}  // namespace velmora::app
