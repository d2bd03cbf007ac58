/*
 * Drives PlayerCore from Qt events and shows what it draws. Playback timer ticks and repaints both
 * end in DrawFrame, which takes the current frame from the control bar's slider, lets the engine
 * draw into frame_ and writes the frame back to the bar; paintEvent then copies frame_ to the
 * viewport. Only a timer tick asks the engine to advance, so a repaint shows the same frame again.
 * Zoom, scrolling and resizing change the scroll origin, zoom or client size that the next draw
 * reads, so they must be settled before the repaint. The control bar may be absent, and each use
 * of it is guarded.
 */
#include "app/velmora_view.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QTimerEvent>
#include <cmath>

#include "app/command_texts.h"
#include "app/ctrl_dlg.h"
#include "app/fatal_exit.h"
#include "app/full_screen_dlg.h"
#include "app/player_core.h"
#include "app/qimage_draw_context.h"
#include "base/path.h"
#include "player/media_traits.h"
#include "player/presentation_layout.h"
#include "player/view_commands.h"
#include "player/view_zoom.h"

namespace velmora::app {

namespace command = player::command;
using loader::MediaKind;

// Static, so one draw at a time across all views: a repaint that arrives while a frame is being
// drawn returns from DrawFrame at once and leaves its target as it was.
bool CVelmoraView::drawingFrame_ = false;

namespace {

// The pause before a timer is killed, so that a tick being delivered is not cut off.
void SleepBeforeKill() {
    QThread::msleep(10);
}

player::ScrollCode ScrollCodeOf(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return player::ScrollCode::LineUp;
        case QAbstractSlider::SliderSingleStepAdd:
            return player::ScrollCode::LineDown;
        case QAbstractSlider::SliderPageStepSub:
            return player::ScrollCode::PageUp;
        case QAbstractSlider::SliderPageStepAdd:
            return player::ScrollCode::PageDown;
        case QAbstractSlider::SliderToMinimum:
            return player::ScrollCode::Top;
        case QAbstractSlider::SliderToMaximum:
            return player::ScrollCode::Bottom;
        case QAbstractSlider::SliderMove:
            return player::ScrollCode::ThumbTrack;
        // Takes in the release of the thumb as well, since Qt sends no separate action for it
        // here; SliderNoAction also lands on this case.
        default:
            return player::ScrollCode::EndScroll;
    }
}

}  // namespace

CVelmoraView::CVelmoraView(PlayerCore& core, QWidget* parent)
    : QAbstractScrollArea(parent), core_(core) {
    setObjectName("CVelmoraView");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer erases the viewport before a paint, so paintEvent has to cover all of it: with
    // frame_, which it keeps at the client size, or with the white fill of the empty state.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // Qt emits actionTriggered after it has proposed a new slider position but before that becomes
    // the bar's value, which lets OnScrollAction replace the proposal.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollAction(Qt::Horizontal, action); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollAction(Qt::Vertical, action); });
    scrollOrigin = QPoint(0, 0);
    isPlaying = 0;
}

// The timer goes first, so that no tick can reach a medium being unloaded. The core is held by
// reference and must outlive the view.
CVelmoraView::~CVelmoraView() {
    KillPlaybackTimer();
    delete fullScreenDlg;
    fullScreenDlg = nullptr;
    core_.UnloadMedia();
}

int CVelmoraView::MsPerFrameTimer() const {
    // A period of 0 would spin; the desktop's timers never fire faster than 1 ms anyway.
    return std::max(1, static_cast<int>(core_.State().msPerFrame));
}

void CVelmoraView::StartPlaybackTimer() {
    // At most one timer is owned at a time. The period is read only here, so a changed msPerFrame
    // takes effect at the next start.
    KillPlaybackTimer();
    playTimerId_ = startTimer(MsPerFrameTimer(), Qt::PreciseTimer);
}

void CVelmoraView::KillPlaybackTimer() {
    if (playTimerId_ != 0) {
        killTimer(playTimerId_);
        playTimerId_ = 0;
    }
}

bool CVelmoraView::OnCommand(int id) {
    auto& state = core_.State();
    switch (id) {
        case command::kPlay:
            OnPlay();
            return true;
        case command::kStop:
            OnStop();
            return true;
        case command::kCloseMedia:
            CloseMedia();
            return true;
        case command::kFullScreen:
            if (InFullScreen()) {
                FullScreenOff(true);
            } else {
                FullScreenOn();
            }
            return true;
        case command::kBack:
            // The command counts as handled even without a control bar; false is kept for ids that
            // belong to someone else.
            if (ctrlDlg_ != nullptr) {
                ctrlDlg_->StepFrame(-1);
            }
            return true;
        case command::kNext:
            if (ctrlDlg_ != nullptr) {
                ctrlDlg_->StepFrame(+1);
            }
            return true;
        case command::kBalanceLeft:
        case command::kBalanceRight:
            if (ctrlDlg_ != nullptr) {
                ctrlDlg_->AddToBalance(id == command::kBalanceLeft ? -10 : 10);
            }
            return true;
        case command::kVolumeDown:
        case command::kVolumeUp:
            if (ctrlDlg_ != nullptr) {
                ctrlDlg_->AddToVolume(id == command::kVolumeDown ? -100 : 100);
            }
            return true;
        case command::kZoom100:
            state.zoom = 1.0;
            AfterZoom();
            return true;
        case command::kZoom200:
            state.zoom = 2.0;
            AfterZoom();
            return true;
        case command::kZoom50:
            state.zoom = 0.5;
            AfterZoom();
            return true;
        case command::kReduce:
            state.zoom = player::ReducedZoom(state.zoom);
            AfterZoom();
            return true;
        case command::kEnlarge:
            state.zoom = player::EnlargedZoom(state.zoom);
            AfterZoom();
            return true;
        case command::kPrint:
            PrintWithDialog();
            return true;
        case command::kPrintDirect:
            OnPrint(Printer());
            return true;
        case command::kPrintPreview:
            PrintPreview();
            return true;
        case command::kPrintSetup:
            PrintSetup();
            return true;
        default:
            return false;
    }
}

void CVelmoraView::AfterZoom() {
    if (ctrlDlg_ != nullptr) {
        ctrlDlg_->SetZoomText(core_.State().zoom);
    }
    // The layout comes before the repaint because it works out the scroll origin for the new zoom,
    // and the draw reads that origin.
    LayoutScrollBars();
    RepaintNow();
}

void CVelmoraView::NotifyCtrlDlg() {
    // DrawFrame holds the updating flag while it writes to the bar, so the bar is not called back
    // in the middle of a draw. Callers change isPlaying first, so the bar finds the new state.
    if (ctrlDlg_ != nullptr && !ctrlDlg_->updating) {
        ctrlDlg_->SetNotifying(true);
        ctrlDlg_->OnPlayCommand();
    }
}

void CVelmoraView::OnPlay() {
    auto& state = core_.State();
    if (core_.Kind() == MediaKind::Picture) {
        // Must precede StartPlaybackTimer, which takes its period from msPerFrame.
        state.msPerFrame = state.pictureFrameTime;
    }
    // A second call stops playback. ReloadWork can use this to resume only because CloseMedia has
    // already set isPlaying to 0. The flag is cleared before the timer is killed, so a tick still
    // on its way is not played.
    if (isPlaying == 1) {
        isPlaying = 0;
        core_.StopPlayback();
        SleepBeforeKill();
        KillPlaybackTimer();
    } else {
        isPlaying = 1;
        core_.StartPlayback();
        StartPlaybackTimer();
    }
    NotifyCtrlDlg();
}

void CVelmoraView::OnStop() {
    isPlaying = 0;
    core_.StopPlayback();
    SleepBeforeKill();
    KillPlaybackTimer();
    inTimer = 0;
    if (ctrlDlg_ != nullptr && !ctrlDlg_->updating) {
        NotifyCtrlDlg();
        auto& state = core_.State();
        // The slider has the last word on the current frame, as in DrawFrame; the state and the
        // frame text are brought into line with it.
        state.currentFrame = ctrlDlg_->SliderPosition();
        ctrlDlg_->SetSliderPosition(state.currentFrame);
        ctrlDlg_->SetFrameText(state.currentFrame);
        if (QWidget* field = ctrlDlg_->Control(CCtrlDlg::kFrameField)) {
            field->repaint();
        }
    }
}

void CVelmoraView::CloseMedia() {
    // The timer goes with the medium: a file opened while another played starts stopped.
    if (isPlaying == 1) {
        isPlaying = 0;
        SleepBeforeKill();
        KillPlaybackTimer();
        inTimer = 0;
        NotifyCtrlDlg();
    }
    core_.CloseMedia();
}

void CVelmoraView::LayoutScrollBars() {
    if (core_.Kind() == MediaKind::None) {
        // The empty state has nothing to scroll.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollOrigin = QPoint(0, 0);
        return;
    }
    const auto& state = core_.State();
    const QSize client = viewport()->size();
    auto layout = player::LayoutScrollBars(state.contentWidth, state.contentHeight, state.zoom,
                                           client.width(), client.height(), scrollOrigin.x(),
                                           scrollOrigin.y());
    // With no layout to apply, the bars and the scroll origin stay as they were.
    if (!layout) {
        return;
    }
    auto apply = [](QScrollBar* bar, const player::ScrollAxisLayout& axis, int page) {
        // Without the block, setRange and setValue would reach scrollContentsBy and repaint with
        // one bar updated and the other not. As the signals are held back, scrollOrigin has to be
        // set by hand at the end.
        const QSignalBlocker block(bar);
        bar->setRange(0, axis.maximum);
        bar->setPageStep(std::max(1, page));
        bar->setValue(axis.position);
    };
    const QSize screenSize = screen() != nullptr ? screen()->size() : QSize(1024, 768);
    // The thumbs stand for the part shown; paging still moves by the page amount (the scroll
    // actions are answered in OnScrollAction).
    apply(horizontalScrollBar(), layout->horizontal, client.width());
    apply(verticalScrollBar(), layout->vertical, client.height());
    horizontalScrollBar()->setSingleStep(std::max(1, player::ScrollLineAmount(screenSize.width())));
    verticalScrollBar()->setSingleStep(std::max(1, player::ScrollLineAmount(screenSize.height())));
    // Showing or hiding a bar changes the viewport's size, which can come back through resizeEvent
    // and lay the bars out again.
    setHorizontalScrollBarPolicy(layout->horizontal.visible ? Qt::ScrollBarAlwaysOn
                                                            : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(layout->vertical.visible ? Qt::ScrollBarAlwaysOn
                                                        : Qt::ScrollBarAlwaysOff);
    scrollOrigin = QPoint(layout->horizontal.position, layout->vertical.position);
}

void CVelmoraView::OnScrollAction(Qt::Orientation orientation, int action) {
    QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    const QSize screenSize = screen() != nullptr ? screen()->size() : QSize(1024, 768);
    const int extent = orientation == Qt::Horizontal ? screenSize.width() : screenSize.height();
    // Both the old value and Qt's proposal are passed on. If the value is 100 and Qt proposes 900,
    // the result computed here replaces the 900; Qt then makes it the value, and that change leads
    // to scrollContentsBy.
    const int next =
        player::ScrolledPosition(ScrollCodeOf(action), bar->value(), bar->sliderPosition(), extent,
                                 bar->minimum(), bar->maximum());
    bar->setSliderPosition(next);
}

// The distances are ignored because the whole frame is drawn again from the new origin, not
// shifted.
void CVelmoraView::scrollContentsBy(int, int) {
    scrollOrigin = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    RepaintNow();
}

void CVelmoraView::RepaintNow() {
    // Forces paintEvent to draw anew instead of copying the last frame; repaint() then paints
    // before it returns.
    frameFresh_ = false;
    viewport()->repaint();
}

void CVelmoraView::SyncBarToFrame() {
    if (ctrlDlg_ == nullptr) {
        return;
    }
    const auto& state = core_.State();
    ctrlDlg_->SetSliderPosition(state.currentFrame);
    ctrlDlg_->SetFrameText(state.currentFrame);
}

void CVelmoraView::DrawFrame(QImage& target) {
    if (core_.Kind() == MediaKind::None || drawingFrame_) {
        return;
    }
    drawingFrame_ = true;
    // Kept so that a draw started during the bar's own update does not clear the flag early.
    const bool barWasUpdating = ctrlDlg_ != nullptr && ctrlDlg_->updating;
    if (ctrlDlg_ != nullptr) {
        ctrlDlg_->updating = true;
        core_.State().currentFrame = ctrlDlg_->SliderPosition();
    }
    auto& state = core_.State();
    if (!player::TraitsOf(core_.Kind()).presents) {
        // A sound has no picture: the view shows its background, not the last one drawn.
        target.fill(palette().color(QPalette::Base));
    }
    QImageDrawContext context(target);
    // With the slider at 12, the engine starts from frame 12. It may move on only when tickAdvance
    // is 1, and whatever frame it leaves in the state goes back to the slider below.
    const player::TickResult r = core_.Tick(&context, PresentationViewport(), tickAdvance != 0);
    if (r.status == player::TickStatus::ContentReplaced) {
        if (ctrlDlg_ != nullptr) {
            // The new range is set before SyncBarToFrame sets the position, which belongs to the
            // new content.
            ctrlDlg_->SetSliderRange(state.firstFrame, state.lastFrame);
            ctrlDlg_->SetWidthText(state.contentWidth);
            ctrlDlg_->SetHeightText(state.contentHeight);
        }
        LayoutScrollBars();
        // Laid out anew: the picture's size moved the scroll origin and the full-screen zoom.
        core_.Tick(&context, PresentationViewport(), false);
        if (setTitle_) {
            // Titled as an opened file is: its base name.
            setTitle_(QString::fromStdString(base::SplitPosixPath(core_.FirstItemName()).baseName));
        }
    }
    SyncBarToFrame();
    if (ctrlDlg_ != nullptr) {
        ctrlDlg_->updating = barWasUpdating;
    }
    drawingFrame_ = false;
    // Taken after both flags are back, so nothing that EndWithFatal sets off runs with them still
    // held.
    if (auto fatal = core_.TakePendingFatal()) {
        EndWithFatal(window(), *fatal);
    }
}

player::Viewport CVelmoraView::PresentationViewport() const {
    return {scrollOrigin.x(), scrollOrigin.y(), clientSize.width(), clientSize.height(),
            PresentationZoom()};
}

double CVelmoraView::PresentationZoom() const {
    const auto& state = core_.State();
    if (fullScreenDlg == nullptr || !state.fullScreen ||
        player::TraitsOf(core_.Kind()).fullScreen != player::FullScreenForm::ScreenSize) {
        return state.zoom;
    }
    // A single picture or movie fills the screen as a Work does; a Work's own mode is scaled by
    // the full-screen window.
    const QSize screenSize = fullScreenDlg->ScreenSize();
    return player::FullScreenZoom(fullScreenDlg->Scaling(), screenSize.width(), screenSize.height(),
                                  state.contentWidth, state.contentHeight);
}

void CVelmoraView::DrawEmptyState(QPainter& painter) {
    painter.fillRect(viewport()->rect(), Qt::white);
    QFont font = QGuiApplication::font();
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QString text = QString::fromUtf8(message::kEmptyState).replace("\r\n", "\n");
    const QFontMetrics metrics(font);
    int y = 0;
    for (const QString& line : text.split('\n')) {
        painter.fillRect(QRect(0, y, metrics.horizontalAdvance(line), metrics.height()), Qt::white);
        // drawText wants the baseline while y is the top of the line. With a height of 19 and an
        // ascent of 15, the baselines fall at 15 and 34.
        painter.drawText(QPoint(0, y + metrics.ascent()), line);
        y += metrics.height();
    }
}

void CVelmoraView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    if (core_.Kind() == MediaKind::None) {
        DrawEmptyState(painter);
        return;
    }
    if (frame_.size() != clientSize) {
        frame_ = QImage(clientSize, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, and DrawFrame can return without drawing.
        frame_.fill(palette().color(QPalette::Base));
        frameFresh_ = false;
    }
    if (!frameFresh_) {
        DrawFrame(frame_);
    }
    // Freshness lasts for one paint: a tick's frame is copied once, and a later paint draws again.
    frameFresh_ = false;
    painter.drawImage(0, 0, frame_);
}

void CVelmoraView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const QSize size = viewport()->size();
    // The 1 by 1 size is used only when both sides are zero or less; 0 by 300 is kept.
    clientSize = (size.width() <= 0 && size.height() <= 0) ? QSize(1, 1) : size;
    // On the full screen the targets belong to that window and are left alone. clientSize is still
    // updated, because FullScreenOff rebuilds the window's targets from it.
    if (!core_.State().fullScreen) {
        core_.ReleaseTargets();
        core_.CreateTargets(clientSize.width(), clientSize.height(), nullptr);
        LayoutScrollBars();
    }
    if (core_.Kind() == MediaKind::None) {
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
        scrollOrigin = QPoint(0, 0);
    }
}

void CVelmoraView::timerEvent(QTimerEvent* event) {
    // Other timers go to the base class. A tick of the view's own timer that finds playback
    // stopped only kills the timer.
    if (event->timerId() != playTimerId_ || isPlaying != 1) {
        if (event->timerId() == playTimerId_) {
            SleepBeforeKill();
            KillPlaybackTimer();
        } else {
            QAbstractScrollArea::timerEvent(event);
        }
        return;
    }
    // A tick delivered while another is still being handled is dropped, not queued.
    if (inTimer != 0) {
        return;
    }
    inTimer = 1;
    tickAdvance = 1;
    if (frame_.size() != clientSize) {
        frame_ = QImage(clientSize, QImage::Format_RGB32);
    }
    DrawFrame(frame_);
    // Reset before the repaint, so that painting cannot advance a second time.
    tickAdvance = 0;
    frameFresh_ = true;
    viewport()->repaint();
    // Tested after the repaint, so the last frame is seen before playback stops.
    if (core_.State().endReached) {
        OnStop();
    }
    inTimer = 0;
}

void CVelmoraView::contextMenuEvent(QContextMenuEvent* event) {
    // The keyboard gives no useful pointer position, so the menu opens just inside the viewport's
    // corner.
    const QPoint point = event->reason() == QContextMenuEvent::Keyboard
                             ? viewport()->mapToGlobal(QPoint(5, 5))
                             : event->globalPos();
    ShowPopupMenu(point);
}

void CVelmoraView::ShowPopupMenu(const QPoint& globalPoint) {
    if (popupMenu_ == nullptr) {
        return;
    }
    // Only the timer pauses; isPlaying stays 1 while the menu is open. A command chosen there runs
    // before exec returns, so after Stop the second test fails and the timer stays off.
    if (isPlaying == 1) {
        SleepBeforeKill();
        KillPlaybackTimer();
    }
    popupMenu_->exec(globalPoint);
    if (isPlaying == 1) {
        StartPlaybackTimer();
    }
}

}  // namespace velmora::app
