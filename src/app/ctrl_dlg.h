#pragma once

#include <QTimer>
#include <QToolBar>
#include <functional>

#include "player/playback_state.h"

class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace velmora::player {
class MixerVolume;
class StoredSettings;
}  // namespace velmora::player

namespace velmora::app {

class CVelmoraView;

// The control bar: transport buttons, the position slider with its frame-number field, the
// magnification field, the content size and the speaker volume and balance. Two layouts,
// compact (one row) and extended (all controls), switched by its "拡張" toggle and remembered.
class CCtrlDlg : public QToolBar {
    Q_OBJECT
  public:
    // Control ids, also the ids of the commands the buttons send.
    enum Id {
        kOpenButton = 57601,
        kBackButton = 1037,
        kNextButton = 1039,
        kPlayButton = 1040,
        kStopButton = 1041,
        kExtendButton = 1032,
        kZoomField = 1014,
        kWidthField = 1016,
        kHeightField = 1020,
        kPositionSlider = 1038,
        kFrameField = 1022,
        kVolumeSlider = 1001,
        kVolumeField = 1024,
        kBalanceSlider = 1003,
        kBalanceField = 1026,
    };
    static constexpr int kBarId = 111;
    static constexpr int kFirstRepeatMs = 1000;
    static constexpr int kNextRepeatMs = 300;

    CCtrlDlg(player::PlaybackState& state, player::StoredSettings& settings,
             player::MixerVolume& mixer, QWidget* parent);
    ~CCtrlDlg() override;

    void SetView(CVelmoraView* view) { view_ = view; }
    // Reads the mixer, sets up the volume and balance controls and the fields, then applies the
    // remembered layout.
    void Initialise();

    void SetZoomText(double zoom);
    void SetWidthText(int pixels);
    void SetHeightText(int pixels);
    void SetFrameText(int frame);
    void SetSliderRange(int first, int last);
    void SetSliderPosition(int frame);
    // Sizes 0, an empty position range and no frame number: nothing is loaded.
    void ShowNothingLoaded();
    int SliderPosition() const;
    void StepFrame(int delta);
    void AddToVolume(int delta);
    void AddToBalance(int delta);
    // Command 1040 sent to the bar: the view played or stopped by itself (notifying set), or the
    // user clicked play.
    void OnPlayCommand();
    void OnStopCommand();
    void SetNotifying(bool on) { notifying = on; }

    void ShowCompactLayout();
    void ShowExtendedLayout();
    bool IsExtended() const { return extended; }
    // Back into its default place: docked at the top.
    void DockDefault();

    QWidget* Control(int id) const;
    bool updating = false;
    bool notifying = false;
    bool extended = false;
    bool backPressed = false;
    bool nextPressed = false;
    bool playPressed = false;
    bool stopPressed = false;

  signals:
    void openRequested();

  private:
    struct Placed {
        QWidget* widget;
        int id;
        bool extendedOnly;
    };
    QPushButton* MakeButton(int id, const QString& icon, const QString& text);
    QLineEdit* MakeField(int id, bool readOnly);
    void PlaceAll();
    void Place(QWidget* widget, double x, double y, double w, double h);
    int ScaleX(double dialogUnits) const;
    int ScaleY(double dialogUnits) const;
    void ReadCheckStates();
    void WriteCheckStates();
    void RepaintView();
    void StartRepeat(int id);
    void OnRepeatTimer();
    void EndRepeat();
    bool PointerOver(QWidget* widget) const;

    void OnExtendClicked();
    void OnPositionChanged(int position);
    void OnFrameFieldChanged(const QString& text);
    void OnZoomFieldChanged(const QString& text);
    void OnVolumeSlider(int position);
    void OnVolumeField(const QString& text);
    void OnBalanceSlider(int position);
    void OnBalanceField(const QString& text);
    void ApplyVolume(int volume);
    void ApplyBalance(int balance);
    // Writes `text` into a field without losing the caret or the selection.
    void RewriteField(QLineEdit* field, const QString& text);
    bool MixerUsable() const;
    void StoreRect();

    player::PlaybackState& state_;
    player::StoredSettings& settings_;
    player::MixerVolume& mixer_;
    CVelmoraView* view_ = nullptr;
    QWidget* panel_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* extend_ = nullptr;
    QLineEdit* zoomField_ = nullptr;
    QLineEdit* widthField_ = nullptr;
    QLineEdit* heightField_ = nullptr;
    QSlider* position_ = nullptr;
    QLineEdit* frameField_ = nullptr;
    QSlider* volume_ = nullptr;
    QLineEdit* volumeField_ = nullptr;
    QSlider* balance_ = nullptr;
    QLineEdit* balanceField_ = nullptr;
    std::vector<Placed> placed_;
    QTimer repeatTimer_;
    int repeatId_ = 0;
    double unitX_ = 1.75;
    double unitY_ = 1.625;
};

}  // namespace velmora::app
