/*
 * Shows a warning box with one OK button and returns only after the user closes it.
 */
#include "app/message_box.h"

#include <QMessageBox>

#include "app/command_texts.h"

namespace velmora::app {

void ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(message::kCaption), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace velmora::app
