#pragma once

#include <QDialog>

namespace velmora::app {

// The About box: the application icon, the version line and what the program is for.
class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent);
};

}  // namespace velmora::app
