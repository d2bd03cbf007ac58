/*
 * Builds the control bar and keeps its buttons, fields and sliders in step with the shared
 * playback state, the mixer and the view. A user's change reaches a handler, which updates the
 * state or the mixer, then the partner control, and for frames and zoom the view. The flag
 * updating marks changes made by the program, because the toolkit signals those as well; handlers
 * return early while it is set. Button looks follow the pressed flags, which WriteCheckStates
 * copies to the widgets. The constructor creates and places the controls, and Initialise must
 * follow to fill in values and choose a layout.
 */
#include "app/ctrl_dlg.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>

#include "app/command_texts.h"
#include "app/velmora_view.h"
#include "player/mixer_volume.h"
#include "player/stored_settings.h"
#include "player/view_fields.h"
#include "player/view_zoom.h"

namespace velmora::app {

namespace {

// The reference size of a dialog unit in pixels (the bar is 485 pixels wide at this size).
constexpr double kReferenceUnitX = 1.75;
// Pixel sizes are divided by these units here and multiplied by the font's units when placed. At
// the reference font the bar is 485 pixels wide again.
constexpr double kReferenceUnitY = 1.625;

// The compact and extended bar sizes and the position slider's places, in dialog units.
constexpr double kBarWidth = 485 / kReferenceUnitX;
constexpr double kCompactHeight = 26 / kReferenceUnitY;
// The group boxes of this toolkit draw their titles above the frame; the rows inside them move
// down by this much so that no title runs into a slider.
constexpr double kGroupTitleRoom = 5;
constexpr double kExtendedHeight = 80 / kReferenceUnitY + kGroupTitleRoom;

QString FieldString(int value) {
    return QString::fromStdString(player::FieldText(value));
}

// The tip appears at the pointer, while the longer prompt goes to the status bar.
void ApplyTexts(QWidget* widget, int id) {
    const CommandText text = TextForCommand(id);
    widget->setToolTip(text.tip);
    widget->setStatusTip(text.prompt);
}

}  // namespace

CCtrlDlg::CCtrlDlg(player::PlaybackState& state, player::StoredSettings& settings,
                   player::MixerVolume& mixer, QWidget* parent)
    : QToolBar(QString::fromUtf8("ｺﾝﾄﾛｰﾙ"), parent),
      state_(state),
      settings_(settings),
      mixer_(mixer) {
    setObjectName("CCtrlDlg");
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    setMovable(true);
    setFloatable(true);
    // Keeps a right click on the bar from being passed on to the parent window's own menu.
    setContextMenuPolicy(Qt::PreventContextMenu);

    panel_ = new QWidget(this);
    panel_->setObjectName("CCtrlDlgPanel");
    const QFontMetrics metrics(panel_->font());
    // Averages the 52 letters, since a dialog unit is a quarter of the average character width and
    // an eighth of the height. An average of 8 pixels gives a unit of 2.0, which widens the bar
    // from 485 to 554 pixels. The reference units are the lower limit, so a small font does not
    // shrink the bar.
    const double average =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
    unitX_ = std::max(kReferenceUnitX, average / 4.0);
    unitY_ = std::max(kReferenceUnitY, metrics.height() / 8.0);

    open_ = MakeButton(kOpenButton, "open", QString());
    back_ = MakeButton(kBackButton, "back", QString());
    next_ = MakeButton(kNextButton, "next", QString());
    play_ = MakeButton(kPlayButton, "play", QString());
    stop_ = MakeButton(kStopButton, "stop", QString());
    extend_ = MakeButton(kExtendButton, QString(), QString::fromUtf8("拡張"));
    // Checkable, so that a button can stay pressed in; the flags and not the click decide its
    // final look. The open button keeps no such state.
    for (QPushButton* b : {back_, next_, play_, stop_, extend_}) {
        b->setCheckable(true);
    }
    open_->setAutoDefault(false);

    zoomField_ = MakeField(kZoomField, false);
    zoomField_->setAlignment(Qt::AlignRight);
    widthField_ = MakeField(kWidthField, true);
    heightField_ = MakeField(kHeightField, true);
    frameField_ = MakeField(kFrameField, false);
    volumeField_ = MakeField(kVolumeField, false);
    balanceField_ = MakeField(kBalanceField, false);

    position_ = new QSlider(Qt::Horizontal, panel_);
    position_->setTickPosition(QSlider::NoTicks);
    position_->setObjectName("1038");
    ApplyTexts(position_, kPositionSlider);
    volume_ = new QSlider(Qt::Horizontal, panel_);
    volume_->setObjectName("1001");
    volume_->setTickPosition(QSlider::TicksBelow);
    volume_->setTickInterval(100);
    ApplyTexts(volume_, kVolumeSlider);
    balance_ = new QSlider(Qt::Horizontal, panel_);
    balance_->setObjectName("1003");
    balance_->setTickPosition(QSlider::TicksBelow);
    balance_->setTickInterval(50);
    ApplyTexts(balance_, kBalanceSlider);

    // Needs every button, field and slider to exist already, because it stores their pointers in
    // placed_.
    PlaceAll();
    addWidget(panel_);

    // Each timeout has to start the timer again, so the repeat ends as soon as OnRepeatTimer does
    // not.
    repeatTimer_.setSingleShot(true);
    connect(&repeatTimer_, &QTimer::timeout, this, &CCtrlDlg::OnRepeatTimer);

    connect(open_, &QPushButton::clicked, this, &CCtrlDlg::openRequested);
    // Uses pressed and not clicked, so the first step comes when the button goes down and holding
    // it can repeat.
    connect(back_, &QPushButton::pressed, this, [this] { StartRepeat(kBackButton); });
    connect(next_, &QPushButton::pressed, this, [this] { StartRepeat(kNextButton); });
    connect(back_, &QPushButton::released, this, &CCtrlDlg::EndRepeat);
    connect(next_, &QPushButton::released, this, &CCtrlDlg::EndRepeat);
    connect(play_, &QPushButton::clicked, this, &CCtrlDlg::OnPlayCommand);
    connect(stop_, &QPushButton::clicked, this, &CCtrlDlg::OnStopCommand);
    connect(extend_, &QPushButton::clicked, this, &CCtrlDlg::OnExtendClicked);
    // valueChanged and textChanged also fire for changes made in code, so the handlers connected
    // here depend on the updating flag.
    connect(position_, &QSlider::valueChanged, this, &CCtrlDlg::OnPositionChanged);
    connect(frameField_, &QLineEdit::textChanged, this, &CCtrlDlg::OnFrameFieldChanged);
    connect(zoomField_, &QLineEdit::textChanged, this, &CCtrlDlg::OnZoomFieldChanged);
    connect(volume_, &QSlider::valueChanged, this, &CCtrlDlg::OnVolumeSlider);
    connect(volumeField_, &QLineEdit::textChanged, this, &CCtrlDlg::OnVolumeField);
    connect(balance_, &QSlider::valueChanged, this, &CCtrlDlg::OnBalanceSlider);
    connect(balanceField_, &QLineEdit::textChanged, this, &CCtrlDlg::OnBalanceField);
}

CCtrlDlg::~CCtrlDlg() {
    // The bar's place is saved here, while the widget still has its geometry; settings_ is a
    // reference and must outlive the bar.
    StoreRect();
}

// Stores left, top, right and bottom in screen coordinates: a 485 by 26 bar at (100, 50) is
// written as 100, 50, 585, 76.
void CCtrlDlg::StoreRect() {
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    settings_.WriteCtrlDlgRect(
        {topLeft.x(), topLeft.y(), topLeft.x() + width(), topLeft.y() + height()});
}

QPushButton* CCtrlDlg::MakeButton(int id, const QString& icon, const QString& text) {
    auto* button = new QPushButton(text, panel_);
    button->setObjectName(QString::number(id));
    if (!icon.isEmpty()) {
        button->setIcon(QIcon(":/velmora/resources/" + icon + ".svg"));
        button->setIconSize(QSize(16, 16));
    }
    button->setFocusPolicy(Qt::TabFocus);
    ApplyTexts(button, id);
    return button;
}

QLineEdit* CCtrlDlg::MakeField(int id, bool readOnly) {
    auto* field = new QLineEdit(panel_);
    field->setObjectName(QString::number(id));
    field->setReadOnly(readOnly);
    field->setTextMargins(0, 0, 0, 0);
    ApplyTexts(field, id);
    return field;
}

// Adding 0.5 before the cut rounds a positive size to the nearest pixel: 144 units at 1.75 give
// 252.
int CCtrlDlg::ScaleX(double dialogUnits) const {
    return static_cast<int>(dialogUnits * unitX_ + 0.5);
}
int CCtrlDlg::ScaleY(double dialogUnits) const {
    return static_cast<int>(dialogUnits * unitY_ + 0.5);
}

void CCtrlDlg::Place(QWidget* widget, double x, double y, double w, double h) {
    widget->setGeometry(ScaleX(x), ScaleY(y), ScaleX(w), ScaleY(h));
}

// Gives each control its place in dialog units and records it in placed_, which the two layouts
// use to show or hide it and Control uses to find it by id. Labels and group boxes are created
// here and belong to the extended layout.
void CCtrlDlg::PlaceAll() {
    auto label = [this](int id, const char* text, int x, int y, int w, int h) {
        auto* l = new QLabel(QString::fromUtf8(text), panel_);
        if (id != 0) {
            l->setObjectName(QString::number(id));
        }
        Place(l, x, y, w, h);
        placed_.push_back({l, id, true});
        return l;
    };
    auto group = [this](int id, const char* text, double x, double y, double w, double h) {
        auto* g = new QGroupBox(QString::fromUtf8(text), panel_);
        g->setObjectName(QString::number(id));
        Place(g, x, y, w, h);
        // The boxes are created after the controls and would lie on top of them, so each is sent
        // to the back.
        g->lower();
        placed_.push_back({g, id, true});
    };
    auto control = [this](QWidget* w, int id, double x, double y, double cw, double ch,
                          bool extendedOnly) {
        Place(w, x, y, cw, ch);
        placed_.push_back({w, id, extendedOnly});
    };
    control(open_, kOpenButton, 5, 1, 13, 14, false);
    control(back_, kBackButton, 21, 1, 24, 14, false);
    control(next_, kNextButton, 45, 1, 24, 14, false);
    control(play_, kPlayButton, 69, 1, 24, 14, false);
    control(stop_, kStopButton, 93, 1, 24, 14, false);
    control(extend_, kExtendButton, 117, 1, 24, 14, false);
    label(1042, "倍率", 166, 6, 14, 8);
    control(zoomField_, kZoomField, 181, 3, 17, 12, true);
    label(0, "%", 200, 6, 8, 8);
    label(1043, "幅", 208, 6, 8, 8);
    control(widthField_, kWidthField, 216, 3, 20, 12, true);
    label(1044, "高さ", 239, 5, 13, 8);
    control(heightField_, kHeightField, 252, 3, 20, 12, true);
    group(1033, "Time Position", 5, 17, 141, 34 + kGroupTitleRoom);
    control(frameField_, kFrameField, 60, 38 + kGroupTitleRoom, 32, 12, true);
    group(1034, "Volume", 146, 17, 85, 34 + kGroupTitleRoom);
    control(volume_, kVolumeSlider, 148, 25 + kGroupTitleRoom, 82, 13, true);
    control(volumeField_, kVolumeField, 174, 38 + kGroupTitleRoom, 32, 12, true);
    group(1035, "Balance", 231, 17, 45, 34 + kGroupTitleRoom);
    control(balance_, kBalanceSlider, 235, 25 + kGroupTitleRoom, 40, 13, true);
    control(balanceField_, kBalanceField, 246, 38 + kGroupTitleRoom, 20, 12, true);
    // The position slider is placed by the layouts.
    placed_.push_back({position_, kPositionSlider, false});
}

// Searches the list in order and returns null for an id that was not placed.
QWidget* CCtrlDlg::Control(int id) const {
    for (const Placed& p : placed_) {
        if (p.id == id) {
            return p.widget;
        }
    }
    return nullptr;
}

// Loads the mixer values into the controls, resets the size fields and picks the stored layout.
void CCtrlDlg::Initialise() {
    mixer_.ReadValues();
    // Without the flag, filling the controls would run their handlers and write to the mixer while
    // its values are still being shown.
    updating = true;
    if (MixerUsable()) {
        // The range comes before the value, because a slider cuts a value to its current range; a
        // new one ends at 99.
        balance_->setRange(-100, 100);
        const int balance = mixer_.BalanceFromValues();
        balanceField_->setText(FieldString(balance));
        balance_->setValue(balance);
        volume_->setRange(0, 1000);
        const int volume = mixer_.VolumeFromValues();
        volumeField_->setText(FieldString(volume));
        volume_->setValue(volume);
    } else {
        // Without a usable mixer both pairs are greyed out, and their handlers check for the mixer
        // as well.
        balance_->setEnabled(false);
        balanceField_->setEnabled(false);
        volume_->setEnabled(false);
        volumeField_->setEnabled(false);
    }
    updating = false;
    SetZoomText(state_.zoom);
    SetWidthText(0);
    SetHeightText(0);
    // The compact layout is the base: it enables and shows the main buttons, and the extended one
    // only adds to it.
    ShowCompactLayout();
    if (settings_.CtrlDialogOptionFlag()) {
        ShowExtendedLayout();
    }
    // A floating bar goes back where it was; a docked bar keeps its dock.
    const auto* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr && isFloating()) {
        if (auto point = player::RestoredCtrlDlgPosition(
                settings_.ReadCtrlDlgRect(), screen->size().width(), screen->size().height())) {
            move(point->x, point->y);
        }
    }
}

bool CCtrlDlg::MixerUsable() const {
    return mixer_.Usable();
}

// Hides the controls marked extendedOnly and puts the position slider to the right of the buttons.
void CCtrlDlg::ShowCompactLayout() {
    for (QPushButton* b : {back_, next_, play_, stop_, open_}) {
        b->setEnabled(true);
        b->show();
    }
    for (const Placed& p : placed_) {
        if (p.extendedOnly) {
            p.widget->hide();
        }
    }
    // The numbers are pixels at the reference size. The left edge of 252 becomes 144 units, and so
    // 288 pixels at a unit of 2.0.
    position_->setGeometry(ScaleX(252 / kReferenceUnitX), ScaleY(5 / kReferenceUnitY),
                           ScaleX(228 / kReferenceUnitX), ScaleY(20 / kReferenceUnitY));
    // The panel gets its fixed size first, so that adjustSize can fit the bar around it.
    panel_->setFixedSize(ScaleX(kBarWidth), ScaleY(kCompactHeight));
    extended = false;
    extend_->setChecked(false);
    adjustSize();
    updateGeometry();
}

void CCtrlDlg::ShowExtendedLayout() {
    for (const Placed& p : placed_) {
        if (p.extendedOnly) {
            p.widget->show();
        }
    }
    // Moves the same slider down into the "Time Position" box, spanning 14 to 252 reference
    // pixels, clear of the extended controls that now fill the upper right.
    position_->setGeometry(ScaleX(14 / kReferenceUnitX),
                           ScaleY(38 / kReferenceUnitY + kGroupTitleRoom),
                           ScaleX(238 / kReferenceUnitX), ScaleY(20 / kReferenceUnitY));
    panel_->setFixedSize(ScaleX(kBarWidth), ScaleY(kExtendedHeight));
    extended = true;
    extend_->setChecked(true);
    adjustSize();
    updateGeometry();
}

// Does nothing unless the parent is a main window.
void CCtrlDlg::DockDefault() {
    if (auto* frame = qobject_cast<QMainWindow*>(parentWidget())) {
        frame->addToolBar(Qt::TopToolBarArea, this);
    }
}

// Copies the buttons' checked states into the flags; WriteCheckStates goes the other way.
void CCtrlDlg::ReadCheckStates() {
    extended = extend_->isChecked();
    backPressed = back_->isChecked();
    nextPressed = next_->isChecked();
    playPressed = play_->isChecked();
    stopPressed = stop_->isChecked();
}

void CCtrlDlg::WriteCheckStates() {
    // The blockers last until the function returns, so setting the looks sends out no toggled
    // signals.
    const QSignalBlocker blocks[] = {QSignalBlocker(extend_), QSignalBlocker(back_),
                                     QSignalBlocker(next_), QSignalBlocker(play_),
                                     QSignalBlocker(stop_)};
    extend_->setChecked(extended);
    back_->setChecked(backPressed);
    next_->setChecked(nextPressed);
    play_->setChecked(playPressed);
    stop_->setChecked(stopPressed);
}

void CCtrlDlg::RepaintView() {
    if (view_ != nullptr) {
        view_->RepaintNow();
    }
}

void CCtrlDlg::OnExtendClicked() {
    // The click has already toggled the button, so the flag read here is the layout the user
    // wants. It is stored for the next Initialise.
    ReadCheckStates();
    if (extended) {
        settings_.SetCtrlDialogOptionFlag(true);
        ShowExtendedLayout();
    } else {
        settings_.SetCtrlDialogOptionFlag(false);
        ShowCompactLayout();
    }
    WriteCheckStates();
}

void CCtrlDlg::SetZoomText(double zoom) {
    // Puts the old value back instead of false, because a caller may already have set the flag and
    // still need it. The other setters do the same.
    const bool was = updating;
    updating = true;
    zoomField_->setText(FieldString(player::ZoomPercent(zoom)));
    updating = was;
}

// Needs no guard: the field is read-only and no handler listens to it.
void CCtrlDlg::SetWidthText(int pixels) {
    widthField_->setText(FieldString(pixels));
}

void CCtrlDlg::SetHeightText(int pixels) {
    heightField_->setText(FieldString(pixels));
}

void CCtrlDlg::SetFrameText(int frame) {
    const bool was = updating;
    updating = true;
    frameField_->setText(FieldString(frame));
    updating = was;
}

void CCtrlDlg::SetSliderRange(int first, int last) {
    const bool was = updating;
    updating = true;
    // Keeps the maximum from falling below the minimum: 1 and 0 give the range 1 to 1. Narrowing
    // the range can move the slider, hence the guard.
    position_->setRange(first, std::max(first, last));
    updating = was;
}

void CCtrlDlg::SetSliderPosition(int frame) {
    const bool was = updating;
    updating = true;
    position_->setValue(frame);
    updating = was;
}

void CCtrlDlg::ShowNothingLoaded() {
    SetWidthText(0);
    SetHeightText(0);
    SetSliderRange(0, 0);
    SetSliderPosition(0);
    const bool was = updating;
    // Without the guard, the emptied field would be read as a frame number and change the current
    // frame.
    updating = true;
    frameField_->clear();
    updating = was;
}

int CCtrlDlg::SliderPosition() const {
    return position_->value();
}

// Steps from the frame in the shared state, with the slider's ends as limits, then brings field,
// slider, view and buttons into line. The button handler and the repeat timer both go through
// here.
void CCtrlDlg::StepFrame(int delta) {
    state_.currentFrame = player::SteppedFrame(state_.currentFrame, delta, position_->minimum(),
                                               position_->maximum());
    SetFrameText(state_.currentFrame);
    SetSliderPosition(state_.currentFrame);
    RepaintView();
    WriteCheckStates();
}

void CCtrlDlg::StartRepeat(int id) {
    repeatTimer_.stop();
    repeatId_ = id;
    StepFrame(id == kBackButton ? -1 : +1);
    // Started after the step, so a slow repaint does not use up the first delay.
    repeatTimer_.start(kFirstRepeatMs);
}

bool CCtrlDlg::PointerOver(QWidget* widget) const {
    return widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(QCursor::pos()));
}

void CCtrlDlg::OnRepeatTimer() {
    QPushButton* button = repeatId_ == kBackButton ? back_ : next_;
    // Repeats only while the button is held with the pointer over it; otherwise the timer stays
    // off and the id is cleared.
    if (repeatId_ != 0 && button->isDown() && PointerOver(button)) {
        StepFrame(repeatId_ == kBackButton ? -1 : +1);
        repeatTimer_.start(kNextRepeatMs);
        return;
    }
    repeatId_ = 0;
}

void CCtrlDlg::EndRepeat() {
    repeatTimer_.stop();
    repeatId_ = 0;
    // A release toggles a checkable button, so the flags are cleared and written back to let both
    // buttons pop out.
    backPressed = false;
    nextPressed = false;
    WriteCheckStates();
}

// Passes the command to the view, then shows the button as pressed only if the view reports that
// it is playing; without a view it pops out again.
void CCtrlDlg::OnPlayCommand() {
    if (updating) {
        return;
    }
    ReadCheckStates();
    // Held during the call, so that slider or field changes made meanwhile are not taken for the
    // user's, and a nested play or stop command returns at once.
    updating = true;
    // When notifying is set, the view is not called and only the buttons are refreshed. The flag
    // serves one command and is then cleared.
    if (!notifying && view_ != nullptr) {
        view_->OnPlay();
    }
    notifying = false;
    playPressed = view_ != nullptr && view_->isPlaying == 1;
    stopPressed = false;
    updating = false;
    WriteCheckStates();
}

// Works like OnPlayCommand, but both buttons always end up popped out.
void CCtrlDlg::OnStopCommand() {
    if (updating) {
        return;
    }
    updating = true;
    if (!notifying && view_ != nullptr) {
        view_->OnStop();
    }
    notifying = false;
    stopPressed = false;
    playPressed = false;
    updating = false;
    WriteCheckStates();
}

void CCtrlDlg::OnPositionChanged(int position) {
    // The second test skips a position that the state already holds, where there is nothing to
    // redraw.
    if (updating || position == state_.currentFrame) {
        return;
    }
    // Remembered before the state is cleared, because moving the slider during play stops the
    // view, changes the frame and then starts play again.
    const bool wasPlaying = state_.playState == 1;
    state_.playState = 0;
    if (wasPlaying && view_ != nullptr) {
        view_->OnStop();
    }
    state_.currentFrame = position;
    SetFrameText(position);
    RepaintView();
    WriteCheckStates();
    if (wasPlaying && view_ != nullptr) {
        view_->OnPlay();
    }
}

// Replaces the text without running the field's handler and keeps the user's place in it. setText
// moves the cursor to the end and drops the selection, so both are saved first and limited to the
// new length: cursor 3 in "0050" becomes 2 in "50".
void CCtrlDlg::RewriteField(QLineEdit* field, const QString& text) {
    const int cursor = field->cursorPosition();
    const int selectionStart = field->selectionStart();
    const int selectionLength = field->selectionLength();
    const bool was = updating;
    updating = true;
    field->setText(text);
    updating = was;
    if (selectionStart >= 0 && selectionLength > 0) {
        field->setSelection(std::min<int>(selectionStart, text.size()),
                            std::min<int>(selectionLength, text.size()));
    } else {
        field->setCursorPosition(std::min<int>(cursor, text.size()));
    }
}

void CCtrlDlg::OnFrameFieldChanged(const QString& text) {
    if (updating) {
        return;
    }
    // The slider's range supplies the limits, so the field follows whatever SetSliderRange last
    // set.
    const auto read =
        player::ReadClampedField(text.toStdString(), position_->minimum(), position_->maximum());
    // The text is replaced only when the reader asks for it, which leaves ordinary typing
    // undisturbed.
    if (read.rewrite) {
        RewriteField(frameField_, FieldString(read.value));
    }
    state_.currentFrame = read.value;
    SetSliderPosition(read.value);
    // During play the new frame is only stored, and no repaint is forced from here.
    if (state_.playState == 0) {
        RepaintView();
    }
}

void CCtrlDlg::OnZoomFieldChanged(const QString& text) {
    if (updating) {
        return;
    }
    const auto read = player::ReadPercentField(text.toStdString());
    // The new zoom has to be in the shared state before the view lays out its scroll bars and
    // repaints.
    state_.zoom = player::ZoomFromPercent(read.value);
    if (read.rewrite) {
        RewriteField(zoomField_, FieldString(read.value));
    }
    if (view_ != nullptr) {
        view_->LayoutScrollBars();
        view_->RepaintNow();
    }
}

void CCtrlDlg::ApplyVolume(int volume) {
    // The balance slider's value goes in with the volume, so a change of volume takes the chosen
    // balance into account.
    mixer_.ValuesFromVolume(volume, balance_->value());
    mixer_.WriteValues();
}

void CCtrlDlg::ApplyBalance(int balance) {
    mixer_.ValuesFromBalance(balance);
    mixer_.WriteValues();
}

void CCtrlDlg::OnVolumeSlider(int position) {
    if (updating || !MixerUsable()) {
        return;
    }
    const int volume = std::clamp(position, 0, 1000);
    ApplyVolume(volume);
    // RewriteField sets the guard, so OnVolumeField does not apply the same volume a second time.
    RewriteField(volumeField_, FieldString(volume));
}

void CCtrlDlg::OnVolumeField(const QString& text) {
    if (updating || !MixerUsable()) {
        return;
    }
    const auto read = player::ReadClampedField(text.toStdString(), 0, 1000);
    if (read.rewrite) {
        RewriteField(volumeField_, FieldString(read.value));
    }
    ApplyVolume(read.value);
    const bool was = updating;
    // Guards the slider in the other direction, so the value typed is not sent to the mixer again
    // by OnVolumeSlider.
    updating = true;
    volume_->setValue(read.value);
    updating = was;
}

void CCtrlDlg::OnBalanceSlider(int position) {
    if (updating || !MixerUsable()) {
        return;
    }
    const int balance = std::clamp(position, -100, 100);
    ApplyBalance(balance);
    RewriteField(balanceField_, FieldString(balance));
}

// Same path as OnVolumeField, with limits of -100 and 100: correct the text, write to the mixer,
// then move the slider under the guard.
void CCtrlDlg::OnBalanceField(const QString& text) {
    if (updating || !MixerUsable()) {
        return;
    }
    const auto read = player::ReadClampedField(text.toStdString(), -100, 100);
    if (read.rewrite) {
        RewriteField(balanceField_, FieldString(read.value));
    }
    ApplyBalance(read.value);
    const bool was = updating;
    updating = true;
    balance_->setValue(read.value);
    updating = was;
}

// Changes only the text and leaves the rest to OnVolumeField, so the guard is deliberately not
// set. With 980 in the field and a delta of 50 the text becomes "1030", which the handler then
// reads against its limits of 0 and 1000.
void CCtrlDlg::AddToVolume(int delta) {
    const int current =
        player::ReadClampedField(volumeField_->text().toStdString(), INT32_MIN, INT32_MAX).value;
    volumeField_->setText(FieldString(current + delta));
}

// Relies on OnBalanceField in the same way to apply the limits, the mixer values and the slider
// position.
void CCtrlDlg::AddToBalance(int delta) {
    const int current =
        player::ReadClampedField(balanceField_->text().toStdString(), INT32_MIN, INT32_MAX).value;
    balanceField_->setText(FieldString(current + delta));
}

}  // namespace velmora::app
