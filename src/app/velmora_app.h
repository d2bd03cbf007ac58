#pragma once

#include <QObject>
#include <QStringList>
#include <QTranslator>
#include <memory>

#include "app/command_line.h"

namespace velmora::media {
struct OwnedMediaServices;
}  // namespace velmora::media
namespace velmora::platform {
class MixerDevice;
class SettingsStore;
}  // namespace velmora::platform
namespace velmora::player {
class MixerVolume;
class StoredSettings;
}  // namespace velmora::player

namespace velmora::app {

class CMainFrame;
class CVelmoraDoc;
class PlayerCore;
class SingleInstance;

// The application object: opens the machine's services (the audio output, the speaker mixer)
// before any window and hands them to the player's engine, makes the main window, view and
// document, processes the command line and reads the playback settings.
class CVelmoraApp : public QObject {
    Q_OBJECT
  public:
    CVelmoraApp();
    ~CVelmoraApp() override;

    // The start-up sequence; false ends the program at once with ExitCode().
    bool InitInstance(const QStringList& arguments);
    int ExitCode() const { return exitCode_; }

    CMainFrame* MainFrame() const { return frame_.get(); }
    CVelmoraDoc* Document() const { return doc_; }
    PlayerCore& Core() const { return *core_; }
    player::StoredSettings& Settings() const { return *settings_; }

  private:
    void OpenMixer();
    bool OnCommand(int id);
    bool PrintFirstFrame(const CommandLineInfo& info);
    void OpenHandedFiles(const QStringList& files);

    std::unique_ptr<platform::SettingsStore> store_;
    std::unique_ptr<player::StoredSettings> settings_;
    // Declared before everything that plays through it or controls it, so that it goes last.
    std::unique_ptr<media::OwnedMediaServices> media_;
    std::unique_ptr<platform::MixerDevice> mixerDevice_;
    std::unique_ptr<player::MixerVolume> mixer_;
    std::unique_ptr<PlayerCore> core_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<CMainFrame> frame_;
    CVelmoraDoc* doc_ = nullptr;
    int exitCode_ = 0;
    QTranslator toolkitTexts_;
};

}  // namespace velmora::app
