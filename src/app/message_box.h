#pragma once

#include <QString>

class QWidget;

namespace velmora::app {

// The program's modal OK box, captioned "Velmora".
void ShowMessage(QWidget* parent, const QString& text);

}  // namespace velmora::app
