/*
 * Shows the player's settings and writes the chosen values to both the running player and the
 * stored settings. The constructor copies the current values into the public fields and from there
 * into the controls. Nothing outside the dialog changes until accept() runs, and that checks the
 * frame time before it writes anything, so a refused text leaves player and store as they were.
 */
#include "app/settings_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/command_texts.h"
#include "app/message_box.h"
#include "app/player_core.h"
#include "player/stored_settings.h"

namespace velmora::app {

// Surrounding blanks are ignored, so " 1500 " gives 1500. Empty text, a leading sign (even "+5"),
// letters and anything above 32 bits, such as 4294967296, get the "not a positive integer"
// message; 0 and 3600001 are readable numbers and get the range message instead.
FrameTimeInput ReadFrameTime(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = !trimmed.isEmpty() && !trimmed.startsWith('-') && !trimmed.startsWith('+');
    // Read as 64 bits, so that a number just too big for 32 bits is still seen at its real size
    // and not wrapped into the valid range.
    const qulonglong value = ok ? trimmed.toULongLong(&ok) : 0;
    if (!ok || value > 0xFFFFFFFFull) {
        return {false, 0, QString::fromUtf8(message::kNotPositiveInteger)};
    }
    if (value < CSettingsDlg::kMinFrameTime || value > CSettingsDlg::kMaxFrameTime) {
        return {false, 0,
                QString::fromUtf8(message::kIntegerRange)
                    .arg(CSettingsDlg::kMinFrameTime)
                    .arg(CSettingsDlg::kMaxFrameTime)};
    }
    return {true, static_cast<uint32_t>(value), QString()};
}

CSettingsDlg::CSettingsDlg(PlayerCore& core, player::StoredSettings& settings, QWidget* parent)
    : QDialog(parent), core_(core), settings_(settings) {
    setObjectName("CSettingsDlg");
    setWindowTitle(QString::fromUtf8("Velmora設定"));
    // Loop and frame time come from the running player's state; the subfolder option and the
    // scaling come from the stored settings.
    frameTime = core_.State().pictureFrameTime;
    if (core_.State().loop) {
        loop = true;
    }
    includeSubfolders = settings_.GraphicFilesSubFolder();

    loopBox_ = new QCheckBox(QString::fromUtf8("再生時ループする"), this);
    loopBox_->setObjectName("1028");
    auto* group = new QGroupBox(QString::fromUtf8("画像"), this);
    subfolderBox_ = new QCheckBox(QString::fromUtf8("サブフォルダーも含める"), group);
    subfolderBox_->setObjectName("1048");
    frameTimeField_ = new QLineEdit(group);
    frameTimeField_->setObjectName("1031");
    frameTimeField_->setAlignment(Qt::AlignRight);
    // Seven digits is the length of the largest accepted value, 3600000.
    frameTimeField_->setMinimumWidth(frameTimeField_->fontMetrics().horizontalAdvance("0000000") +
                                     12);
    auto* grid = new QGridLayout(group);
    grid->addWidget(subfolderBox_, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QString::fromUtf8("次の画像への更新時間"), group), 1, 0);
    grid->addWidget(frameTimeField_, 1, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("ms"), group), 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("(1000ms=1秒)"), group), 1, 3);

    // How full screen and the screen saver enlarge the picture, in ScreenScaling order.
    auto* scalingGroup =
        new QGroupBox(QString::fromUtf8("フルスクリーン・スクリーンセーバの拡大"), this);
    scalingBox_ = new QComboBox(scalingGroup);
    scalingBox_->setObjectName("FullScreenScaling");
    scalingBox_->addItem(QString::fromUtf8("そのまま拡大(ドットを保つ)"));
    scalingBox_->addItem(QString::fromUtf8("整数倍だけに拡大"));
    scalingBox_->addItem(QString::fromUtf8("なめらかに拡大"));
    // The enum value serves as the row index, here and on the way back in accept(). Inserting or
    // moving a row without changing the enum would store a different scaling from the one shown.
    scalingBox_->setCurrentIndex(static_cast<int>(settings_.FullScreenScaling()));
    auto* scalingLayout = new QVBoxLayout(scalingGroup);
    scalingLayout->addWidget(scalingBox_);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QString::fromUtf8("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QString::fromUtf8("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSettingsDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(loopBox_);
    layout->addWidget(group);
    layout->addWidget(scalingGroup);
    layout->addWidget(buttons);
    // Fixed only once the layout is filled, as the size hint is computed from the widgets in it.
    setFixedSize(sizeHint());

    loopBox_->setChecked(loop);
    subfolderBox_->setChecked(includeSubfolders);
    frameTimeField_->setText(QString::number(frameTime));
}

void CSettingsDlg::accept() {
    const FrameTimeInput input = ReadFrameTime(frameTimeField_->text());
    // Returning before QDialog::accept() keeps the dialog open; the selected text is replaced by
    // the next thing typed.
    if (!input.accepted) {
        ShowMessage(this, input.message);
        frameTimeField_->setFocus(Qt::OtherFocusReason);
        frameTimeField_->selectAll();
        return;
    }
    loop = loopBox_->isChecked();
    includeSubfolders = subfolderBox_->isChecked();
    frameTime = input.value;

    auto& state = core_.State();
    state.pictureFrameTime = frameTime;
    // msPerFrame is the time of the medium now loaded. It follows the new setting only for a still
    // picture; for other kinds it keeps its value.
    if (core_.Kind() == loader::MediaKind::Picture) {
        state.msPerFrame = frameTime;
    }
    settings_.SetGraphicFrameTime(frameTime);
    state.loop = loop;
    settings_.SetPlayLoopFlag(loop);
    settings_.SetGraphicFilesSubFolder(includeSubfolders);
    core_.SetIncludeSubfolders(includeSubfolders);
    // The scaling has no field in the dialog and no copy in the player's state: it goes from the
    // box straight to the store.
    settings_.SetFullScreenScaling(static_cast<player::ScreenScaling>(scalingBox_->currentIndex()));
    QDialog::accept();
}

}  // namespace velmora::app
