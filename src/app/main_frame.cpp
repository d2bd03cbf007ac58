/*
 * Builds the main window around the view, with menus, status bar and control bar, and routes
 * commands between them. Menu actions, their shortcuts, the control bar's open request and the
 * view's command sink all arrive in OnCommand. It offers an id to the view, then to the document
 * handler, then to the frame's own cases, and last to the application handler. UpdateCommandUI
 * then brings the actions in line with the player's state; it reads both bars, so they have to
 * exist before it first runs.
 */
#include "app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>

#include "app/command_texts.h"
#include "app/ctrl_dlg.h"
#include "app/key_table.h"
#include "app/os_settings_dlg.h"
#include "app/player_core.h"
#include "app/settings_dlg.h"
#include "app/velmora_view.h"
#include "player/stored_settings.h"
#include "player/view_commands.h"
#include "player/view_enable_rules.h"
#include "player/view_window_size.h"

namespace velmora::app {

namespace command = player::command;

// The order of construction matters: the control bar is given the view, and BuildMenus creates
// popup_, which is handed to the view right after. UpdateCommandUI comes last because it reads the
// control bar, the status bar and the actions.
CMainFrame::CMainFrame(PlayerCore& core, player::StoredSettings& settings,
                       player::MixerVolume& mixer)
    : core_(core), settings_(settings) {
    setObjectName("CMainFrame");
    setWindowIcon(QIcon(":/velmora/resources/velmora.svg"));
    setAcceptDrops(true);
    // A context-menu request on the frame itself does nothing; the view has its own menu.
    setContextMenuPolicy(Qt::PreventContextMenu);

    view_ = new CVelmoraView(core_, this);
    view_->SetSettings(&settings_);
    setCentralWidget(view_);

    BuildStatusBar();
    statusBar()->showMessage(QString::fromUtf8(message::kIdle));
    if (!settings_.StatusBarView()) {
        statusBar()->hide();
    }

    ctrlDlg_ = new CCtrlDlg(core_.State(), settings_, mixer, this);
    ctrlDlg_->SetView(view_);
    view_->SetCtrlDlg(ctrlDlg_);
    addToolBar(Qt::TopToolBarArea, ctrlDlg_);
    ctrlDlg_->Initialise();
    connect(ctrlDlg_, &CCtrlDlg::openRequested, this, [this] { OnCommand(command::kOpen); });
    if (!settings_.CtrlDlgView()) {
        ctrlDlg_->hide();
    }

    BuildMenus();
    view_->SetPopupMenu(popup_);
    view_->SetCommandSink([this](int id) { OnCommand(id); });
    SetDocumentTitle(QString());

    connect(&commandUiTimer_, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    // Ten refreshes a second pick up changes that no command announces, such as playback that
    // stops by itself.
    commandUiTimer_.start(100);
    // The desktop's usual first size: three quarters of the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize area = screen != nullptr ? screen->availableGeometry().size() : QSize(853, 640);
    // An available area of 1920 x 1040 gives a window of 1440 x 780. The fallback of 853 x 640
    // gives 639 x 480 after integer division, which the lower bound lifts to 640 x 480.
    resize(std::max(640, area.width() * 3 / 4), std::max(480, area.height() * 3 / 4));
    UpdateCommandUI();
}

CMainFrame::~CMainFrame() = default;

// Creates the one action for an id and registers it in actions_, where Action and UpdateCommandUI
// find it. In the text, the part after the tab is only what the menu displays as the key; the
// working key is the one passed in. Adding the action to the frame as well ties its shortcut to
// this window and not just to the menu.
QAction* CMainFrame::MakeAction(int id, const char* text, const QKeySequence& key) {
    auto* action = new QAction(QString::fromUtf8(text), this);
    action->setObjectName(QString::number(id));
    action->setData(id);
    const CommandText texts = TextForCommand(id);
    action->setStatusTip(texts.prompt);
    action->setToolTip(texts.tip);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    actions_[id] = action;
    addAction(action);
    return action;
}

QAction* CMainFrame::Action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::BuildMenus() {
    // Searches the key table backwards, from command to key. A command without a binding yields an
    // empty sequence, for which MakeAction sets no shortcut.
    auto key = [](int id) {
        for (const KeyBinding& binding : PlayerKeyTable()) {
            if (binding.command == id) {
                return binding.key;
            }
        }
        return QKeySequence();
    };
    QMenuBar* bar = menuBar();
    fileMenu_ = bar->addMenu(QString::fromUtf8("ﾌｧｲﾙ(&F)"));
    fileMenu_->addAction(MakeAction(command::kOpen, "開く(&O)...\tCtrl+O", key(command::kOpen)));
    fileMenu_->addAction(MakeAction(command::kPrint, "印刷(&P)...\tCtrl+P", key(command::kPrint)));
    fileMenu_->addAction(MakeAction(command::kPrintPreview, "印刷ﾌﾟﾚﾋﾞｭｰ(&V)"));
    fileMenu_->addAction(MakeAction(command::kPrintSetup, "ﾌﾟﾘﾝﾀの設定(&R)..."));
    recentSeparator_ = fileMenu_->addSeparator();
    // This disabled entry also marks the place where SetRecentFiles inserts the file entries.
    recentPlaceholder_ = fileMenu_->addAction(QString::fromUtf8("最近使ったﾌｧｲﾙ"));
    recentPlaceholder_->setEnabled(false);
    fileMenu_->addSeparator();
    fileMenu_->addAction(MakeAction(command::kExit, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"));

    QMenu* viewMenu = bar->addMenu(QString::fromUtf8("表示(&V)"));
    QAction* ctrl = MakeAction(command::kToggleCtrlBar, "コントロール(&C)...\tShift+C",
                               key(command::kToggleCtrlBar));
    ctrl->setCheckable(true);
    viewMenu->addAction(ctrl);
    QAction* status = MakeAction(command::kToggleStatusBar, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)");
    status->setCheckable(true);
    viewMenu->addAction(status);

    QMenu* play = bar->addMenu(QString::fromUtf8("操作(&C)"));
    play->addAction(MakeAction(command::kPlay, "再生(&P)..\tP", key(command::kPlay)));
    // The menu's stop item sends the same stop command as the key S and the control bar.
    play->addAction(MakeAction(command::kStop, "停止(&S)...\tS", key(command::kStop)));
    play->addAction(MakeAction(command::kNext, "進む(&N)...\tSpace", key(command::kNext)));
    play->addAction(MakeAction(command::kBack, "戻る(&B)...\tBackSpace", key(command::kBack)));

    QMenu* graphic = bar->addMenu(QString::fromUtf8("ｸﾞﾗﾌｨｯｸ"));
    graphic->addAction(MakeAction(command::kZoom50, "50%(&5)...\t5", key(command::kZoom50)));
    graphic->addAction(MakeAction(command::kZoom100, "100%(&1)...\t1", key(command::kZoom100)));
    graphic->addAction(MakeAction(command::kZoom200, "200%(&2)...\t2", key(command::kZoom200)));
    QAction* full =
        MakeAction(command::kFullScreen, "フルスクリーン(&F)...\tF", key(command::kFullScreen));
    full->setCheckable(true);
    graphic->addAction(full);
    graphic->addAction(MakeAction(command::kEnlarge, "拡大(&B)...\tB", key(command::kEnlarge)));
    graphic->addAction(MakeAction(command::kReduce, "縮小(M)...\tM", key(command::kReduce)));

    QMenu* sound = bar->addMenu(QString::fromUtf8("ｻｳﾝﾄﾞ"));
    sound->addAction(
        MakeAction(command::kVolumeUp, "ボリュウムUP(&U)...\tU", key(command::kVolumeUp)));
    sound->addAction(
        MakeAction(command::kVolumeDown, "ボリュウムDOWN(&D)...\tD", key(command::kVolumeDown)));
    sound->addAction(
        MakeAction(command::kBalanceLeft, "バランス左(&L)...\tL", key(command::kBalanceLeft)));
    sound->addAction(
        MakeAction(command::kBalanceRight, "バランス右(&R)...\tR", key(command::kBalanceRight)));

    QMenu* setup = bar->addMenu(QString::fromUtf8("設定"));
    setup->addAction(MakeAction(command::kSettings, "Velmora設定"));
    setup->addAction(MakeAction(command::kOsSettings, "OS設定"));

    QMenu* help = bar->addMenu(QString::fromUtf8("ﾍﾙﾌﾟ(&H)"));
    help->addAction(MakeAction(command::kAbout, "Velmora のﾊﾞｰｼﾞｮﾝ情報(&A)..."));

    for (QMenu* menu : {fileMenu_, viewMenu, play, graphic, sound, setup, help}) {
        // Refreshing just before a menu opens keeps it from showing a state up to one timer period
        // old.
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    }

    // The view's pop-up menu: the same commands, so the same keys and enable rules.
    popup_ = new QMenu(this);
    popup_->setObjectName("PopupMenu");
    // The pop-up reuses the actions registered above instead of making new ones. Action returns
    // null for an unregistered id, so a command has to be in the menus before it can be listed
    // here.
    popup_->addAction(Action(command::kPlay));
    popup_->addAction(Action(command::kStop));
    popup_->addAction(Action(command::kNext));
    popup_->addAction(Action(command::kBack));
    popup_->addSeparator();
    popup_->addAction(Action(command::kReduce));
    popup_->addAction(Action(command::kZoom100));
    popup_->addAction(Action(command::kEnlarge));
    popup_->addAction(Action(command::kFullScreen));
    connect(popup_, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
}

void CMainFrame::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("59393");
    for (const char* text : {"カナ", "CAP", "NUM", "SCRL"}) {
        auto* pane = new QLabel(QString::fromUtf8(text), bar);
        pane->setObjectName(QString::fromUtf8(text));
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(pane->text()) + 10);
        // Off until a key event tells otherwise.
        pane->setEnabled(false);
        bar->addPermanentWidget(pane);
        // Only the CAP and NUM panes are remembered for eventFilter; the other two stay greyed
        // out.
        if (QString::fromUtf8(text) == "CAP") {
            capsPane_ = pane;
        } else if (QString::fromUtf8(text) == "NUM") {
            numPane_ = pane;
        }
    }
    // On X11 every key event carries the keyboard's state word, with Caps Lock in its lock bit
    // and Num Lock in the second modifier bit; no other desktop here tells the lock states.
    if (QGuiApplication::platformName() == "xcb") {
        // Installed on the application, the filter sees key events for whichever widget has the
        // focus. It uses the two pane pointers without a null test, so it must follow the loop
        // that sets them.
        qApp->installEventFilter(this);
    }
}

void CMainFrame::OnCommand(int id) {
    // Sixteen consecutive ids stand for the recent files, from kRecentFile1 to kRecentFile1 + 15.
    // They go straight to the document handler, and its result is not used.
    if (id >= command::kRecentFile1 && id < command::kRecentFile1 + 16) {
        if (docHandler_) {
            docHandler_(id);
        }
        UpdateCommandUI();
        return;
    }
    if (view_->OnCommand(id)) {
        UpdateCommandUI();
        return;
    }
    // A result of false, or no handler at all, lets the id fall through to the frame's own
    // commands.
    if (docHandler_ && docHandler_(id)) {
        UpdateCommandUI();
        return;
    }
    switch (id) {
        case command::kToggleCtrlBar:
            ToggleCtrlBar();
            break;
        case command::kToggleStatusBar:
            ToggleStatusBar();
            break;
        case command::kSettings:
            OpenSettings();
            break;
        case command::kOsSettings:
            OpenOsSettings();
            break;
        default:
            if (appHandler_) {
                appHandler_(id);
            }
            break;
    }
    UpdateCommandUI();
}

void CMainFrame::UpdateCommandUI() {
    const auto& state = core_.State();
    for (auto& [id, action] : actions_) {
        // The two bar toggles show whether the bar is really visible, so they bypass the player's
        // enable rules.
        if (id == command::kToggleCtrlBar) {
            action->setEnabled(true);
            action->setChecked(ctrlDlg_->isVisible());
            continue;
        }
        if (id == command::kToggleStatusBar) {
            action->setChecked(statusBar()->isVisible());
            continue;
        }
        const player::CommandState ui =
            player::PlayerCommandState(id, core_.Kind(), state.playState, state.fullScreen);
        action->setEnabled(ui.enabled);
        // A click flips the mark of a checkable action before its command runs, so the mark is set
        // again from the real state. setChecked does not emit triggered, so this refresh cannot
        // send a command.
        if (action->isCheckable()) {
            action->setChecked(ui.checked);
        }
    }
}

// Replaces the recent-file entries, and shows the placeholder only when the list is empty. The old
// actions are taken out of the menu and deleted here; they are not in actions_, so UpdateCommandUI
// never touches them.
void CMainFrame::SetRecentFiles(const QStringList& files) {
    for (QAction* action : recentActions_) {
        fileMenu_->removeAction(action);
        delete action;
    }
    recentActions_.clear();
    recentPlaceholder_->setVisible(files.isEmpty());
    QAction* before = recentPlaceholder_;
    // Runs backwards because each entry goes in front of the one before it. With files A, B and C,
    // C is placed before the placeholder, B before C and A before B, so the menu reads A, B, C
    // with ids kRecentFile1, + 1 and + 2.
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        QString shown = files[i];
        // A single ampersand would mark an access key and vanish from the displayed name.
        shown.replace('&', "&&");
        auto* action = new QAction(QString("&%1 %2").arg(i + 1).arg(shown), this);
        const int id = command::kRecentFile1 + static_cast<int>(i);
        action->setData(id);
        action->setObjectName(QString::number(id));
        action->setStatusTip(TextForCommand(command::kRecentFile1).prompt);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        fileMenu_->insertAction(before, action);
        before = action;
        recentActions_.insert(recentActions_.begin(), action);
    }
}

void CMainFrame::SetDocumentTitle(const QString& title) {
    const QString shown = title.isEmpty() ? QString::fromUtf8("無題") : title;
    setWindowTitle(shown + " - Velmora");
}

namespace {

// The smallest window fitted to content: room for the menu bar and the control bar's buttons.
constexpr int kMinimumWidth = 480;
constexpr int kMinimumHeight = 360;

}  // namespace

void CMainFrame::FitToContent(int contentWidth, int contentHeight) {
    const QScreen* shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (shownOn == nullptr) {
        return;
    }
    if (layout() != nullptr) {
        // Applies any pending layout change first; otherwise the view's size could be out of date
        // and the space around it measured wrongly.
        layout()->activate();
    }
    // Around the view: menu, bars and borders; around the window: the window manager's frame.
    const QSize chrome = size() - View()->size();
    const QSize decoration = frameGeometry().size() - geometry().size();
    const QRect area = shownOn->availableGeometry();
    // The content size excludes the bars and the resulting size excludes the window manager's
    // frame, so the bars are passed separately and the frame is taken off the available area
    // beforehand.
    const player::WindowSize fitted = player::FittedWindowSize(
        contentWidth, contentHeight, {chrome.width(), chrome.height()},
        {area.width() - decoration.width(), area.height() - decoration.height()},
        {kMinimumWidth, kMinimumHeight}, {width(), height()});
    resize(fitted.width, fitted.height);
    // move places the outer frame, so the decoration counts in the centring. With an area of 1920
    // x 1040 at the origin, a decoration of 10 x 40 and a fitted size of 800 x 600, the window
    // lands at 555, 200.
    move(area.x() + (area.width() - decoration.width() - fitted.width) / 2,
         area.y() + (area.height() - decoration.height() - fitted.height) / 2);
}

// The choice is written to the settings, which the constructor reads to decide whether the bar
// starts hidden.
void CMainFrame::ToggleStatusBar() {
    if (statusBar()->isVisible()) {
        settings_.SetStatusBarView(false);
        statusBar()->hide();
    } else {
        settings_.SetStatusBarView(true);
        statusBar()->show();
    }
}

void CMainFrame::ToggleCtrlBar() {
    if (ctrlDlg_->isVisible()) {
        settings_.SetCtrlDlgView(false);
        ctrlDlg_->hide();
    } else {
        settings_.SetCtrlDlgView(true);
        // A bar that floated comes back docked in its default place.
        ctrlDlg_->DockDefault();
        ctrlDlg_->show();
    }
}

void CMainFrame::OpenSettings() {
    // exec returns only when the dialog is closed, so it can live on the stack. Its own event loop
    // keeps the frame's timer running meanwhile.
    CSettingsDlg dialog(core_, settings_, this);
    dialog.exec();
}

void CMainFrame::OpenOsSettings() {
    COsSettingsDlg dialog(this);
    dialog.exec();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // The state word is a set of bits: 0x12 lights both panes, 0x10 only NUM and 0x00 neither.
        // The event is passed on in every case, so watching the locks swallows no key.
        const quint32 state = static_cast<QKeyEvent*>(event)->nativeModifiers();
        constexpr quint32 kLockMask = 0x02;
        constexpr quint32 kNumLockMask = 0x10;
        capsPane_->setEnabled((state & kLockMask) != 0);
        numPane_->setEnabled((state & kNumLockMask) != 0);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::event(QEvent* event) {
    // With no command under the pointer the message pane says that the player is ready.
    if (event->type() == QEvent::StatusTip &&
        static_cast<QStatusTipEvent*>(event)->tip().isEmpty()) {
        // Returning true keeps the base class from replacing this text with the empty tip. Tips
        // that are not empty go to the base class, which shows the prompt set in MakeAction.
        statusBar()->showMessage(QString::fromUtf8(message::kIdle));
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        // Without acceptance here Qt would not deliver the drop. Any URL is enough at this point;
        // OnDropFiles sorts out which ones are local.
        event->acceptProposedAction();
    }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    OnDropFiles(event->mimeData()->urls());
}

// Keeps the local files in the order they were dropped and skips other URLs. If none is left, the
// handler is not called, so it never receives an empty list.
void CMainFrame::OnDropFiles(const QList<QUrl>& urls) {
    QStringList files;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            files << url.toLocalFile();
        }
    }
    if (dropHandler_ && !files.isEmpty()) {
        dropHandler_(files);
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The full-screen window is a top-level window without a parent, so closing the frame would
    // not take it along. It has to go first, or it could remain on the screen and keep the
    // application running.
    if (view_->InFullScreen()) {
        view_->FullScreenOff(false);
    }
    QMainWindow::closeEvent(event);
}

}  // namespace velmora::app
