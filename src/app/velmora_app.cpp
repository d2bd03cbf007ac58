#include "app/velmora_app.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/about_dlg.h"
#include "app/command_texts.h"
#include "app/ctrl_dlg.h"
#include "app/main_frame.h"
#include "app/message_box.h"
#include "app/player_core.h"
#include "app/qsettings_store.h"
#include "saver/environment_audio.h"
#include "app/single_instance.h"
#include "app/splash_window.h"
#include "app/velmora_doc.h"
#include "app/velmora_view.h"
#include "media/media_services.h"
#include "platform/mixer_device.h"
#include "player/mixer_volume.h"
#include "player/stored_settings.h"
#include "player/view_commands.h"

namespace velmora::app {

namespace command = player::command;

CVelmoraApp::CVelmoraApp()
    : store_(std::make_unique<QSettingsStore>()),
      settings_(std::make_unique<player::StoredSettings>(*store_)) {}

void CVelmoraApp::OpenMixer() {
    media_ = std::make_unique<media::OwnedMediaServices>(screensaver::OpenEnvironmentAudioOutput());
    const char* mixerChoice = std::getenv("VELMORA_MIXER");
    const bool softwareOnly =
        screensaver::OnContinuousIntegration() ||
        (mixerChoice != nullptr && std::string_view(mixerChoice) == "software");
    mixerDevice_ = platform::OpenMixerDevice(*media_->output, softwareOnly);
    mixer_ = mixerDevice_
                 ? std::make_unique<player::MixerVolume>(*mixerDevice_, media::MidiOutCount())
                 : std::make_unique<player::MixerVolume>();
    // The players go by the speaker mixer's counts: no mixer, no sound; no MIDI output, no MIDI.
    media_->services.devices.mixerCount = mixer_->mixerCount;
    media_->services.devices.midiOutCount = mixer_->midiOutCount;
}

CVelmoraApp::~CVelmoraApp() {
    // The window (and with it the view, which unloads the medium) goes before the engine.
    frame_.reset();
    core_.reset();
}

bool CVelmoraApp::InitInstance(const QStringList& arguments) {
    // The player speaks Japanese; the toolkit's own dialogs (files, printing) do so too.
    if (toolkitTexts_.load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&toolkitTexts_);
    }
    const CommandLineInfo info = ParseCommandLine(arguments);
    if (!info.error.isEmpty()) {
        ShowMessage(nullptr, QString::fromUtf8(message::kOpenFailed) + "\n" + info.error);
        exitCode_ = 1;
        return false;
    }
    if (info.action == CommandLineInfo::Action::PrintHelp ||
        info.action == CommandLineInfo::Action::PrintVersion) {
        std::fputs((info.action == CommandLineInfo::Action::PrintHelp ? CommandLineHelpText()
                                                                      : VersionText())
                       .toLocal8Bit()
                       .constData(),
                   stdout);
        exitCode_ = 0;
        return false;
    }
    const bool opening = info.action == CommandLineInfo::Action::FileOpen ||
                         info.action == CommandLineInfo::Action::FileNew ||
                         info.action == CommandLineInfo::Action::FileDde;
    if (opening) {
        instance_ = std::make_unique<SingleInstance>();
        if (!instance_->Acquire()) {
            QStringList files;
            if (!info.fileName.isEmpty()) {
                files << info.fileName;
            }
            if (instance_->HandOver(files)) {
                exitCode_ = 0;
                return false;
            }
        }
    }

    // Only a player that stays opens the sound card: a hand-over to the running one does not.
    OpenMixer();
    core_ = std::make_unique<PlayerCore>(media_->services);
    core_->Engine().Scene().context.Random().Seed(
        static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        core_->SetScreenSize(screen->geometry().width(), screen->geometry().height());
    }
    core_->State().pictureFrameTime = 1000;
    core_->SetIncludeSubfolders(settings_->GraphicFilesSubFolder());

    frame_ = std::make_unique<CMainFrame>(*core_, *settings_, *mixer_);
    doc_ = new CVelmoraDoc(*core_, *settings_, *frame_);
    frame_->SetApplicationHandler([this](int id) { return OnCommand(id); });
    if (instance_) {
        // Queued: the request is answered (and its connection closed) before an open that may
        // show a box and wait for the user; the caller must not wait on that box, and the
        // request must not be served from inside it.
        connect(instance_.get(), &SingleInstance::filesReceived, this,
                &CVelmoraApp::OpenHandedFiles, Qt::QueuedConnection);
        connect(instance_.get(), &SingleInstance::activateRequested, this, [this] {
            frame_->raise();
            frame_->activateWindow();
        });
    }

    doc_->OnNewDocument();
    switch (info.action) {
        case CommandLineInfo::Action::FileOpen:
            frame_->show();
            // A file that cannot be shown has been explained to the user; the player stays, empty,
            // so that another file can be opened.
            if (doc_->OpenDocumentFile(info.fileName)) {
                const auto& state = core_->State();
                frame_->FitToContent(static_cast<int>(state.contentWidth * state.zoom),
                                     static_cast<int>(state.contentHeight * state.zoom));
            }
            break;
        case CommandLineInfo::Action::FilePrint:
        case CommandLineInfo::Action::FilePrintTo:
            exitCode_ = PrintFirstFrame(info) ? 0 : 1;
            return false;
        case CommandLineInfo::Action::AppUnregister:
            // The desktop registration belongs to the installed files; nothing is kept here.
            return false;
        default:
            break;
    }
    frame_->show();
    frame_->update();
    // Shown after the main window, so that it is above it on desktops without a window manager.
    if (info.showSplash) {
        CSplashWnd::ShowSplashScreen(frame_.get());
    }

    core_->State().pictureFrameTime = settings_->GraphicFrameTime();
    core_->State().loop = settings_->PlayLoopFlag();
    return true;
}

void CVelmoraApp::OpenHandedFiles(const QStringList& files) {
    for (const QString& file : files) {
        doc_->OpenDocumentFile(file);
    }
    frame_->raise();
    frame_->activateWindow();
}

bool CVelmoraApp::PrintFirstFrame(const CommandLineInfo& info) {
    if (!doc_->OpenDocumentFile(info.fileName)) {
        return false;
    }
    QPrinter& printer = frame_->View()->Printer();
    if (info.action == CommandLineInfo::Action::FilePrintTo) {
        const QPrinterInfo named = QPrinterInfo::printerInfo(info.printerName);
        if (!named.isNull()) {
            printer.setPrinterName(info.printerName);
        } else if (info.printerName.endsWith(".pdf", Qt::CaseInsensitive)) {
            // A printer name that is a PDF file name prints into that file.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(info.printerName);
        } else {
            ShowMessage(frame_.get(), QString::fromUtf8(message::kNoPrinter));
            return false;
        }
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
        ShowMessage(frame_.get(), QString::fromUtf8(message::kNoPrinter));
        return false;
    }
    frame_->View()->resize(frame_->View()->size());
    frame_->View()->OnPrint(printer);
    return true;
}

bool CVelmoraApp::OnCommand(int id) {
    if (id == command::kAbout) {
        CAboutDlg about(frame_.get());
        about.exec();
        return true;
    }
    if (id == command::kExit) {
        frame_->close();
        return true;
    }
    return false;
}

}  // namespace velmora::app
