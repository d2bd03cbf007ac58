#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

namespace velmora::app {

// The desktop's file associations: each button makes Velmora the program that opens one group of
// file types. Failures are not reported; the dialog stays open.
class COsSettingsDlg : public QDialog {
    Q_OBJECT
  public:
    // The desktop entry the types are bound to.
    static constexpr char kDesktopEntry[] = "org.velmora.Velmora.desktop";

    // `bind` runs one binding (program and arguments); the default runs xdg-mime.
    using Binder = std::function<void(const QString& program, const QStringList& arguments)>;
    explicit COsSettingsDlg(QWidget* parent, Binder bind = {});

    // The extensions of each button (1045 pictures, 1046 movies, 1047 sounds).
    static QStringList ExtensionsOf(int buttonId);
    // The MIME type the desktop gives files of an extension.
    static QString MimeTypeOf(const QString& extension);
    void BindGroup(int buttonId);

  private:
    Binder bind_;
};

}  // namespace velmora::app
