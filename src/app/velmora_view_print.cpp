// Printing and print preview of the player view: the current frame at the current zoom.
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include "app/ctrl_dlg.h"
#include "app/player_core.h"
#include "app/qimage_draw_context.h"
#include "app/velmora_view.h"
#include "player/stored_settings.h"

namespace velmora::app {

// Renders the current frame into an in-memory image of the page's size and paints that image onto
// a printer. Direct printing and the preview both go through OnPrint, while page setup only
// changes the printer's settings. The dialogs share one QPrinter, made on first use and kept in
// printer_, so what is chosen in one still holds in the next.
QPrinter& CVelmoraView::Printer() {
    if (!printer_) {
        // Screen resolution: a frame prints at the size it has on the screen (times the zoom).
        printer_ = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    }
    return *printer_;
}

// Borrows the player core for one page: its targets are rebuilt at the page's size, Tick draws
// into the image, and the targets are then made again at clientSize for the window.
void CVelmoraView::OnPrint(QPrinter& printer) {
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // An empty paint rectangle still gives a 1 by 1 image, so neither the image nor the targets
    // get a zero size.
    const QSize pageSize(std::max(1, page.width()), std::max(1, page.height()));
    const bool wasPlaying = isPlaying == 1;
    if (wasPlaying) {
        KillPlaybackTimer();
    }
    auto& state = core_.State();
    QImage image(pageSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    core_.ReleaseTargets();
    core_.CreateTargets(pageSize.width(), pageSize.height(), nullptr);
    QImageDrawContext context(image);
    const player::Viewport pageView{0, 0, pageSize.width(), pageSize.height(), state.zoom};
    const player::TickResult r = core_.Tick(&context, pageView, false);
    // The content changed during the first Tick, so the control dialog takes the new range and
    // size, and a second Tick runs into the same image before it is printed.
    if (r.status == player::TickStatus::ContentReplaced) {
        if (ctrlDlg_ != nullptr) {
            ctrlDlg_->SetSliderRange(state.firstFrame, state.lastFrame);
            ctrlDlg_->SetWidthText(state.contentWidth);
            ctrlDlg_->SetHeightText(state.contentHeight);
        }
        core_.Tick(&context, pageView, false);
        if (setTitle_) {
            setTitle_(QString::fromStdString(core_.FirstItemName()));
        }
    }
    core_.ReleaseTargets();
    core_.CreateTargets(clientSize.width(), clientSize.height(), nullptr);
    QPainter painter(&printer);
    painter.drawImage(0, 0, image);
    painter.end();
    if (wasPlaying) {
        StartPlaybackTimer();
    }
}

void CVelmoraView::PrintWithDialog() {
    QPrintDialog dialog(&Printer(), window());
    if (dialog.exec() == QDialog::Accepted) {
        OnPrint(Printer());
    }
}

void CVelmoraView::PrintPreview() {
    QPrintPreviewDialog dialog(&Printer(), window());
    // The preview can ask for its pages more than once while exec runs; each request renders the
    // frame again.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { OnPrint(*printer); });
    dialog.resize(800, 600);
    // Side by side when two pages were shown last time.
    auto* pages = dialog.findChild<QPrintPreviewWidget*>();
    if (pages != nullptr && settings_ != nullptr && settings_->PreviewPages() == 2) {
        pages->setViewMode(QPrintPreviewWidget::FacingPagesView);
    }
    dialog.exec();
    // The preview widget belongs to the dialog, so its mode is read while the dialog still exists.
    if (pages != nullptr && settings_ != nullptr) {
        settings_->SetPreviewPages(pages->viewMode() == QPrintPreviewWidget::FacingPagesView ? 2
                                                                                             : 1);
    }
}

void CVelmoraView::PrintSetup() {
    QPageSetupDialog dialog(&Printer(), window());
    dialog.exec();
}

}  // namespace velmora::app
